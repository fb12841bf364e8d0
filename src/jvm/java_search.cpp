#include "jvm/java_search.h"

#include "jvm/java_version_range.h"
#include "jvm/jvm_library.h"
#include "jvm/runtime_machine.h"
#include "jvm/runtime_release_text.h"
#include "platform/platform.h"
#include "settings/options.h"
#include "settings/prog_names.h"
#include "settings/word_expansion.h"
#include "support/log.h"
#include "support/strings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
const char* const topic = "javaSearch";
const char* const optionName = "-useJavaVersion";

struct Candidate {
    std::string home;
    std::string canonical;
    const char* source;
    RuntimeRelease release;
    bool hasRelease;
    const char* machine;
    std::string reason; // empty: it fits
};

JavaVersionRange range;
std::vector<Candidate> judged;
// Canonical paths of every directory looked at, runtime or not.
std::vector<std::string> seen;
char* failure = nullptr;
bool searched = false;

std::string join(const std::string& dir, const char* name) {
    std::string path = dir;
    if (!path.empty() && path.back() != platformDirSeparator && path.back() != '/')
        path += platformDirSeparator;
    return path + name;
}

std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && (path.back() == platformDirSeparator || path.back() == '/'))
        path.pop_back();
    return path;
}

void logCandidate(const Candidate& c) {
    if (!isLogEnabled(topic))
        return;
    std::string line = c.home + " (" + c.source + "): ";
    if (c.hasRelease)
        line += std::string("Java ") + c.release.versionText + ", " +
                (c.release.implementor[0] ? c.release.implementor : "no implementor") + ", ";
    line += c.machine ? c.machine : "unknown machine";
    line += c.reason.empty() ? ": fits" : ": skipped, " + c.reason;
    logString("Candidate", line.c_str());
}

// Judges the directory as a runtime home: -1 when it was looked at before or is no runtime at
// all (neither a JVM library nor a release file), else its index in judged.
int judge(const std::string& given, const char* source) {
    std::string home = withoutTrailingSeparators(given);
    if (home.empty())
        return -1;
    char* canonical = platformCanonicalPath(home.c_str());
    std::string key = canonical ? canonical : home;
    free(canonical);
    if (std::find(seen.begin(), seen.end(), key) != seen.end())
        return -1;
    seen.push_back(key);

    Candidate c{home, key, source, {}, false, nullptr, std::string()};
    std::string library = home + platformJvmLibraryRelPath;
    const char* libraryWhy = "";
    c.machine = libraryMachine(library.c_str(), &libraryWhy);
    const char* releaseWhy = "";
    c.hasRelease = readRuntimeRelease(home.c_str(), &c.release, &releaseWhy) != 0;
    bool noLibrary = !c.machine && strcmp(libraryWhy, "no JVM library") == 0;
    if (noLibrary && !c.hasRelease && strcmp(releaseWhy, "no release file") == 0) {
        if (isLogEnabled(topic))
            logString("Not a runtime home", home.c_str());
        return -1;
    }
    const char* releaseArch = releaseMachine(c.release.osArch);
    char text[200];
    if (!c.machine) {
        c.reason = libraryWhy;
    } else if (strcmp(c.machine, platformMachineName) != 0) {
        snprintf(text, sizeof text, "its %s is built for %s, this launcher for %s",
                 platformJvmLibraryName, c.machine, platformMachineName);
        c.reason = text;
    } else if (!c.hasRelease) {
        c.reason = releaseWhy;
    } else if (*releaseArch && strcmp(releaseArch, platformMachineName) != 0) {
        snprintf(text, sizeof text, "its release file says OS_ARCH=%s, this launcher is %s",
                 c.release.osArch, platformMachineName);
        c.reason = text;
    } else if (!javaVersionInRange(&range, c.release.version[0])) {
        char wanted[64];
        describeJavaVersionRange(&range, wanted, sizeof wanted);
        snprintf(text, sizeof text, "Java %d is not %s", c.release.version[0], wanted);
        c.reason = text;
    }
    if (!c.machine && c.hasRelease && *releaseArch)
        c.machine = releaseArch;
    judged.push_back(c);
    logCandidate(judged.back());
    return (int)judged.size() - 1;
}

