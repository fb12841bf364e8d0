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

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const char* const topic = "javaSearch";
const char* const optionName = "-useJavaVersion";
const char* const notJudged = "";

struct Candidate {
    char* home;
    const char* source;
    RuntimeRelease release;
    int hasRelease;
    const char* machine;
    char* reason; // null: it fits
};

JavaVersionRange range;
Candidate* judged = nullptr;
int judgedCount = 0;
// Canonical paths of every directory looked at, runtime or not.
StringList seen{};
char* failure = nullptr;
bool searched = false;

// A batch of candidates (indices into judged) that one source gives.
struct Batch {
    int* items;
    int count;
};

void batchAdd(Batch* batch, int index) {
    if (index < 0)
        return;
    int* grown = (int*)realloc(batch->items, sizeof(int) * (size_t)(batch->count + 1));
    if (!grown)
        return;
    batch->items = grown;
    batch->items[batch->count++] = index;
}

bool isSeparator(char c) {
    return c == platformDirSeparator || c == '/';
}

// dir, a separator unless dir ends with one, and name: a new dynamic string.
char* joinPath(const char* dir, const char* name) {
    char* path = nullptr;
    strSet(&path, dir);
    size_t length = path ? strlen(path) : 0;
    if (length > 0 && !isSeparator(path[length - 1])) {
        const char separator[2] = {platformDirSeparator, '\0'};
        strAppend(&path, separator);
    }
    strAppend(&path, name);
    return path;
}

void trimSeparators(char* path) {
    size_t length = strlen(path);
    while (length > 1 && isSeparator(path[length - 1]))
        path[--length] = '\0';
}

// Where the last path element starts; null when there is one element only.
char* lastSeparator(char* path) {
    char* found = nullptr;
    for (char* p = path; *p; p++)
        if (isSeparator(*p))
            found = p;
    return found;
}

void logCandidate(const Candidate* c) {
    if (!isLogEnabled(topic))
        return;
    char* line = nullptr;
    strSet(&line, c->home);
    strAppend(&line, " (");
    strAppend(&line, c->source);
    strAppend(&line, "): ");
    if (c->hasRelease) {
        strAppend(&line, "Java ");
        strAppend(&line, c->release.versionText);
        strAppend(&line, ", ");
        strAppend(&line, c->release.implementor[0] ? c->release.implementor : "no implementor");
        strAppend(&line, ", ");
    }
    strAppend(&line, c->machine ? c->machine : "unknown machine");
    strAppend(&line, c->reason ? ": skipped, " : ": fits");
    strAppend(&line, c->reason);
    logString("Candidate", line);
    strFree(&line);
}

// Why the runtime does not fit, as a new dynamic string; null when it fits.
char* whyNot(const Candidate* c, const char* libraryWhy, const char* releaseWhy) {
    char text[200];
    const char* releaseArch = releaseMachine(c->release.osArch);
    if (!c->machine) {
        snprintf(text, sizeof text, "%s", libraryWhy);
    } else if (strcmp(c->machine, platformMachineName) != 0) {
        snprintf(text, sizeof text, "its %s is built for %s, this launcher for %s",
                 platformJvmLibraryName, c->machine, platformMachineName);
    } else if (!c->hasRelease) {
        snprintf(text, sizeof text, "%s", releaseWhy);
    } else if (*releaseArch && strcmp(releaseArch, platformMachineName) != 0) {
        snprintf(text, sizeof text, "its release file says OS_ARCH=%s, this launcher is %s",
                 c->release.osArch, platformMachineName);
    } else if (!javaVersionInRange(&range, c->release.version[0])) {
        char wanted[64];
        describeJavaVersionRange(&range, wanted, sizeof wanted);
        snprintf(text, sizeof text, "Java %d is not %s", c->release.version[0], wanted);
    } else {
        return nullptr;
    }
    char* reason = nullptr;
    return strSet(&reason, text);
}

// Judges the directory as a runtime home: -1 when it was looked at before or is no runtime at
// all (neither a JVM library nor a release file), else its index in judged.
int judge(const char* given, const char* source) {
    char* home = nullptr;
    if (!given || !*given || !strSet(&home, given))
        return -1;
    trimSeparators(home);
    char* canonical = platformCanonicalPath(home);
    for (int i = 0; canonical && i < seen.count; i++) {
        if (strcmp(seen.items[i], canonical) == 0) {
            free(canonical);
            strFree(&home);
            return -1;
        }
    }
    if (canonical)
        strListAdd(&seen.count, &seen.items, canonical, (const char*)nullptr);
    free(canonical);

    Candidate c{home, source, {}, 0, nullptr, nullptr};
    char* library = nullptr;
    strSet(&library, home);
    strAppend(&library, platformJvmLibraryRelPath);
    const char* libraryWhy = notJudged;
    c.machine = libraryMachine(library, &libraryWhy);
    strFree(&library);
    const char* releaseWhy = notJudged;
    c.hasRelease = readRuntimeRelease(home, &c.release, &releaseWhy);
    if (!c.machine && !c.hasRelease && strcmp(libraryWhy, "no JVM library") == 0 &&
        strcmp(releaseWhy, "no release file") == 0) {
        if (isLogEnabled(topic))
            logString("Not a runtime home", home);
        strFree(&home);
        return -1;
    }
    c.reason = whyNot(&c, libraryWhy, releaseWhy);
    if (!c.machine && c.hasRelease && *releaseMachine(c.release.osArch))
        c.machine = releaseMachine(c.release.osArch);
    Candidate* grown = (Candidate*)realloc(judged, sizeof(Candidate) * (size_t)(judgedCount + 1));
    if (!grown) {
        strFree(&c.home);
        strFree(&c.reason);
        return -1;
    }
    judged = grown;
    judged[judgedCount] = c;
    logCandidate(&judged[judgedCount]);
    return judgedCount++;
}

