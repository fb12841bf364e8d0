#include "kit/kit_class_path.h"

#include "kit/kit_files.h"
#include "kit/kit_links.h"
#include "kit/kit_names.h"
#include "kit/kit_report.h"
#include "kit/kit_text.h"
#include "platform/platform.h"
#include "settings/class_path.h"
#include "settings/jar_manifest.h"
#include "support/strings.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
struct PendingJar {
    fs::path source;
    fs::path relative; // to the application jar's directory
};

// An entry with a scheme ("file:", "http:") or a root names a place on this machine or beyond.
bool isAbsoluteEntry(const std::string& entry) {
    if (!entry.empty() && (entry[0] == '/' || entry[0] == '\\'))
        return true;
    size_t colon = entry.find(':');
    size_t slash = entry.find('/');
    return colon != std::string::npos && (slash == std::string::npos || colon < slash);
}

// Where a copied absolute Class-Path entry goes: a directory of lib whose name class-path
// discovery takes in ("_jar"), so that the installation finds it without the place it named.
const char copiedEntriesDir[] = "classpath_jar";

// The file that an absolute entry names on this machine: a path, or a "file:" URL; empty for
// any other scheme.
std::string localPathOf(const std::string& entry) {
    if (entry.compare(0, 5, "file:") != 0)
        return entry[0] == '/' || entry[0] == '\\' ? entry : std::string();
    std::string path = entry.substr(5);
    if (path.compare(0, 2, "//") == 0) {
        size_t end = path.find('/', 2);
        std::string host = path.substr(2, end == std::string::npos ? end : end - 2);
        if (!host.empty() && host != "localhost")
            return std::string();
        path = end == std::string::npos ? std::string() : path.substr(end);
    }
    return path;
}

std::vector<std::string> classPathOf(const fs::path& jar) {
    std::vector<std::string> entries;
    JarManifest manifest{};
    const char* why = nullptr;
    if (readJarManifest(jar.string().c_str(), &manifest, &why)) {
        StringList list{};
        if (splitManifestList(jarManifestValue(&manifest, "Class-Path"), &list))
            for (int i = 0; i < list.count; i++)
                entries.push_back(list.items[i]);
        strListFree(&list.count, &list.items);
    } else {
        kitWarning("the Class-Path jar %s cannot be read (%s): the jars it names are not "
                   "looked for",
                   jar.string().c_str(), why);
    }
    freeJarManifest(&manifest);
    return entries;
}

// The launcher's own places, which a Class-Path entry must not replace.
bool isOwnPlace(const std::string& destination, const char* name, bool ignoreCase) {
    std::string n = name;
    const std::string owned[] = {"lib/" + n + ".jar", "lib/jarhelper.jar", "lib/java",
                                 "lib/mods",          "lib/java_amd64",    "bin"};
    for (const std::string& o : owned)
        if (isPlaceOrBelow(destination, o, ignoreCase))
            return true;
    return false;
}
} // namespace

