#include "kit/kit_copy_files.h"

#include "kit/kit_files.h"
#include "kit/kit_links.h"
#include "kit/kit_names.h"
#include "kit/kit_report.h"

#include <cctype>
#include <cstring>

namespace fs = std::filesystem;

namespace {
struct FilesOption {
    fs::path source;
    std::string destination; // relative to the root, '/'-separated
};

bool endsWithIgnoringCase(const std::string& name, const char* suffix) {
    size_t n = strlen(suffix);
    if (name.size() < n)
        return false;
    for (size_t i = 0; i < n; i++)
        if (tolower((unsigned char)name[name.size() - n + i]) != tolower((unsigned char)suffix[i]))
            return false;
    return true;
}

// Splits "SRC[=DEST]"; a DEST that is empty, "." or ends with a separator is a directory that
// receives SRC under its own name (lib/ without DEST).
int parseFilesOption(const char* option, FilesOption* out) {
    std::string text = option;
    size_t equals = text.find('=');
    std::string source = text.substr(0, equals);
    std::string dest = equals == std::string::npos ? "lib/" : text.substr(equals + 1);
    if (source.empty())
        return kitError("--files %s names no source", option);
    out->source = fs::path(source).lexically_normal();
    if (!out->source.has_filename())
        out->source = out->source.parent_path();
    fs::path name = fs::absolute(out->source).lexically_normal().filename();
    fs::path target = fs::path(dest);
    if (target.is_absolute() || target.has_root_name() || target.has_root_directory())
        return kitError("--files %s: the destination %s must be relative to the installation's "
                        "root",
                        option, dest.c_str());
    bool intoDirectory = dest.empty() || dest == "." || dest.back() == '/' || dest.back() == '\\';
    if (intoDirectory)
        target /= name;
    target = target.lexically_normal();
    for (const fs::path& part : target)
        if (part == "..")
            return kitError("--files %s: the destination %s leaves the installation", option,
                            dest.c_str());
    out->destination = target.generic_string();
    while (!out->destination.empty() && out->destination.back() == '/')
        out->destination.pop_back();
    if (out->destination.empty() || out->destination == ".")
        return kitError("--files %s: the destination is the installation's root itself", option);
    return 1;
}

// The places that the launcher and the kit fill themselves.
int checkDestination(const char* option, const std::string& dest, const char* appName,
                     bool ignoreCase) {
    std::string name = appName ? appName : "";
    const std::string owned[] = {
        "bin/" + name, "bin/" + name + ".exe", "lib/" + name + ".jar", "lib/jarhelper.jar",
        "lib/java",    "lib/java_amd64"};
    for (const std::string& o : owned)
        if (isPlaceOrBelow(dest, o, ignoreCase))
            return kitError("--files %s: the destination %s is the launcher's own (%s)", option,
                            dest.c_str(), o.c_str());
    return 1;
}

int checkTree(const char* option, const fs::path& source, bool followLinks) {
    std::error_code error;
    fs::path top = fs::absolute(source).lexically_normal();
    for (fs::recursive_directory_iterator it(top, error), end; !error && it != end;
         it.increment(error)) {
        fs::file_status status = it->symlink_status(error);
        if (error)
            break;
        std::string why;
        if (fs::is_symlink(status)) {
            if (linkStaysInside(it->path(), top, &why))
                continue;
            std::string named = std::string("--files ") + option;
            if (followLinks && !checkFollowedLink(named.c_str(), it->path()))
                return 0;
            if (!followLinks)
                return kitError("--files %s: the link %s %s; only links that stay inside the "
                                "copied tree are copied (--follow-links copies what it points "
                                "to)",
                                option, it->path().string().c_str(), why.c_str());
        } else if (!fs::is_regular_file(status) && !fs::is_directory(status)) {
            return kitError("--files %s: %s is neither a file, a directory nor a link", option,
                            it->path().string().c_str());
        }
    }
    if (error)
        return kitError("--files %s cannot be read: %s", option, error.message().c_str());
    return 1;
}

// The files the launcher reads itself, which never keep the archive off.
bool isLaunchersOwn(const std::string& relative, const char* name) {
    std::string n = name ? name : "";
    if (relative == "config/" + n + ".env")
        return true;
    for (const char* splash : {".bmp", ".png", "@2x.png", "@1.5x.png"})
        if (relative == "lib/" + n + splash)
            return true;
    return false;
}

bool isNativeLibrary(const std::string& file) {
    return endsWithIgnoringCase(file, ".so") || endsWithIgnoringCase(file, ".dll") ||
           file.find(".so.") != std::string::npos;
}

// Directories inside a class path directory that the class path scan leaves to others.
bool isOffClassPath(const std::string& dir) {
    return dir == "java" || dir == "java_amd64" || dir == "libs_amd64" ||
           endsWithIgnoringCase(dir, "_libs");
}

// Whether a file (relative to the root, '/'-separated) lies where the class path reaches it:
// config, data and lib hold class path directories; lib's scan passes over the runtimes and
// the library directories only (lib/<Name> is scanned as part of lib).
bool onClassPath(const std::string& relative) {
    std::vector<std::string> parts;
    for (const fs::path& p : fs::path(relative))
        parts.push_back(p.string());
    if (parts.size() < 2)
        return false;
    if (parts[0] == "config" || parts[0] == "data")
        return true;
    if (parts[0] != "lib")
        return false;
    return !(parts.size() > 2 && isOffClassPath(parts[1]));
}
} // namespace