// Tries the fitting ones among the batch's candidates, the newest first when ranked, and frees
// the batch; true once a library is loaded.
bool tryBatch(Batch* batch, bool ranked) {
    int fits = 0;
    for (int i = 0; i < batch->count; i++)
        if (!judged[batch->items[i]].reason)
            batch->items[fits++] = batch->items[i];
    // Insertion sort: stable, and a machine has a handful of runtimes.
    for (int i = 1; ranked && i < fits; i++) {
        int item = batch->items[i];
        int j = i;
        for (; j > 0 && compareRuntimeVersions(&judged[batch->items[j - 1]].release,
                                               &judged[item].release) < 0;
             j--)
            batch->items[j] = batch->items[j - 1];
        batch->items[j] = item;
    }
    bool loaded = false;
    for (int i = 0; i < fits && !loaded; i++) {
        Candidate* c = &judged[batch->items[i]];
        getJvmDllProcFromJreHome("JNI_CreateJavaVM", c->home);
        loaded = getLoadedJreHome() != nullptr;
        if (loaded) {
            if (isLogEnabled(topic))
                logString("Chosen runtime", c->home);
        } else {
            strSet(&c->reason, "its ");
            strAppend(&c->reason, platformJvmLibraryName);
            strAppend(&c->reason, " does not load");
            logCandidate(c);
        }
    }
    free(batch->items);
    batch->items = nullptr;
    batch->count = 0;
    return loaded;
}

// Each subdirectory of dir, judged.
void judgeChildren(const char* dir, const char* source, Batch* batch) {
    PlatformDirListing* listing = platformOpenDirListing(dir);
    if (!listing)
        return;
    // The names first: judging lists other directories.
    StringList names{};
    while (const char* name = platformNextDirEntry(listing))
        if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0)
            strListAdd(&names.count, &names.items, name, (const char*)nullptr);
    platformCloseDirListing(listing);
    for (int i = 0; i < names.count; i++) {
        char* home = joinPath(dir, names.items[i]);
        batchAdd(batch, judge(home, source));
        strFree(&home);
    }
    strListFree(&names.count, &names.items);
}

// The list's non-empty elements, split at platformListSeparator.
void splitList(const char* text, StringList* items) {
    StringList parts{};
    if (text)
        strListSplit(&parts.count, &parts.items, text, platformListSeparator);
    for (int i = 0; i < parts.count; i++)
        if (*parts.items[i])
            strListAdd(&items->count, &items->items, parts.items[i], (const char*)nullptr);
    strListFree(&parts.count, &parts.items);
}

void registryVisit(const char* value, void* context) {
    StringList* homes = static_cast<StringList*>(context);
    strListAdd(&homes->count, &homes->items, value, (const char*)nullptr);
}

bool searchPrivateRuntime() {
    Batch batch{};
    const char* baseDir = getProgBaseDir();
    char* archRoot = nullptr;
    if (getOptionValue("-useArchJreRootDir", &archRoot) && *archRoot) {
        char* home = nullptr;
        strSet(&home, archRoot[0] == '.' && baseDir ? baseDir : "");
        char* below = joinPath(archRoot, "java_amd64");
        strAppend(&home, below);
        strFree(&below);
        batchAdd(&batch, judge(home, "private runtime"));
        strFree(&home);
    }
    strFree(&archRoot);
    static const char* const homes[] = {"java_amd64", "java"};
    for (const char* name : homes) {
        const char relative[] = {'.', '.', platformDirSeparator, 'l', 'i', 'b', '\0'};
        char* lib = joinPath(baseDir ? baseDir : "", relative);
        char* home = joinPath(lib, name);
        batchAdd(&batch, judge(home, "private runtime"));
        strFree(&home);
        strFree(&lib);
    }
    return tryBatch(&batch, false);
}

bool searchNamed(const char* name, bool isOption) {
    char* value = nullptr;
    bool found = isOption ? getOptionValue(name, &value) != 0 : getEnv(&value, name) != nullptr;
    Batch batch{};
    if (found)
        batchAdd(&batch, judge(value, name));
    strFree(&value);
    return tryBatch(&batch, false);
}

