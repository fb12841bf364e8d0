#include "launcher/splash_source.h"

#include "platform/platform.h"
#include "settings/jar_manifest.h"
#include "settings/main_module.h"
#include "settings/prog_names.h"
#include "support/strings.h"

#include <cstdlib>
#include <cstring>

namespace {
// The name with the scale's suffix before its extension: splash.png -> splash@2x.png.
char* scaledName(const char* name, const char* suffix) {
    const char* slash = strrchr(name, '/');
    const char* backslash = strrchr(name, '\\');
    const char* base = slash > backslash ? slash : backslash;
    const char* dot = strrchr(name, '.');
    size_t stem = dot && (!base || dot > base) ? (size_t)(dot - name) : strlen(name);
    char* scaled = nullptr;
    strSet(&scaled, name);
    if (!scaled)
        return nullptr;
    scaled[stem] = '\0';
    strAppend(&scaled, suffix);
    strAppend(&scaled, name + stem);
    return scaled;
}

// The scaled forms worth trying on this display, best first, then the name itself.
int scaledCandidates(const char* name, double scale, char* out[3]) {
    int count = 0;
    if (scale >= 2)
        out[count++] = scaledName(name, "@2x");
    if (scale >= 1.5)
        out[count++] = scaledName(name, "@1.5x");
    out[count] = nullptr;
    strSet(&out[count], name);
    return count + 1;
}

int fileExists(const char* path) {
    int isDir = 0;
    return path && platformGetFileInfo(path, nullptr, nullptr, &isDir) && !isDir;
}

int endsWithIgnoreCase(const char* text, const char* end) {
    size_t length = strlen(text), endLength = strlen(end);
    return length >= endLength && strEqualsIgnoreCaseN(text + length - endLength, end, endLength);
}

// The display is asked for its scale only when a scaled file is there: asking may mean
// connecting to it, which an installation without such files does not pay for.
double scaleIfScaledFilesExist(const char* name) {
    char* scaled[2] = {scaledName(name, "@2x"), scaledName(name, "@1.5x")};
    int any = fileExists(scaled[0]) || fileExists(scaled[1]);
    strFree(&scaled[0]);
    strFree(&scaled[1]);
    return any ? platformGetDisplayScale() : 1;
}

int chooseFile(SplashSource* source, const char* name) {
    char* candidates[3] = {};
    int count = scaledCandidates(name, scaleIfScaledFilesExist(name), candidates);
    int found = 0;
    for (int i = 0; i < count; i++) {
        if (!found && fileExists(candidates[i])) {
            source->path = candidates[i];
            source->png = endsWithIgnoreCase(candidates[i], ".png");
            candidates[i] = nullptr;
            found = 1;
        }
        strFree(&candidates[i]);
    }
    return found;
}

// The jar's entry: java reads the image from the jar, with its scaled forms there too.
int chooseJarEntry(SplashSource* source) {
    // java -m reads no jar's manifest, and so shows no splash from one.
    if (getMainModule())
        return 0;
    const char* jar = getJarFileName();
    JarManifest manifest{};
    const char* manifestWhy = nullptr;
    if (!jar || !fileExists(jar) || !readJarManifest(jar, &manifest, &manifestWhy)) {
        freeJarManifest(&manifest);
        return 0;
    }
    const char* image = jarManifestValue(&manifest, "SplashScreen-Image");
    int found = 0;
    if (image && *image) {
        char* candidates[3] = {};
        // Scaled entries are rare: the display is asked only when the image is a PNG.
        double scale = endsWithIgnoreCase(image, ".png") ? platformGetDisplayScale() : 1;
        int count = scaledCandidates(image, scale, candidates);
        for (int i = 0; i < count; i++) {
            if (!found && candidates[i]) {
                char* data = nullptr;
                size_t size = 0;
                const char* entryWhy = nullptr;
                // A scaled form is taken when the jar has it; the plain name is the last
                // candidate, read once by the loader.
                if (i == count - 1 ||
                    readJarEntry(jar, candidates[i], 1u << 26, &data, &size, &entryWhy)) {
                    strSet(&source->path, jar);
                    source->entry = candidates[i];
                    source->png = endsWithIgnoreCase(candidates[i], ".png");
                    candidates[i] = nullptr;
                    found = 1;
                }
                free(data);
            }
            strFree(&candidates[i]);
        }
    }
    freeJarManifest(&manifest);
    return found;
}
} // namespace

int chooseSplashSource(SplashSource* source, const char** why) {
    *source = SplashSource{};
    *why = "no splash file name";
    char* bmp = getSplashFileName();
    if (!bmp)
        return 0;
    // lib/<Name>.bmp gives lib/<Name>.png.
    char* png = nullptr;
    strSet(&png, bmp);
    if (png && strlen(png) >= 4)
        strcpy(png + strlen(png) - 4, ".png");
    int found = chooseFile(source, png);
    strFree(&png);
    if (!found && fileExists(bmp)) {
        strSet(&source->path, bmp);
        found = 1;
    }
    if (!found) {
        *why = "no bitmap file";
        found = chooseJarEntry(source);
    }
    return found;
}

int readSplashEntry(const SplashSource* source, size_t maxSize, char** data, size_t* size,
                    const char** why) {
    return readJarEntry(source->path, source->entry, maxSize, data, size, why);
}

void freeSplashSource(SplashSource* source) {
    strFree(&source->path);
    strFree(&source->entry);
}
