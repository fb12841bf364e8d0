// Reads an executable's version information and icon back with the system's own resource
// functions, for the tests of launcher-kit's branding. "resource_probe self" reads this
// program's own resources, loaded as a running module, and its kept string 101 too.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <windows.h>

namespace {
const char* const fields[] = {"CompanyName",  "FileDescription", "FileVersion",
                              "InternalName", "LegalCopyright",  "OriginalFilename",
                              "ProductName",  "ProductVersion"};

void printVersion(const char* path) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (!size) {
        printf("version: none (error %lu)\n", GetLastError());
        return;
    }
    char* data = new char[size];
    if (!GetFileVersionInfoA(path, 0, size, data)) {
        printf("version: unreadable\n");
        delete[] data;
        return;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueA(data, "\\", (void**)&fixed, &length) && fixed)
        printf("fixed: %lu.%lu.%lu.%lu signature %08lx\n", fixed->dwFileVersionMS >> 16,
               fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16,
               fixed->dwFileVersionLS & 0xFFFF, fixed->dwSignature);
    WORD* translation = nullptr;
    if (VerQueryValueA(data, "\\VarFileInfo\\Translation", (void**)&translation, &length) &&
        length >= 4)
        printf("translation: %04x%04x\n", translation[0], translation[1]);
    for (const char* field : fields) {
        char query[128];
        snprintf(query, sizeof query, "\\StringFileInfo\\040904B0\\%s", field);
        char* value = nullptr;
        if (VerQueryValueA(data, query, (void**)&value, &length) && value)
            printf("string %s=%s\n", field, value);
    }
    delete[] data;
}

void printIcon(HMODULE module) {
    HICON icon = LoadIconA(module, MAKEINTRESOURCEA(1));
    if (!icon) {
        printf("icon: none (error %lu)\n", GetLastError());
        return;
    }
    ICONINFO info;
    BITMAP bitmap;
    if (GetIconInfo(icon, &info) &&
        GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap))
        printf("icon: %ldx%ld\n", bitmap.bmWidth, bitmap.bmHeight);
    // The group's images as the system picks them: one line per size asked for.
    HRSRC group = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(14));
    if (group) {
        PBYTE directory = (PBYTE)LockResource(LoadResource(module, group));
        for (int side : {16, 32}) {
            int id = LookupIconIdFromDirectoryEx(directory, TRUE, side, side, LR_DEFAULTCOLOR);
            HRSRC image = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(3));
            DWORD bytes = image ? SizeofResource(module, image) : 0;
            printf("icon %d: id %d, %lu bytes\n", side, id, bytes);
        }
    }
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: resource_probe <exe>|self\n");
        return 2;
    }
    char path[MAX_PATH];
    HMODULE module;
    if (strcmp(argv[1], "self") == 0) {
        module = GetModuleHandleA(nullptr);
        GetModuleFileNameA(nullptr, path, sizeof path);
        char text[128];
        if (LoadStringA(module, 101, text, sizeof text) > 0)
            printf("kept string: %s\n", text);
    } else {
        snprintf(path, sizeof path, "%s", argv[1]);
        module = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (!module) {
            printf("cannot load %s (error %lu)\n", path, GetLastError());
            return 1;
        }
    }
    printVersion(path);
    printIcon(module);
    return 0;
}