bool searchPath() {
    char* path = nullptr;
    getEnv(&path, "PATH");
    StringList entries{};
    splitList(path, &entries);
    strFree(&path);
    Batch batch{};
    for (int i = 0; i < entries.count; i++) {
        char* entry = entries.items[i];
        batchAdd(&batch, judge(entry, "PATH"));
        // An installer puts the runtime's bin on PATH, not its home.
        trimSeparators(entry);
        char* last = lastSeparator(entry);
        if (last && last != entry && strEqualsIgnoreCase(last + 1, "bin")) {
            *last = '\0';
            batchAdd(&batch, judge(entry, "PATH"));
        }
    }
    strListFree(&entries.count, &entries.items);
    return tryBatch(&batch, false);
}

// Each entry, itself a runtime or a directory of runtimes: the first entry with a fit wins,
// and within it the newest.
bool searchDirs() {
    char* dirs = nullptr;
    getEnv(&dirs, "JAVA_SEARCH_DIRS");
    StringList entries{};
    splitList(dirs, &entries);
    strFree(&dirs);
    bool loaded = false;
    for (int i = 0; i < entries.count && !loaded; i++) {
        char* dir = expandWord(entries.items[i]);
        Batch batch{};
        if (dir) {
            batchAdd(&batch, judge(dir, "JAVA_SEARCH_DIRS"));
            judgeChildren(dir, "JAVA_SEARCH_DIRS", &batch);
        }
        free(dir);
        loaded = tryBatch(&batch, true);
    }
    strListFree(&entries.count, &entries.items);
    return loaded;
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
    StringList homes{};
    for (const char* key : keys)
        platformVisitRegistryStrings(key, 4, valueNames, 3, registryVisit, &homes);
    Batch batch{};
    for (int i = 0; i < homes.count; i++)
        batchAdd(&batch, judge(homes.items[i], "registry"));
    strListFree(&homes.count, &homes.items);
    char* parents = platformRuntimeParentDirs();
    StringList dirs{};
    splitList(parents, &dirs);
    free(parents);
    for (int i = 0; i < dirs.count; i++)
        judgeChildren(dirs.items[i], "installed", &batch);
    strListFree(&dirs.count, &dirs.items);
    return tryBatch(&batch, true);
}

// The failure's first line, from a format with up to two %s (the user guide's troubleshooting
// table lists each format).
void formatFailure(const char* format, const char* first, const char* second) {
    char text[600];
    snprintf(text, sizeof text, format, first, second);
    strSet(&failure, text);
}

void describeFailure() {
    char wanted[64];
    describeJavaVersionRange(&range, wanted, sizeof wanted);
    formatFailure("This application needs %s (%s), and none was found.", wanted,
                  platformMachineName);
    StrBuilder text{};
    strBuilderAdopt(&text, &failure);
    strBuilderAppend(&text, judgedCount ? "\n\nJava runtimes found:"
                                        : "\n\nNo Java runtime was found on this computer.");
    for (int i = 0; i < judgedCount; i++) {
        const Candidate* c = &judged[i];
        strBuilderAppend(&text, "\n- Java ");
        strBuilderAppend(&text, c->hasRelease ? c->release.versionText : "?");
        strBuilderAppend(&text, " (");
        strBuilderAppend(&text, c->machine ? c->machine : "unknown machine");
        strBuilderAppend(&text, ") ");
        strBuilderAppend(&text, c->home);
        strBuilderAppend(&text, ": ");
        strBuilderAppend(&text, c->reason);
    }
    char* url = nullptr;
    if (getEnv(&url, "JAVA_DOWNLOAD_URL") && *url) {
        strBuilderAppend(&text, "\n\nJava can be downloaded from ");
        strBuilderAppend(&text, url);
    }
    strFree(&url);
    strBuilderRelease(&text, &failure);
}

void forgetCandidates() {
    for (int i = 0; i < judgedCount; i++) {
        strFree(&judged[i].home);
        strFree(&judged[i].reason);
    }
    free(judged);
    judged = nullptr;
    judgedCount = 0;
    strListFree(&seen.count, &seen.items);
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
        formatFailure("The value of -useJavaVersion (USEJAVAVERSION), \"%s\", is none of the "
                      "forms 17, 17+ or 17..21",
                      value ? value : "", "");
        strFree(&value);
        return 0;
    }
    strFree(&value);
    if (isLogEnabled(topic)) {
        char wanted[64];
        describeJavaVersionRange(&range, wanted, sizeof wanted);
        char* line = nullptr;
        strSet(&line, wanted);
        strAppend(&line, " for ");
        strAppend(&line, platformMachineName);
        logString("Looking for", line);
        strFree(&line);
    }
    bool loaded = searchPrivateRuntime() || searchNamed("-useJreHomeDir", true) ||
                  searchNamed("JAVA_HOME", false) || searchPath() || searchDirs() ||
                  searchRegistered();
    if (!loaded)
        describeFailure();
    forgetCandidates();
    return loaded;
}

const char* javaSearchFailure() {
    return failure;
}
