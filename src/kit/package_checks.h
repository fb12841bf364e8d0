// The values a package carries, checked before anything is written: each becomes a registry
// key, a WiX attribute, a desktop-entry field, a Debian control field or a shell word, and a
// character that one of them reads as syntax is refused with the value and the rule.
#pragma once

#include "kit/kit_options.h"
#include "kit/package_request.h"

// Reads the tree, takes the options in, derives the defaults (upgrade code, AppUserModelID)
// and checks every value. 0 with an error reported when anything is refused.
int resolvePackageRequest(const KitOptions& o, PackageRequest* request);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper case) from the text: the same text always
// gives the same GUID (RFC 9562 version 8, from two FNV-1a hashes), so that a product keeps its
// codes from one build to the next.
std::string stableGuid(const std::string& text);
