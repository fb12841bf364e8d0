// Private files of the per-user cache on Windows.
#include "platform/platform.h"

#include <windows.h>

#include <aclapi.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Whether the path's owner is the user that runs this process.
int ownedByProcessUser(const char* path) {
    // Points into descriptor, so the descriptor may be freed only after the comparison.
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoA(path, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                              nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return 0;
    int same = 0;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD size = 0;
        // Asks for the size alone: the SID varies in length and is stored in the same buffer,
        // behind the TOKEN_USER that points to it.
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::string buffer(size ? size : 1, '\0');
        if (size && GetTokenInformation(token, TokenUser, &buffer[0], size, &size))
            same = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(&buffer[0])->User.Sid) != 0;
        CloseHandle(token);
    }
    LocalFree(descriptor);
    return same;
}

// The attributes are those of a link itself, not of its target, so links and junctions are refused
// whatever they lead to.
int isPlain(const char* path, bool directory) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == directory;
}
} // namespace

int platformMakeOwnDir(const char* path) {
    if (!path || !*path)
        return 0;
    // A file of that name also gives ERROR_ALREADY_EXISTS, so what is there is checked below, even
    // after a successful create.
    if (!CreateDirectoryA(path, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return 0;
    return isPlain(path, true) && ownedByProcessUser(path);
}

// CreateDirectoryA claims the name: it fails when the name exists, so two processes cannot both
// get the same directory. The caller frees the returned path.
char* platformMakePrivateTempDir(const char* parent, const char* prefix) {
    if (!parent || !prefix)
        return nullptr;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    LARGE_INTEGER counter;
    for (int attempt = 0; attempt < 100; attempt++) {
        QueryPerformanceCounter(&counter);
        // The attempt number changes the seed even if the counter has not moved since the last
        // try; the process id sets apart processes that read the same count.
        unsigned long long seed = (unsigned long long)counter.QuadPart * 6364136223846793005ULL +
                                  GetCurrentProcessId() + (unsigned long long)attempt * 40503ULL;
        std::string path = std::string(parent) + "\\" + prefix;
        for (int i = 0; i < 6; i++) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            // The size less the terminating null gives 36 letters. The shift drops the low bits,
            // which repeat quickly in this kind of generator.
            path += letters[(seed >> 33) % (sizeof letters - 1)];
        }
        if (CreateDirectoryA(path.c_str(), nullptr))
            return _strdup(path.c_str());
        // Only a taken name is worth another try; a missing parent, say, would fail every time.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return nullptr;
    }
    return nullptr;
}

int platformRemoveDir(const char* path) {
    return path && RemoveDirectoryA(path) != 0;
}

int platformRestrictFileToUser(const char* path) {
    return path && isPlain(path, false);
}

int platformFileIsOwn(const char* path) {
    return path && isPlain(path, false) && ownedByProcessUser(path);
}

// The stamp is the last write time in units of 100 ns. On failure neither output is touched.
int platformGetFileStamp(const char* path, uint64_t* size, int64_t* stamp) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!path || !GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return 0;
    *size = ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    *stamp = (int64_t)(((uint64_t)data.ftLastWriteTime.dwHighDateTime << 32) |
                       data.ftLastWriteTime.dwLowDateTime);
    return 1;
}

int platformReserveFile(const char* path, uint64_t size) {
    if (!path)
        return 0;
    // CREATE_NEW refuses an existing file, so the deletion below can only hit a file made by this
    // call.
    HANDLE file =
        CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    LARGE_INTEGER end;
    end.QuadPart = (LONGLONG)size;
    // Setting the end allocates the space now, so a full disk shows here and not in a later write.
    int held = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    // Closed before the deletion, which the handle's share mode of 0 would block.
    CloseHandle(file);
    if (!held)
        DeleteFileA(path);
    return held;
}
