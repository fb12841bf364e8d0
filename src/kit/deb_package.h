// The .deb of a Linux installation: /opt/<name>, a /usr/bin link, a desktop entry, hicolor
// icons, MIME types and link schemes, and maintainer scripts that refresh the desktop's
// databases; built by dpkg-deb.
#pragma once

#include "kit/package_request.h"

#include <string>
#include <vector>

// The tools the .deb needs, for the check before anything is written.
std::vector<std::string> debTools(const PackageRequest& request);
// Builds the package into the work directory and returns its path there; empty on failure
// (reported).
std::string buildDebPackage(const PackageRequest& request, const std::string& work);