int copyClassPathJars(const KitOptions& o, const fs::path& root, KitLayout* layout) {
    std::vector<PendingJar> pending;
    if (o.jar)
        pending.push_back({fs::absolute(o.jar).lexically_normal(), ""});
    // The JVM follows the Class-Path of every jar on the class path, those that --jars and
    // --files put there too, from where each one was: their entries come along as well.
    fs::path lib = root / "lib";
    for (const std::string& jar : discoveredClassPathJars(root, o.name)) {
        // The copy that put it there: the one that names its place most closely.
        std::string destination = fs::path(jar).lexically_relative(root).generic_string();
        const KitCopy* from = nullptr;
        for (const KitCopy& c : layout->copies) {
            bool tree = !c.destination.empty() && c.destination.back() == '/';
            if (c.why != "--jar" && !c.source.empty() &&
                (tree ? destination.compare(0, c.destination.size(), c.destination) == 0
                      : destination == c.destination) &&
                (!from || c.destination.size() > from->destination.size()))
                from = &c;
        }
        if (!from)
            continue;
        fs::path source =
            from->destination.back() == '/'
                ? fs::path(from->source) / destination.substr(from->destination.size())
                : fs::path(from->source);
        if (isFile(source.string()))
            pending.push_back({fs::absolute(source).lexically_normal(),
                               fs::path(jar).parent_path().lexically_relative(lib)});
    }
    std::set<std::string> seen;
    std::error_code error;
    for (const PendingJar& p : pending)
        seen.insert(fs::weakly_canonical(p.source, error).string());
    for (size_t at = 0; at < pending.size(); at++) {
        PendingJar jar = pending[at];
        std::string jarName = jar.source.filename().string();
        for (const std::string& url : classPathOf(jar.source)) {
            // Entries are URLs relative to the jar: "%20" is a space.
            std::string entry = percentDecoded(url);
            fs::path source = (jar.source.parent_path() / entry).lexically_normal();
            fs::path relative = (jar.relative / entry).lexically_normal();
            if (isAbsoluteEntry(entry)) {
                std::string local = localPathOf(entry);
                fs::file_status status = fs::status(local, error);
                if (local.empty() || !fs::is_regular_file(status)) {
                    if (!local.empty() && !fs::exists(status))
                        kitWarning("the Class-Path of %s names %s, an absolute place that is not "
                                   "there; the installation is made without it",
                                   jarName.c_str(), url.c_str());
                    else
                        kitWarning("the Class-Path of %s names %s, an absolute place that is %s: "
                                   "it is not copied, and the installation would depend on this "
                                   "machine for it; name it relative to the jar, and the kit "
                                   "copies it",
                                   jarName.c_str(), url.c_str(),
                                   local.empty() ? "no file here" : "a directory");
                    continue;
                }
                // The whole closure comes along: what the copy names resolves beside it.
                source = fs::path(local).lexically_normal();
                relative = fs::path(copiedEntriesDir) / source.filename();
                std::string destination = "lib/" + relative.generic_string();
                std::string key = fs::weakly_canonical(source, error).string();
                if (seen.count(key))
                    continue;
                if (fs::exists(fs::symlink_status(root / destination, error))) {
                    kitWarning("the Class-Path of %s names %s, an absolute place, which is not "
                               "copied: %s holds another file of that name",
                               jarName.c_str(), url.c_str(), destination.c_str());
                    continue;
                }
                kitWarning("the Class-Path of %s names %s, an absolute place: copied to %s, "
                           "where the installation's class path finds it",
                           jarName.c_str(), url.c_str(), destination.c_str());
            }
            std::string destination =
                (fs::path("lib") / relative).lexically_normal().generic_string();
            while (!destination.empty() && destination.back() == '/')
                destination.pop_back();
            if (destination.empty() || destination == ".") {
                kitWarning("the Class-Path of %s names %s, the installation's root: -useAppCds "
                           "is turned off for this installation, since the JVM archives no class "
                           "path that holds a directory (name the jars instead)",
                           jarName.c_str(), url.c_str());
                continue;
            }
            if (destination.compare(0, 2, "..") == 0) {
                kitWarning("the Class-Path of %s names %s, which would lie outside the "
                           "installation; it is not copied",
                           jarName.c_str(), url.c_str());
                continue;
            }
            fs::file_status status = fs::status(source, error);
            if (!fs::exists(status)) {
                kitWarning("the Class-Path of %s names %s, which is not there (%s); the "
                           "installation is made without it",
                           jarName.c_str(), url.c_str(), source.string().c_str());
                continue;
            }
            if (isOwnPlace(destination, o.name, installationIgnoresCase(o))) {
                kitWarning("the Class-Path of %s names %s, which would replace the launcher's "
                           "own %s; it is not copied",
                           jarName.c_str(), url.c_str(), destination.c_str());
                continue;
            }
            std::string key = fs::weakly_canonical(source, error).string();
            if (!seen.insert(key).second)
                continue;
            fs::path to = root / destination;
            bool tree = fs::is_directory(status);
            // A directory comes whole: none of its links may take in a file from elsewhere.
            std::string named = "the Class-Path of " + jarName + " names";
            if (tree && !checkLinksStayInside(named.c_str(), source.string()))
                return 0;
            if (!fs::exists(fs::symlink_status(to, error))) {
                fs::create_directories(to.parent_path(), error);
                if (tree)
                    fs::copy(source, to, fs::copy_options::recursive, error);
                else
                    fs::copy_file(source, to, error);
                if (error)
                    return kitError("cannot copy %s to %s: %s", source.string().c_str(),
                                    to.string().c_str(), error.message().c_str());
                layout->copies.push_back(
                    {destination + (tree ? "/" : ""), source.string(), "Class-Path of " + jarName});
            }
            if (tree && !fs::is_empty(source, error))
                kitWarning("the Class-Path of %s names %s, a directory (%s/): -useAppCds is "
                           "turned off for this installation, since the JVM archives no class "
                           "path that holds a directory (name the jars instead)",
                           jarName.c_str(), url.c_str(), destination.c_str());
            if (!tree) {
                bool listed = false;
                for (const std::string& j : layout->analysedJars)
                    listed = listed || fs::path(j) == to;
                if (!listed)
                    layout->analysedJars.push_back(to.string());
                pending.push_back({source, relative.parent_path()});
            }
        }
    }
    return 1;
}

std::vector<std::string> discoveredClassPathJars(const fs::path& root, const char* name) {
    // The launcher's rows below its bin: lib/<name>, then lib (config and data hold no jars).
    fs::path lib = root / "lib";
    char* list = nullptr;
    appendPathEntries(&list, (lib / name).string().c_str(), "_clp", nullptr);
    appendPathEntries(&list, (lib / name).string().c_str(), "_jar", ".jar");
    appendPathEntries(&list, lib.string().c_str(), "_clp", nullptr);
    appendPathEntries(&list, lib.string().c_str(), "_jar", ".jar");
    std::vector<std::string> jars;
    std::string text = list ? list : "";
    strFree(&list);
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find(platformListSeparator, at);
        if (end == std::string::npos)
            end = text.size();
        fs::path entry = text.substr(at, end - at);
        at = end + 1;
        if (entry.extension() == ".jar" && entry.filename() != "jarhelper.jar" &&
            isFile(entry.string()))
            jars.push_back(entry.string());
    }
    return jars;
}
