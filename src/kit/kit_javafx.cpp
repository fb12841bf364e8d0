#include "kit/kit_javafx.h"

#include "kit/kit_files.h"
#include "kit/kit_report.h"
#include "kit/kit_tools.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// The native libraries of each JavaFX module, as OpenJFX builds them (libNAME.so, NAME.dll).
struct FxNatives {
    const char* module;
    std::vector<const char*> libraries;
};
const FxNatives fxNatives[] = {
    {"javafx.graphics",
     {"glass", "glassgtk2", "glassgtk3", "prism_common", "prism_es2", "prism_sw", "prism_d3d",
      "javafx_font", "javafx_font_freetype", "javafx_font_pango", "javafx_iio", "decora_sse"}},
    {"javafx.media", {"jfxmedia", "fxplugins", "gstreamer-lite"}},
    {"javafx.web", {"jfxwebkit"}},
};
// Those without which the module cannot work on the target: the rest are optional variants
// (GTK 2, Direct3D, Pango) that a build may lack.
const char* const requiredOnLinux[] = {"glass", "prism_sw", "javafx_font"};
const char* const requiredOnWindows[] = {"glass", "prism_sw", "javafx_font"};

// Debian's JNI directory, where libopenjfx-jni puts them.
const char* const systemJniDirs[] = {"/usr/lib/x86_64-linux-gnu/jni", "/usr/lib/jni"};

std::string fileNameOf(const char* library, bool windows) {
    return windows ? std::string(library) + ".dll" : "lib" + std::string(library) + ".so";
}

// The places a module's natives may lie: beside its jar (an SDK's lib/, or its bin/ on
// Windows), beside the file a link names (/usr/share/java), and the system's JNI directory.
std::vector<fs::path> placesFor(const std::string& jar, bool windows) {
    std::vector<fs::path> places;
    std::error_code error;
    fs::path given = fs::absolute(jar).parent_path();
    fs::path real = fs::canonical(jar, error).parent_path();
    for (const fs::path& dir : {given, real}) {
        places.push_back(dir);
        if (windows)
            places.push_back(dir.parent_path() / "bin");
    }
    if (!windows)
        for (const char* dir : systemJniDirs)
            places.push_back(dir);
    return places;
}

// "11.0.11-internal" from the javafx.properties that an SDK and Debian put beside the jars.
std::string javaFxVersion(const std::string& jar) {
    std::vector<uint8_t> bytes;
    if (!readFileBytes((fs::path(jar).parent_path() / "javafx.properties").string(), &bytes,
                       64 * 1024))
        return "";
    std::string text(bytes.begin(), bytes.end());
    const char key[] = "javafx.version=";
    size_t at = text.find(key);
    if (at == std::string::npos || (at > 0 && text[at - 1] != '\n'))
        return "";
    size_t start = at + sizeof key - 1;
    size_t end = text.find_first_of("\r\n", start);
    return text.substr(start, end == std::string::npos ? end : end - start);
}
} // namespace

int layOutJavaFxNatives(const KitOptions& o, const AppModules& app, bool windows,
                        const fs::path& root, KitLayout* layout) {
    std::string version;
    // JavaFX looks beside the jar it came from first, and from a linked runtime (jrt:) on
    // java.library.path alone, where the launcher puts lib/libs_amd64 before the system's
    // directories (the runtime's own lib comes only after those).
    std::string place = app.linked ? "libs_amd64" : "mods";
    for (const AppModule& m : app.modules) {
        for (const FxNatives& fx : fxNatives) {
            if (m.name != fx.module)
                continue;
            if (version.empty())
                version = javaFxVersion(m.path);
            std::vector<fs::path> places = placesFor(m.path, windows);
            std::string missing;
            for (const char* library : fx.libraries) {
                std::string file = fileNameOf(library, windows);
                fs::path to = root / "lib" / place / file;
                std::error_code error;
                // A library that --libs brought is the user's choice.
                if (fs::exists(to, error))
                    continue;
                fs::path from;
                for (const fs::path& place : places)
                    if (from.empty() && isFile((place / file).string()))
                        from = place / file;
                if (from.empty()) {
                    bool required = false;
                    for (const char* r : windows ? requiredOnWindows : requiredOnLinux)
                        required = required || (fx.module == std::string("javafx.graphics") &&
                                                strcmp(r, library) == 0);
                    if (required || strcmp(fx.module, "javafx.graphics") != 0)
                        missing += (missing.empty() ? "" : ", ") + file;
                    continue;
                }
                fs::create_directories(to.parent_path(), error);
                fs::copy_file(from, to, error);
                if (error)
                    return kitError("cannot copy %s to %s: %s", from.string().c_str(),
                                    to.string().c_str(), error.message().c_str());
                layout->copies.push_back(
                    {"lib/" + place + "/" + file, from.string(), "native library of " + m.name});
            }
            if (!missing.empty()) {
                std::string looked;
                for (const fs::path& place : places)
                    looked += (looked.empty() ? "" : ", ") + place.string();
                kitWarning("the native libraries of %s are not found: %s (looked in %s); "
                           "without them JavaFX stops with \"no suitable pipeline found\" "
                           "(install Debian's libopenjfx-jni, or give them with --libs)",
                           m.name.c_str(), missing.c_str(), looked.c_str());
            }
        }
    }
    int feature = o.runtime ? runtimeFeatureVersion(o.runtime) : 0;
    int fxFeature = atoi(version.c_str());
    // JDK 24 warns of every System.load from a module not granted native access, and will
    // refuse it in a later release; JavaFX before 24 does not ask for it.
    if (feature >= 24 && fxFeature > 0 && fxFeature < 24)
        kitWarning("JavaFX %s is made for older JDKs (Debian's OpenJFX 11 for JDK 11 to 17): on "
                   "the JDK %d runtime it starts, but the JVM warns that javafx.graphics calls "
                   "System::load (a restricted method) and says a future release will refuse "
                   "it; use a JDK 17 runtime, or a JavaFX made for JDK %d",
                   version.c_str(), feature, feature);
    return 1;
}
