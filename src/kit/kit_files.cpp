#include "kit/kit_files.h"

#include <cstdio>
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

bool isPathWithin(const std::filesystem::path& path, const std::filesystem::path& directory) {
    std::filesystem::path relative = path.lexically_relative(directory);
    return !relative.empty() && *relative.begin() != "..";
}
