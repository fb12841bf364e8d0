#include "kit/package_checks.h"

#include "kit/icon_file.h"
#include "kit/kit_files.h"
#include "kit/kit_report.h"
#include "kit/package_tree.h"
#include "kit/sign.h"
#include "kit/version_info.h"
#include "support/app_user_model_id.h"
#include "support/hash.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
// Column widths of the MSI tables the values land in (Shortcut.Name, Registry.Key, Text
// columns) and the AppUserModelID's own bound.
const size_t maxNameLength = 64;
const size_t maxWordLength = 32;
const size_t maxCompanyLength = 128;
const size_t maxTextLength = 255;
const size_t maxAppUserModelIdLength = 128;

bool isAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The character as the message shows it: control characters by their code.
std::string shown(char c) {
    char text[16];
    if ((unsigned char)c < 32 || c == 127)
        snprintf(text, sizeof text, "\\x%02X", (unsigned char)c);
    else
        snprintf(text, sizeof text, "%c", c);
    return text;
}

// A word that becomes part of keys, file names and identifiers: letters, digits and the
// extra characters only.
int checkWord(const char* what, const std::string& value, const char* extra, const char* rule,
              size_t maxLength) {
    if (value.empty())
        return kitError("%s is empty", what);
    for (char c : value)
        if (!isAlnum(c) && !strchr(extra, c))
            return kitError("%s \"%s\" must not hold '%s': %s", what, value.c_str(),
                            shown(c).c_str(), rule);
    if (value.size() > maxLength)
        return kitError("%s \"%s\" is longer than %u characters, the most the package's tables "
                        "hold",
                        what, value.c_str(), (unsigned)maxLength);
    return 1;
}

// A text shown to the user (description, company): any character but those the WiX source,
// MSI's formatted fields, the control file or a desktop entry read as syntax.
int checkText(const char* what, const std::string& value, size_t maxLength) {
    for (char c : value) {
        if ((unsigned char)c < 32 || c == 127)
            return kitError("%s \"%s\" must not hold the control character %s: it ends a line "
                            "of the desktop entry and the control file",
                            what, value.c_str(), shown(c).c_str());
        if (strchr("\"<>[]{}%", c))
            return kitError("%s \"%s\" must not hold '%c': it is syntax in a WiX source, in an "
                            "MSI formatted field or in a desktop entry",
                            what, value.c_str(), c);
    }
    if (value.size() > maxLength)
        return kitError("%s is longer than %u characters, the most the package's tables hold", what,
                        (unsigned)maxLength);
    return 1;
}

int checkVersion(const PackageRequest& request) {
    const char* v = request.version.c_str();
    if (request.type == "msi") {
        uint16_t numbers[4];
        int parts = 1;
        for (const char* p = v; *p; p++)
            parts += *p == '.';
        if (!parseVersionNumbers(v, numbers) || parts > 3 || numbers[0] > 255 || numbers[1] > 255)
            return kitError("the version \"%s\" is not one an MSI can hold: major.minor.build, "
                            "at most 255.255.65535",
                            v);
        return 1;
    }
    if (!(*v >= '0' && *v <= '9'))
        return kitError("the version \"%s\" must start with a digit (a Debian version)", v);
    for (const char* p = v; *p; p++)
        if (!isAlnum(*p) && !strchr(".+~", *p))
            return kitError("the version \"%s\" must not hold '%s': a Debian version holds "
                            "letters, digits, '.', '+' and '~'",
                            v, shown(*p).c_str());
    if (strlen(v) > maxWordLength)
        return kitError("the version \"%s\" is longer than %u characters", v,
                        (unsigned)maxWordLength);
    return 1;
}

int checkGuid(const char* text) {
    const char* p = text;
    if (*p == '{')
        p++;
    static const int groups[] = {8, 4, 4, 4, 12};
    for (int g = 0; g < 5; g++) {
        for (int i = 0; i < groups[g]; i++, p++)
            if (!strchr("0123456789abcdefABCDEF", *p) || !*p)
                return kitError("--upgrade-code \"%s\" is not a GUID "
                                "({XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX})",
                                text);
        if (g < 4 && *p++ != '-')
            return kitError("--upgrade-code \"%s\" is not a GUID "
                            "({XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX})",
                            text);
    }
    if (*p == '}' && text[0] == '{')
        p++;
    if (*p)
        return kitError("--upgrade-code \"%s\" is not a GUID "
                        "({XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX})",
                        text);
    return 1;
}

std::string upperGuid(const char* text) {
    std::string g = text[0] == '{' ? text : std::string("{") + text + "}";
    for (char& c : g)
        if (c >= 'a' && c <= 'f')
            c = (char)(c - 32);
    return g;
}

