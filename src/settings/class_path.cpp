// Class path and library path discovery: fixed candidate directories of the installation,
// probed on disk, together with the subdirectories and files that follow the naming convention.
#include "settings/class_path.h"

#include "platform/platform.h"
#include "settings/options.h"
#include "settings/prog_names.h"
#include "support/log.h"
#include "support/strings.h"

#include <cstring>

namespace {
char* classPath = nullptr;
char* libraryPath = nullptr;

// Matching subdirectories nest only a few levels in real layouts. The bound keeps a loop that
// the link test cannot see (a bind mount, a loop on a file system without links) finite.
const int maxScanDepth = 16;

bool isDotEntry(const char* name) {
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

// Joins the parts with the platform's separator; null parts end the list.
char* buildCandidate(char** out, const char* a, const char* b = nullptr, const char* c = nullptr,
                     const char* d = nullptr) {
    strFree(out);
    const char* parts[] = {a, b, c, d};
    for (const char* part : parts) {
        if (!part)
            break;
        if (*out) {
            const char separator[2] = {platformDirSeparator, '\0'};
            strAppend(out, separator);
        }
        strAppend(out, part);
    }
    return *out;
}

// depth counts the matching subdirectories above this candidate; viaLink tells whether one of
// them (or the candidate itself) was reached through a link. One listing a directory: the
// matching subdirectories are scanned as they come and the matching entries wait in their own
// text until the directory itself is on the list.
void scanCandidate(StrBuilder* list, const char* candidate, const char* subdirSuffix,
                   const char* entrySuffix, int depth, bool viaLink) {
    if (!candidate || !*candidate)
        return;
    if (subdirSuffix && !*subdirSuffix)
        subdirSuffix = nullptr;
    if (entrySuffix && !*entrySuffix)
        entrySuffix = nullptr;

    char* anchored = nullptr;
    if (candidate[0] == '.' && progBaseDir)
        strSet(&anchored, progBaseDir);
    strAppend(&anchored, candidate);
    PlatformDirListing* listing = anchored ? platformOpenDirListing(anchored) : nullptr;
    if (!listing) {
        strFree(&anchored);
        return;
    }

    char* chosen = nullptr;
    if (hasOption("-makeAbsolutePaths") || !hasOption("-makeRelativePaths"))
        strSet(&chosen, anchored);
    else
        strSet(&chosen, candidate);
    if (endsWithSeparator(chosen))
        chosen[strlen(chosen) - 1] = '\0';

    StrBuilder entries = {};
    if (subdirSuffix || entrySuffix) {
        char* sub = nullptr;
        while (const char* name = platformNextDirEntry(listing)) {
            if (isDotEntry(name))
                continue;
            if (subdirSuffix && endsWith(name, subdirSuffix)) {
                buildCandidate(&sub, chosen, name);
                bool link = platformDirEntryIsLink(listing) != 0;
                // A skip is harmless and recurs at every start: only a trace mentions it.
                if (link && viaLink) {
                    // A link below a linked directory may lead back up: one link a chain is
                    // enough.
                    if (isLoggingOn())
                        logString("appendPathEntries: link inside a linked directory not followed",
                                  sub);
                } else if (depth >= maxScanDepth) {
                    if (isLoggingOn())
                        logString("appendPathEntries: nested too deep, not scanned", sub);
                } else {
                    scanCandidate(list, sub, subdirSuffix, entrySuffix, depth + 1, viaLink || link);
                }
            }
            if (entrySuffix && endsWith(name, entrySuffix)) {
                strBuilderAppendChar(&entries, platformListSeparator);
                strBuilderAppend(&entries, chosen);
                strBuilderAppendChar(&entries, platformDirSeparator);
                strBuilderAppend(&entries, name);
            }
        }
        strFree(&sub);
    }
    platformCloseDirListing(listing);

    if (list->length > 0)
        strBuilderAppendChar(list, platformListSeparator);
    strBuilderAppend(list, chosen);
    if (entries.text)
        strBuilderAppend(list, entries.text);
    strBuilderFree(&entries);
    strFree(&chosen);
    strFree(&anchored);
}

struct PathRow {
    // The candidate's parts, joined with the separator; progEndName stands for a null part.
    const char* parts[4];
    const char* subdirSuffix;
    const char* entrySuffix;
};

const char endName[] = "<end name>";

const PathRow classPathRows[] = {
    {{endName}, "_clp", nullptr},
    {{endName}, "_jar", ".jar"},
    {{"..", "lib", endName}, "_clp", nullptr},
    {{"..", "lib", endName}, "_jar", ".jar"},
    {{"..", "config"}, nullptr, nullptr},
    {{"..", "data"}, nullptr, nullptr},
    {{"..", "lib"}, "_clp", nullptr},
    {{"..", "lib"}, "_jar", ".jar"},
};

const PathRow libraryPathRows[] = {
    {{endName, "libs_amd64"}, "_libs", nullptr},
    {{endName}, "_libs", nullptr},
    {{"..", "lib", endName, "libs_amd64"}, "_libs", nullptr},
    {{"..", "lib", endName}, "_libs", nullptr},
    {{"..", "lib", "libs_amd64"}, "_libs", nullptr},
    {{"..", "lib"}, "_libs", nullptr},
};

char* buildPathList(char** list, const PathRow* rows, size_t rowCount) {
    // The names as last built; the environment step has built them before in a launcher run.
    if (!progBaseDir || !progEndName)
        getProgBaseDir();
    StrBuilder built = {};
    strBuilderAppend(&built, "");
    char* candidate = nullptr;
    for (size_t i = 0; i < rowCount; i++) {
        const char* parts[4];
        bool complete = true;
        for (int p = 0; p < 4; p++) {
            parts[p] = rows[i].parts[p] == endName ? progEndName : rows[i].parts[p];
            if (rows[i].parts[p] && !parts[p])
                complete = false;
        }
        if (!complete)
            continue; // no end name: its rows have no candidate
        buildCandidate(&candidate, parts[0], parts[1], parts[2], parts[3]);
        scanCandidate(&built, candidate, rows[i].subdirSuffix, rows[i].entrySuffix, 0, false);
    }
    strBuilderRelease(&built, list);
    strFree(&candidate);
    return *list;
}
} // namespace

char* getClassPath() {
    return buildPathList(&classPath, classPathRows, sizeof classPathRows / sizeof *classPathRows);
}

char* getLibraryPath() {
    return buildPathList(&libraryPath, libraryPathRows,
                         sizeof libraryPathRows / sizeof *libraryPathRows);
}

void appendPathEntries(char** list, const char* candidate, const char* subdirSuffix,
                       const char* entrySuffix) {
    if (!list)
        return;
    StrBuilder built = {};
    strBuilderAdopt(&built, list);
    scanCandidate(&built, candidate, subdirSuffix, entrySuffix, 0, false);
    strBuilderRelease(&built, list);
}

int endsWith(const char* name, const char* suffix) {
    if (!name || !suffix)
        return 0;
    size_t nameLen = strlen(name);
    size_t suffixLen = strlen(suffix);
    return nameLen >= suffixLen && memcmp(name + nameLen - suffixLen, suffix, suffixLen) == 0;
}

int endsWithSeparator(const char* text) {
    return endsWithChar(text, '\\') || endsWithChar(text, '/');
}

int endsWithChar(const char* text, char c) {
    return text && *text && text[strlen(text) - 1] == c;
}