// Tries the fitting ones among the candidates, the newest first when ranked; 1 once a library
// is loaded.
bool tryBatch(std::vector<int> batch, bool ranked) {
    batch.erase(std::remove_if(batch.begin(), batch.end(),
                               [](int i) { return i < 0 || !judged[(size_t)i].reason.empty(); }),
                batch.end());
    if (ranked)
        std::stable_sort(batch.begin(), batch.end(), [](int a, int b) {
            return compareRuntimeVersions(&judged[(size_t)a].release, &judged[(size_t)b].release) >
                   0;
        });
    for (int i : batch) {
        Candidate& c = judged[(size_t)i];
        getJvmDllProcFromJreHome("JNI_CreateJavaVM", c.home.c_str());
        if (getLoadedJreHome()) {
            if (isLogEnabled(topic))
                logString("Chosen runtime", c.home.c_str());
            return true;
        }
        c.reason = std::string("its ") + platformJvmLibraryName + " does not load";
        logCandidate(c);
    }
    return false;
}

// The directory itself when it is a runtime, and each of its subdirectories.
void judgeDirAndChildren(const std::string& dir, const char* source, std::vector<int>* batch) {
    batch->push_back(judge(dir, source));
    PlatformDirListing* listing = platformOpenDirListing(dir.c_str());
    if (!listing)
        return;
    std::vector<std::string> names;
    while (const char* name = platformNextDirEntry(listing))
        if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0)
            names.push_back(name);
    platformCloseDirListing(listing);
    for (const std::string& name : names)
        batch->push_back(judge(join(dir, name.c_str()), source));
}

std::vector<std::string> splitList(const char* text) {
    std::vector<std::string> items;
    std::string item;
    for (const char* p = text ? text : "";; p++) {
        if (*p == platformListSeparator || !*p) {
            if (!item.empty())
                items.push_back(item);
            item.clear();
            if (!*p)
                break;
        } else {
            item += *p;
        }
    }
    return items;
}

bool isBinDir(const std::string& path) {
    std::string trimmed = withoutTrailingSeparators(path);
    size_t cut = trimmed.find_last_of(std::string(1, platformDirSeparator) + "/");
    return cut != std::string::npos && strEqualsIgnoreCase(trimmed.c_str() + cut + 1, "bin");
}

std::string parentOf(const std::string& path) {
    std::string trimmed = withoutTrailingSeparators(path);
    size_t cut = trimmed.find_last_of(std::string(1, platformDirSeparator) + "/");
    return cut == std::string::npos ? std::string() : trimmed.substr(0, cut);
}

void registryVisit(const char* value, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(value);
}

bool searchPrivateRuntime() {
    std::vector<int> batch;
    const char* baseDir = getProgBaseDir();
    std::string base = baseDir ? baseDir : "";
    char* archRoot = nullptr;
    if (getOptionValue("-useArchJreRootDir", &archRoot) && *archRoot)
        batch.push_back(
            judge((archRoot[0] == '.' ? base : std::string()) + join(archRoot, "java_amd64"),
                  "private runtime"));
    strFree(&archRoot);
    const std::string lib = join(join(base, ".."), "lib");
    batch.push_back(judge(join(lib, "java_amd64"), "private runtime"));
    batch.push_back(judge(join(lib, "java"), "private runtime"));
    return tryBatch(batch, false);
}

bool searchNamed(const char* optionOrVariable, bool isOption) {
    char* value = nullptr;
    bool found = isOption ? getOptionValue(optionOrVariable, &value) != 0
                          : getEnv(&value, optionOrVariable) != nullptr;
    bool loaded = found && *value && tryBatch({judge(value, optionOrVariable)}, false);
    strFree(&value);
    return loaded;
}

bool searchPath() {
    char* path = nullptr;
    getEnv(&path, "PATH");
    std::vector<int> batch;
    for (const std::string& entry : splitList(path)) {
        batch.push_back(judge(entry, "PATH"));
        if (isBinDir(entry))
            batch.push_back(judge(parentOf(entry), "PATH"));
    }
    strFree(&path);
    return tryBatch(batch, false);
}