int checkFileType(const char* option, PackageFileType* type) {
    std::string text = option;
    size_t colon = text.find(':');
    type->extension = text.substr(0, colon);
    type->description = colon == std::string::npos ? "" : text.substr(colon + 1);
    if (!type->extension.empty() && type->extension[0] == '.')
        type->extension.erase(0, 1);
    if (!checkWord("--file-type", type->extension, "-_+",
                   "a file type becomes a registry key, a MIME type and a glob, so it holds "
                   "letters, digits, '-', '_' and '+'",
                   maxWordLength))
        return 0;
    return checkText("--file-type's description", type->description, maxTextLength);
}

int checkScheme(const std::string& scheme) {
    if (!checkWord("--url-scheme", scheme, "+-.",
                   "a URL scheme holds letters, digits, '+', '-' and '.' (RFC 3986)",
                   maxWordLength))
        return 0;
    if (!((scheme[0] >= 'a' && scheme[0] <= 'z') || (scheme[0] >= 'A' && scheme[0] <= 'Z')))
        return kitError("--url-scheme \"%s\" must start with a letter (RFC 3986)", scheme.c_str());
    static const char* const taken[] = {"http",   "https", "file",  "ftp",
                                        "mailto", "data",  "about", "javascript"};
    for (const char* t : taken)
        if (strcasecmp(scheme.c_str(), t) == 0)
            return kitError("--url-scheme \"%s\" belongs to the system and the browsers; a "
                            "package must not take it over",
                            scheme.c_str());
    return 1;
}

// The Debian Maintainer field: "Name <address>", which lintian requires.
int checkMaintainer(const char* value, PackageRequest* request) {
    if (!value)
        return kitError("a .deb needs --maintainer \"Name <address>\", the package's contact");
    std::string text = value;
    size_t open = text.find(" <");
    size_t at = text.find('@');
    if (open == std::string::npos || open == 0 || at == std::string::npos || at < open ||
        text.back() != '>' || text.find('>') != text.size() - 1 ||
        text.find_first_of(",\"", 0) != std::string::npos)
        return kitError("--maintainer \"%s\" is not \"Name <address>\" (no ',' or '\"')", value);
    for (char c : text)
        if ((unsigned char)c < 32 || c == 127)
            return kitError("--maintainer \"%s\" must not hold the control character %s", value,
                            shown(c).c_str());
    request->maintainer = text;
    return 1;
}

int checkOut(const KitOptions& o, PackageRequest* request) {
    if (!o.out)
        return kitError("package needs --out, the package file to write");
    fs::path out = fs::absolute(o.out).lexically_normal();
    request->out = out.string();
    std::error_code error;
    if (isDirectory(request->out))
        return kitError("--out %s is a directory; it names the package file", o.out);
    if (!isDirectory(out.parent_path().string()))
        return kitError("--out %s: the directory %s does not exist", o.out,
                        out.parent_path().string().c_str());
    if (fs::exists(fs::symlink_status(out, error)) && !o.force)
        return kitError("--out %s exists (--force replaces it)", o.out);
    if (isPathWithin(out, request->tree))
        return kitError("--out %s lies inside the installation it packages", o.out);
    return 1;
}
} // namespace

