// Branding a Windows launcher: icon, version information and application manifest written
// into its resources.
#pragma once

#include "kit/kit_options.h"

#include <cstdint>
#include <string>
#include <vector>

enum BrandResult { brandDone, brandBadIcon, brandBadTexts, brandBadExe, brandSigned };

// Checks the icon and the version text without touching any executable.
int checkBrandInputs(const KitOptions& options);
// Brands the image's bytes in memory, the icon file's bytes (null: none) already read; exeName
// is the file name that the version information names. On a refusal *why says what is wrong
// with the input that the result names, and *exe is left as it was.
BrandResult brandImage(std::vector<uint8_t>* exe, const std::string& exeName,
                       const std::vector<uint8_t>* icon, const KitOptions& options,
                       std::string* why);
// Brands the executable in place (written to a sibling and renamed over it); a refused file is
// left untouched.
int brandExecutable(const char* exePath, const KitOptions& options);
