// The texts of an executable's VERSIONINFO resource, read back (the reverse of version_info.h).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Every string of the resource's StringFileInfo tables ("CompanyName" -> "Acme Corp"), UTF-8.
// 0 when the resource is malformed.
int readVersionStrings(const std::vector<uint8_t>& data, std::map<std::string, std::string>* out);
// The strings of the branded executable's version resource; empty when it has none.
std::map<std::string, std::string> exeVersionStrings(const std::string& exePath);