bool searchDirs() {
    char* dirs = nullptr;
    getEnv(&dirs, "JAVA_SEARCH_DIRS");
    std::vector<std::string> entries = splitList(dirs);
    strFree(&dirs);
    for (const std::string& entry : entries) {
        char* expanded = expandWord(entry.c_str());
        std::vector<int> batch;
        if (expanded)
            judgeDirAndChildren(expanded, "JAVA_SEARCH_DIRS", &batch);
        free(expanded);
        if (tryBatch(batch, true))
            return true;
    }
    return false;
}

bool searchRegistered() {
    static const char* const keys[] = {
        "SOFTWARE\\JavaSoft",
        "SOFTWARE\\Eclipse Adoptium",
        "SOFTWARE\\Eclipse Foundation",
        "SOFTWARE\\AdoptOpenJDK",
        "SOFTWARE\\Azul Systems\\Zulu",
        "SOFTWARE\\Microsoft\\JDK",
        "SOFTWARE\\Amazon\\Amazon Corretto",
        "SOFTWARE\\BellSoft",
        "SOFTWARE\\Semeru",
        "SOFTWARE\\IBM\\Semeru",
    };
    // Oracle's and Red Hat's JavaHome, Azul's and BellSoft's InstallationPath, the MSI "Path"
    // of the others, each a few levels below the vendor's key.
    static const char* const valueNames[] = {"JavaHome", "InstallationPath", "Path"};
    std::vector<std::string> homes;
    for (const char* key : keys)
        platformVisitRegistryStrings(key, 4, valueNames, 3, registryVisit, &homes);
    std::vector<int> batch;
    for (const std::string& home : homes)
        batch.push_back(judge(home, "registry"));
    char* parents = platformRuntimeParentDirs();
    for (const std::string& parent : splitList(parents)) {
        PlatformDirListing* listing = platformOpenDirListing(parent.c_str());
        if (!listing)
            continue;
        std::vector<std::string> names;
        while (const char* name = platformNextDirEntry(listing))
            if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0)
                names.push_back(name);
        platformCloseDirListing(listing);
        for (const std::string& name : names)
            batch.push_back(judge(join(parent, name.c_str()), "installed"));
    }
    free(parents);
    return tryBatch(batch, true);
}

void describeFailure() {
    char wanted[64];
    describeJavaVersionRange(&range, wanted, sizeof wanted);
    std::string text = std::string("This application needs ") + wanted + " (" +
                       platformMachineName + "), and none was found.";
    if (judged.empty())
        text += "\n\nNo Java runtime was found on this computer.";
    else
        text += "\n\nJava runtimes found:";
    for (const Candidate& c : judged) {
        text += "\n- ";
        text += c.hasRelease ? std::string("Java ") + c.release.versionText : "Java ?";
        text += std::string(" (") + (c.machine ? c.machine : "unknown machine") + ") " + c.home +
                ": " + c.reason;
    }
    char* url = nullptr;
    if (getEnv(&url, "JAVA_DOWNLOAD_URL") && *url)
        text += std::string("\n\nJava can be downloaded from ") + url;
    strFree(&url);
    strSet(&failure, text.c_str());
}

void setMalformedRange(const char* value) {
    std::string text = std::string("The value of ") + optionName + " (USEJAVAVERSION), \"" +
                       (value ? value : "") + "\", is none of the forms 17, 17+ or 17..21";
    strSet(&failure, text.c_str());
}
} // namespace

int isJavaSearchOn() {
    return hasOption(optionName);
}

int searchJavaRuntime() {
    if (searched)
        return getLoadedJreHome() != nullptr;
    searched = true;
    char* value = nullptr;
    getOption(optionName, &value);
    if (!parseJavaVersionRange(value, &range)) {
        setMalformedRange(value);
        strFree(&value);
        return 0;
    }
    if (isLogEnabled(topic)) {
        char wanted[64];
        describeJavaVersionRange(&range, wanted, sizeof wanted);
        std::string line = std::string(wanted) + " for " + platformMachineName;
        logString("Looking for", line.c_str());
    }
    strFree(&value);
    bool loaded = searchPrivateRuntime() || searchNamed("-useJreHomeDir", true) ||
                  searchNamed("JAVA_HOME", false) || searchPath() || searchDirs() ||
                  searchRegistered();
    if (!loaded)
        describeFailure();
    judged.clear();
    seen.clear();
    return loaded;
}

const char* javaSearchFailure() {
    return failure;
}
