// The MSI of a Windows installation, built by wixl from the WiX source that wix_source.h
// writes, and signed with the sign options.
#pragma once

#include "kit/kit_options.h"
#include "kit/package_request.h"

#include <string>
#include <vector>

std::vector<std::string> msiTools(const PackageRequest& request);
// Builds (and signs) the package into the work directory and returns its path there; empty
// on failure (reported).
std::string buildMsiPackage(const PackageRequest& request, const KitOptions& options,
                            const std::string& work);
