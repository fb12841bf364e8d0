#include "kit/kit_checks.h"

#include "kit/kit_files.h"
#include "kit/kit_report.h"
#include "platform/bmp_image.h"
#include "platform/png_image.h"
#include "settings/env_file_reader.h"
#include "settings/jar_manifest.h"
#include "support/strings.h"

#include <cstring>
#include <string>
#include <vector>

namespace {
// The attribute's value without the spaces around it; empty when it is absent.
std::string trimmed(const char* value) {
    std::string text = value ? value : "";
    size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return "";
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// The length of the word at the position (up to a blank or the line's end).
int wordLength(const char* line, int position) {
    int n = 0;
    while (line[position + n] && line[position + n] != '\n' && !isBlank(line[position + n]))
        n++;
    return n;
}

int checkEnvLine(const char* path, int number, const std::string& text) {
    // The reader's own field reader, on the line alone: what it takes is what the launcher
    // takes, and a statement cut short cannot borrow its value from the next line here.
    std::string lineText = text + "\n";
    const char* line = lineText.c_str();
    int pos = 0;
    while (isBlank(line[pos]))
        pos++;
    if (line[pos] == '\n' || line[pos] == '#' || (line[pos] == '/' && line[pos + 1] == '/'))
        return 1;
    char keyword[envFieldSize];
    char name[envFieldSize];
    int next = readToken(line, pos, keyword, envFieldSize, tokenWord);
    if (strcmp(keyword, "set") != 0 && strcmp(keyword, "add") != 0)
        return kitError("%s, line %d: \"%s\" is neither \"set\" nor \"add\"", path, number,
                        keyword);
    if (next < 0 || line[next] == '\0')
        return kitError("%s, line %d: \"%s\" needs a name and a value", path, number, keyword);
    int nameLength = wordLength(line, next);
    if (nameLength > envFieldSize - 1)
        return kitError("%s, line %d: the name is longer than %d bytes", path, number,
                        envFieldSize - 1);
    int valueAt = readToken(line, next, name, envFieldSize, tokenWord);
    if (valueAt < 0 || line[valueAt] == '\0')
        return kitError("%s, line %d: \"%s %s\" needs a value", path, number, keyword, name);
    if (strchr(name, '='))
        return kitError("%s, line %d: the name \"%s\" holds '='", path, number, name);
    int valueLength = 0;
    while (line[valueAt + valueLength] && line[valueAt + valueLength] != '\n')
        valueLength++;
    if (valueLength > envFieldSize - 1)
        return kitError("%s, line %d: the value is longer than %d bytes", path, number,
                        envFieldSize - 1);
    return 1;
}
} // namespace

bool isPngSplash(const char* path) {
    size_t length = strlen(path);
    return length >= 4 && strEqualsIgnoreCaseN(path + length - 4, ".png", 4);
}

int checkSplashFile(const char* path, bool windowsTarget) {
    std::vector<uint8_t> bytes;
    if (!readFileBytes(path, &bytes, 256u * 1024 * 1024))
        return kitError("the splash %s cannot be read", path);
    const char* why = nullptr;
    int ok;
    bool png = isPngSplash(path);
    if (png || !windowsTarget) {
        // The launcher decodes it itself: decoded here the same way.
        BmpImage image = {0, 0, nullptr};
        ok = png ? decodePng(bytes.data(), bytes.size(), &image, &why)
                 : decodeBmp(bytes.data(), bytes.size(), &image, &why);
        freeBmpImage(&image);
    } else {
        ok = checkBmpLayout(bytes.data(), bytes.size(), &why);
    }
    if (!ok)
        return kitError("the splash %s is not a %s the launcher can show: %s", path,
                        png ? "PNG" : "BMP", why ? why : "unknown layout");
    return 1;
}

int checkEnvFile(const char* path) {
    std::vector<uint8_t> bytes;
    if (!readFileBytes(path, &bytes))
        return kitError("the environment file %s cannot be read", path);
    // The launcher reads 49,998 bytes (CR LF counted as one) and cuts the rest.
    std::string text;
    for (size_t i = 0; i < bytes.size(); i++) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text += (char)bytes[i];
    }
    if ((int)text.size() > envFileTextSize - 2)
        return kitError("the environment file %s is longer than the %d bytes the launcher reads",
                        path, envFileTextSize - 2);
    if (text.find('\0') != std::string::npos)
        return kitError("the environment file %s holds a NUL byte", path);
    size_t at = 0;
    int number = 1;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        if (!checkEnvLine(path, number, text.substr(at, end - at)))
            return 0;
        at = end + 1;
        number++;
    }
    return 1;
}

int checkApplicationJar(const char* path, bool mainClassGiven) {
    if (!isFile(path))
        return kitError("the jar %s does not exist", path);
    JarManifest manifest{};
    const char* why = nullptr;
    if (!readJarManifest(path, &manifest, &why)) {
        freeJarManifest(&manifest);
        return kitError("the jar %s cannot be used: %s", path, why);
    }
    std::string mainClass = trimmed(jarManifestValue(&manifest, "Main-Class"));
    freeJarManifest(&manifest);
    if (mainClass.empty() && !mainClassGiven)
        kitWarning("the jar %s has no Main-Class in its manifest; the launcher will stop with "
                   "\"Cannot read Main-Class from Manifest\" until it has one (--main-class "
                   "gives one without changing the jar)",
                   path);
    return 1;
}
