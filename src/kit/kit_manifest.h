// The application manifest that launcher.exe carries from the build, for executables without.
#pragma once

extern const char kitDefaultManifest[];
