// The closing summary of create: sizes, the runtime's modules and why, what was copied, what
// keeps -useAppCds off, and every warning.
#pragma once

#include "kit/kit_layout.h"
#include "kit/kit_options.h"

#include <filesystem>

void printSummary(const KitOptions& o, const std::filesystem::path& out, const KitLayout& layout);
