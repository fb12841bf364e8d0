// The order of directory listings on Linux: NTFS's, so that a listing comes out the same on
// every run and on both platforms (ext.jar before Tool.jar).
#pragma once

#include <string>

// Whether a lists before b: names compared with their ASCII letters upper-cased, a shorter
// name before a longer one that it begins, ties in byte order.
bool listsBefore(const std::string& a, const std::string& b);
