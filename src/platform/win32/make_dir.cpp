/*
 * Creates a directory or a whole path from the top down, taking directories that already exist as
 * success.
 */
#include "platform/win32/make_dir.h"

#include <windows.h>

bool makeDir(const char* path) {
    if (!path || !*path)
        return false;
    if (CreateDirectoryA(path, nullptr))
        return true;
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool makeDirs(const std::string& path) {
    // Index 3 skips the root: "C:\a\b" makes "C:\a", then "C:\a\b".
    for (size_t at = 3; at < path.size(); at++)
        if ((path[at] == '\\' || path[at] == '/') && !makeDir(path.substr(0, at).c_str()))
            return false;
    return makeDir(path.c_str());
}