bool linkStaysInside(const fs::path& link, const fs::path& top, std::string* why) {
    std::error_code error;
    fs::path target = fs::read_symlink(link, error);
    if (error) {
        *why = "cannot be read";
        return false;
    }
    if (target.is_absolute() || target.has_root_name()) {
        *why = "points to the absolute path " + target.string();
        return false;
    }
    fs::path lexical = (link.parent_path() / target).lexically_normal();
    if (!isPathWithin(lexical, top)) {
        *why = "points outside it, to " + target.string();
        return false;
    }
    // Through other links the text may read inside while the file system goes elsewhere.
    fs::path real = fs::weakly_canonical(link, error);
    fs::path realTop = fs::weakly_canonical(top, error);
    if (error || !isPathWithin(real, realTop)) {
        *why = "resolves outside it, to " + real.string();
        return false;
    }
    return true;
}

int checkFilesOptions(const KitOptions& o) {
    for (int i = 0; i < o.fileCount; i++) {
        FilesOption f;
        if (!parseFilesOption(o.files[i], &f) ||
            !checkDestination(o.files[i], f.destination, o.name, installationIgnoresCase(o)))
            return 0;
        std::error_code error;
        fs::file_status status = fs::status(f.source, error);
        if (!fs::exists(status))
            return kitError("--files %s: %s does not exist", o.files[i], f.source.string().c_str());
        if (fs::is_directory(status) && !checkTree(o.files[i], f.source, o.followLinks))
            return 0;
        if (!fs::is_directory(status) && !fs::is_regular_file(status))
            return kitError("--files %s: %s is neither a file nor a directory", o.files[i],
                            f.source.string().c_str());
    }
    return 1;
}

int copyFilesOptions(const KitOptions& o, const fs::path& root, KitLayout* layout) {
    for (int i = 0; i < o.fileCount; i++) {
        FilesOption f;
        if (!parseFilesOption(o.files[i], &f))
            return 0;
        fs::path to = root / f.destination;
        std::error_code error;
        fs::create_directories(to.parent_path(), error);
        bool tree = fs::is_directory(f.source, error);
        if (!tree) {
            if (fs::exists(fs::symlink_status(to, error)))
                return kitError("--files %s: %s is there already", o.files[i],
                                f.destination.c_str());
            fs::copy_file(f.source, to, error);
        } else {
            fs::create_directories(to, error);
            fs::path top = fs::absolute(f.source).lexically_normal();
            for (fs::recursive_directory_iterator it(top, error), end; !error && it != end;
                 it.increment(error)) {
                fs::path into = to / it->path().lexically_relative(top);
                fs::file_status status = it->symlink_status(error);
                if (error)
                    break;
                if (fs::is_directory(status)) {
                    fs::create_directories(into, error);
                    continue;
                }
                if (fs::exists(fs::symlink_status(into, error)))
                    return kitError("--files %s: %s is there already", o.files[i],
                                    into.lexically_relative(root).generic_string().c_str());
                std::string why;
                if (fs::is_symlink(status) && o.followLinks &&
                    !linkStaysInside(it->path(), top, &why)) {
                    // A directory it names comes whole: the walk does not enter a link.
                    if (!copyFollowingLinks(it->path(), into))
                        return 0;
                } else if (fs::is_symlink(status))
                    fs::copy_symlink(it->path(), into, error);
                else
                    fs::copy_file(it->path(), into, error);
            }
        }
        if (error)
            return kitError("cannot copy --files %s to %s: %s", o.files[i], f.destination.c_str(),
                            error.message().c_str());
        layout->copies.push_back({f.destination + (tree ? "/" : ""), f.source.string(), "--files"});
    }
    return 1;
}

void findArchiveBlockers(const KitOptions& o, const fs::path& root, KitLayout* layout) {
    layout->archiveBlockers.clear();
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_directory(error) || error)
            continue;
        std::string relative = it->path().lexically_relative(root).generic_string();
        std::string file = it->path().filename().string();
        if (endsWithIgnoringCase(file, ".jar") || isNativeLibrary(file) ||
            isLaunchersOwn(relative, o.name) || !onClassPath(relative))
            continue;
        KitCopy blocker = {relative, "", ""};
        for (const KitCopy& c : layout->copies)
            if (relative == c.destination ||
                (c.destination.back() == '/' &&
                 relative.compare(0, c.destination.size(), c.destination) == 0)) {
                blocker.source = c.source;
                blocker.why = c.why;
            }
        layout->archiveBlockers.push_back(blocker);
    }
}
