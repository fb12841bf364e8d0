// The installation that "package" is given: a tree that create made, read for its name, its
// target and what its exe's branding says.
#pragma once

#include "kit/package_request.h"

// Fills request's tree, name, windowsTree and mainClass, the AppUserModelID that the environment
// file sets (when it does), and version, company, product and
// description from the exe's branding (the options given later take their place). 0 with an
// error reported when the directory is not such a tree.
int readPackageTree(const char* installation, PackageRequest* request);
