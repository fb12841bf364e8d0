// Whole files in and out, for the kit tool.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// 0 when the file cannot be read (or is larger than maxSize).
int readFileBytes(const std::string& path, std::vector<uint8_t>* bytes,
                  size_t maxSize = 512u * 1024 * 1024);
int writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool isDirectory(const std::string& path);
bool isFile(const std::string& path);
// Whether file names on this host ignore case (Windows): comparisons of its paths do too.
bool hostPathsIgnoreCase();
// Whether path is directory or lies below it, as the two read (links are not resolved here);
// without regard to case (ASCII letters) where the host's file names ignore it.
bool isPathWithin(const std::filesystem::path& path, const std::filesystem::path& directory);
// Whether the relative, '/'-separated path is place or lies below it; ignoreCase for an
// installation whose file names ignore case (one for Windows, or made on Windows).
bool isPlaceOrBelow(const std::string& relative, const std::string& place, bool ignoreCase);
