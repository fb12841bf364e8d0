// The checks of the inputs that create refuses before it lays out anything. Each reports
// its own error (kit_report.h) and returns 0 when the input is refused.
#pragma once

// A splash the target's launcher can show: a BMP that Windows loads (any layout within the
// file) or that the Linux launcher decodes (uncompressed).
int checkSplashFile(const char* path, bool windowsTarget);
// Whether the splash is a PNG (by its name), which goes to lib/<Name>.png.
bool isPngSplash(const char* path);
// Every line of an environment file: empty, a comment, or "set"/"add", a name and a value,
// within the launcher's bounds; a refusal names the line.
int checkEnvFile(const char* path);
// A jar that can be read; a missing Main-Class is only a warning, since the user may add a
// jar later that carries it (the launcher asks the application jar only), and none at all
// when --main-class gives one.
int checkApplicationJar(const char* path, bool mainClassGiven);