std::string stableGuid(const std::string& text) {
    uint64_t a = fnv1a(fnv1aOffset, text.data(), text.size());
    std::string salted = "launcher-kit guid\n" + text;
    uint64_t b = fnv1a(fnv1aOffset, salted.data(), salted.size());
    uint8_t bytes[16];
    for (int i = 0; i < 8; i++) {
        bytes[i] = (uint8_t)(a >> (56 - 8 * i));
        bytes[8 + i] = (uint8_t)(b >> (56 - 8 * i));
    }
    bytes[6] = (uint8_t)((bytes[6] & 0x0F) | 0x80);
    bytes[8] = (uint8_t)((bytes[8] & 0x3F) | 0x80);
    char out[40];
    snprintf(out, sizeof out,
             "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", bytes[0],
             bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
             bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return out;
}

int resolvePackageRequest(const KitOptions& o, PackageRequest* request) {
    if (!o.type)
        return kitError("package needs --type msi or --type deb");
    if (strcmp(o.type, "msi") != 0 && strcmp(o.type, "deb") != 0)
        return kitError("--type must be msi or deb, not \"%s\"", o.type);
    request->type = o.type;
    bool msi = request->type == "msi";
    if (!o.installation)
        return kitError("package needs the installation directory that create made");
    if (!readPackageTree(o.installation, request))
        return 0;
    if (msi && !request->windowsTree)
        return kitError("%s holds a Linux launcher (bin/%s); an MSI needs a tree made with "
                        "--target windows",
                        o.installation, request->name.c_str());
    if (!msi && request->windowsTree)
        return kitError("%s holds a Windows launcher (bin/%s.exe); a .deb needs a tree made with "
                        "--target linux",
                        o.installation, request->name.c_str());
    if (!checkOut(o, request))
        return 0;

    // The name was checked by create for file names; a package also makes it a registry key,
    // a WiX identifier and, lower-cased, a Debian package name.
    if (!checkWord("the installation's name", request->name, msi ? "-_" : "-+",
                   msi ? "it becomes registry keys and WiX identifiers, which hold letters, "
                         "digits, '-' and '_'"
                       : "a Debian package name holds letters, digits, '-' and '+'",
                   maxNameLength))
        return 0;
    if (!msi && request->name.size() < 2)
        return kitError("the installation's name \"%s\" is too short for a Debian package name "
                        "(two characters at least)",
                        request->name.c_str());

    if (o.version)
        request->version = o.version;
    if (o.company)
        request->company = o.company;
    if (o.product)
        request->product = o.product;
    if (o.description)
        request->description = o.description;
    if (request->version.empty())
        return kitError("package needs --version: %s", request->windowsTree
                                                           ? "the tree's exe carries none"
                                                           : "a Linux launcher carries none");
    if (request->company.empty())
        return kitError("package needs --company (the publisher): %s",
                        request->windowsTree ? "the tree's exe carries none"
                                             : "a Linux launcher carries none");
    if (request->product.empty())
        request->product = request->name;
    if (request->description.empty())
        request->description = request->product;
    if (!checkVersion(*request) || !checkText("--company", request->company, maxCompanyLength) ||
        !checkText("--product", request->product, maxCompanyLength) ||
        !checkText("--description", request->description, maxTextLength))
        return 0;

    for (int i = 0; i < o.fileTypeCount; i++) {
        PackageFileType type;
        if (!checkFileType(o.fileTypes[i], &type))
            return 0;
        if (type.description.empty())
            type.description = request->product + " file (." + type.extension + ")";
        request->fileTypes.push_back(type);
    }
    for (int i = 0; i < o.urlSchemeCount; i++) {
        if (!checkScheme(o.urlSchemes[i]))
            return 0;
        std::string scheme = o.urlSchemes[i];
        for (char& c : scheme)
            if (c >= 'A' && c <= 'Z')
                c = (char)(c + 32);
        request->schemes.push_back(scheme);
    }

    if (msi && o.maintainer)
        return kitError("--maintainer is for --type deb");
    if (!msi && !checkMaintainer(o.maintainer, request))
        return 0;
    if (!msi && (o.allUsers || o.desktopShortcut || o.upgradeCode || hasSignOptions(o)))
        return kitError("%s is for --type msi", o.allUsers          ? "--all-users"
                                                : o.desktopShortcut ? "--desktop-shortcut"
                                                : o.upgradeCode     ? "--upgrade-code"
                                                                    : "signing");
    request->allUsers = o.allUsers;
    request->desktopShortcut = o.desktopShortcut;
    request->force = o.force;
    if (o.upgradeCode && !checkGuid(o.upgradeCode))
        return 0;
    request->upgradeCode = o.upgradeCode
                               ? upperGuid(o.upgradeCode)
                               : stableGuid("upgrade\n" + request->company + "\n" + request->name);
    if (request->appUserModelId.empty()) {
        char* id = defaultAppUserModelId(request->company.c_str(), request->name.c_str());
        request->appUserModelId = id ? id : request->name;
        free(id);
    } else if (!checkWord("APP_USER_MODEL_ID in the environment file", request->appUserModelId,
                          "-_.", "an AppUserModelID holds letters, digits, '-', '_' and '.'",
                          maxAppUserModelIdLength)) {
        return 0;
    }
    if (request->appUserModelId.size() > maxAppUserModelIdLength)
        return kitError("the AppUserModelID \"%s\" (company and name) is longer than %u "
                        "characters",
                        request->appUserModelId.c_str(), (unsigned)maxAppUserModelIdLength);

    if (o.icon) {
        std::vector<uint8_t> bytes;
        std::vector<Resource> resources;
        std::string why;
        if (!readFileBytes(o.icon, &bytes, 64u * 1024 * 1024))
            return kitError("the icon %s cannot be read", o.icon);
        if (!addIconResources(bytes, 1, &resources, &why))
            return kitError("the icon %s cannot be used: %s", o.icon, why.c_str());
        request->icon = fs::absolute(o.icon).string();
    }
    if (msi && hasSignOptions(o) && !checkSignInputs(o))
        return 0;
    return 1;
}
