// The freedesktop.org files of a Linux package: the desktop entry that starts the application
// and names its MIME types and link schemes, and the shared-mime-info definition of its file
// types.
#pragma once

#include "kit/package_request.h"

#include <string>

// The Debian package name and the name under /opt, /usr/bin and the icon theme: the
// installation's name in lower case.
std::string linuxPackageName(const PackageRequest& request);
// The MIME type of a file type of the package: application/x-<package>-<extension>.
std::string fileTypeMime(const PackageRequest& request, const PackageFileType& type);
// The X11 WM_CLASS of the application's windows under AWT: the class at the bottom of the
// stack of the thread that starts the toolkit, which is the main class when main opens the
// first window, with each '.' turned into '-'.
std::string awtWindowClass(const std::string& mainClass);
// The desktop entry; exec is the launcher's installed path, hasIcon whether the package
// installs hicolor icons under the package's name.
std::string desktopEntryText(const PackageRequest& request, const std::string& exec, bool hasIcon);
// The shared-mime-info XML for the file types (empty when there are none).
std::string mimeInfoText(const PackageRequest& request);
