// The WiX source of an installation's MSI, as msitools' wixl reads it: one component per
// directory (a registry value as its key path, so that per-user installs keep the rules for
// profile folders), Start-menu and desktop shortcuts, file types and link schemes under
// Software\Classes of the install's hive, a major upgrade, and every GUID derived from stable
// inputs.
#pragma once

#include "kit/package_request.h"

#include <string>

// The text of the source. wixl finds files relative to the source's directory: the tree is
// there as "tree", and --icon as "icon.ico".
std::string wixSourceText(const PackageRequest& request);
// The product code of this version: a new one for each version, as a major upgrade needs.
std::string msiProductCode(const PackageRequest& request);
// The Shortcut table's key of the Start-menu shortcut.
extern const char wixStartShortcutId[];
extern const char wixDesktopShortcutId[];
