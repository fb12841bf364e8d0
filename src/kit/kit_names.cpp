/*
 * Decides whether a name can serve an installation and whether its file names ignore case.
 * checkInstallationName stops at the first character it refuses, on every target, and compares
 * with the device names only for a Windows target.
 */
#include "kit/kit_names.h"

#include "kit/kit_files.h"
#include "kit/kit_report.h"
#include "platform/platform.h"

#include <cstring>

namespace {
// Names that Windows opens as devices, in any case and with any extension.
const char* const deviceNames[] = {
    "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8",
    "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
    // COM and LPT with a superscript digit (UTF-8), which Windows counts too.
    "COM\xC2\xB9", "COM\xC2\xB2", "COM\xC2\xB3", "LPT\xC2\xB9", "LPT\xC2\xB2", "LPT\xC2\xB3"};

// Changes ASCII letters only, whatever the locale, so the UTF-8 bytes of the superscript digits
// are compared unchanged.
char upper(char c) {
    return c >= 'a' && c <= 'z' ? (char)(c - 32) : c;
}

bool isDeviceName(const char* name) {
    // Only the part before the first '.' counts: "nul.txt" is compared as "nul" and matches, while
    // "CONSOLE" already differs in length from every device.
    size_t stem = strcspn(name, ".");
    for (const char* device : deviceNames) {
        if (stem != strlen(device))
            continue;
        size_t i = 0;
        while (i < stem && upper(name[i]) == device[i])
            i++;
        if (i == stem)
            return true;
    }
    return false;
}
} // namespace

int checkInstallationName(const char* name, bool windowsTarget) {
    if (!*name)
        return kitError("--name is empty");
    for (const char* p = name; *p; p++) {
        // Stays null for an accepted character. The cast in the control character test lets UTF-8
        // bytes pass, which a signed char would make negative and so less than 32.
        const char* why = nullptr;
        if (*p == '.')
            why = "the launcher's own name ends at the first '.'";
        else if (*p == ';')
            why = "the launcher's class path on Windows is a list separated by ';'";
        else if (*p == ' ')
            why = "it becomes file names, and Windows drops a trailing space";
        else if (strchr("\\/:*?\"<>|\t", *p) || (unsigned char)*p < 32)
            why = "it becomes file names";
        if (why)
            return kitError("--name \"%s\" must not hold '%c': %s", name, *p, why);
    }
    if (windowsTarget && isDeviceName(name))
        return kitError("--name \"%s\" is a reserved device name on Windows (CON, PRN, AUX, "
                        "NUL, COM1-9, LPT1-9)",
                        name);
    return 1;
}

bool installationIgnoresCase(const KitOptions& o) {
    // Without --target, the installation is for the system the kit runs on.
    const char* target = o.target ? o.target : platformTargetName;
    return strcmp(target, "windows") == 0 || hostPathsIgnoreCase();
}
