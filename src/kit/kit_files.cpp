#include "kit/kit_files.h"

#include "platform/platform.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

int readFileBytes(const std::string& path, std::vector<uint8_t>* bytes, size_t maxSize) {
    bytes->clear();
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    uint8_t buffer[65536];
    size_t n;
    bool tooLarge = false;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (bytes->size() + n > maxSize) {
            tooLarge = true;
            break;
        }
        bytes->insert(bytes->end(), buffer, buffer + n);
    }
    bool failed = ferror(file) != 0;
    fclose(file);
    return !failed && !tooLarge;
}

int writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    bool written = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return (fclose(file) == 0 && written) ? 1 : 0;
}

bool isDirectory(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

bool isFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

namespace {
std::string foldedText(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return text;
}
} // namespace

bool hostPathsIgnoreCase() {
    return strcmp(platformTargetName, "windows") == 0;
}

bool isPathWithin(const std::filesystem::path& path, const std::filesystem::path& directory) {
    std::filesystem::path relative =
        hostPathsIgnoreCase() ? std::filesystem::path(foldedText(path.generic_u8string()))
                                    .lexically_relative(foldedText(directory.generic_u8string()))
                              : path.lexically_relative(directory);
    return !relative.empty() && *relative.begin() != "..";
}

bool isPlaceOrBelow(const std::string& relative, const std::string& place, bool ignoreCase) {
    std::string a = ignoreCase ? foldedText(relative) : relative;
    std::string b = ignoreCase ? foldedText(place) : place;
    return a == b || a.compare(0, b.size() + 1, b + "/") == 0;
}
