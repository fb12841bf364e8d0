// A runtime's OS and architecture come from its release file (OS_NAME, OS_ARCH); without one,
// from where its JVM library lies. jlink of the runtime itself runs when it is for this
// machine's OS; otherwise the one on PATH, with the runtime's jmods as module path.
#include "kit/runtime_image.h"

#include "kit/kit_files.h"
#include "kit/kit_report.h"
#include "kit/kit_tools.h"
#include "platform/platform.h"
#include "support/strings.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
bool isX64(const std::string& arch) {
    return arch == "amd64" || arch == "x86_64" || arch == "x64";
}

const char* osOf(const char* target) {
    return strcmp(target, "windows") == 0 ? "Windows" : "Linux";
}

// A runtime with a base class-data archive of its own starts as fast as the JDK it came from
// (without one every start loads and verifies the core classes anew) and lets -useAppCds build
// on it. jlink makes one only for its own platform, and only from JDK 16 on.
bool jlinkCanArchive(const std::string& jlink) {
    std::string plugins;
    return runTool({jlink, "--list-plugins"}, &plugins) == 0 &&
           plugins.find("--generate-cds-archive") != std::string::npos;
}
} // namespace

int checkRuntimeHome(const char* home, const char* target) {
    if (!isDirectory(home))
        return kitError("the runtime %s is not a directory", home);
    std::string os = runtimeReleaseValue(home, "OS_NAME");
    std::string arch = runtimeReleaseValue(home, "OS_ARCH");
    if (os.empty()) {
        if (isFile(std::string(home) + "/bin/server/jvm.dll"))
            os = "Windows";
        else if (isFile(std::string(home) + "/lib/server/libjvm.so"))
            os = "Linux";
        else
            return kitError("%s is not a Java runtime (no release file, no JVM library)", home);
    }
    bool osMatches = strEqualsIgnoreCase(os.c_str(), osOf(target));
    if (!osMatches || (!arch.empty() && !isX64(arch)))
        return kitError("the runtime %s is for %s %s, but the %s launcher needs a %s x64 runtime",
                        home, os.c_str(), arch.empty() ? "(architecture unknown)" : arch.c_str(),
                        target, osOf(target));
    if (isDirectory(std::string(home) + "/jmods"))
        return 1;
    // JDK 24 and later can be built to link from their own run-time image, without jmods.
    std::string help;
    bool ownSystem = strcmp(target, platformTargetName) == 0;
    std::string jlink = jdkTool(home, target, "jlink");
    if (ownSystem && isFile(jlink) && runTool({jlink, "--help"}, &help) == 0 &&
        help.find("Linking from run-time image enabled") != std::string::npos)
        return 1;
    if (!ownSystem)
        return kitError("the runtime %s has no jmods directory, which jlink needs to link a "
                        "runtime for another system: use a JDK for %s that has jmods",
                        home, osOf(target));
    if (!isFile(jlink))
        return kitError("the runtime %s has no bin/jlink: --runtime needs a JDK, not a JRE", home);
    return kitError("the runtime %s has no jmods directory and its jlink cannot link from its "
                    "run-time image: use a JDK that has jmods, or a JDK 24 or later built with "
                    "linking from the run-time image",
                    home);
}

int buildRuntimeImage(const char* home, const char* target, const std::string& moduleList,
                      const std::string& appModulePath, const std::string& output) {
    std::vector<std::string> args = {jdkTool(home, target, "jlink"),
                                     "--add-modules",
                                     moduleList,
                                     "--output",
                                     output,
                                     "--strip-debug",
                                     "--no-header-files",
                                     "--no-man-pages"};
    // The runtime's own modules first: the JDK's jlink adds its jmods after a module path that
    // lacks java.base, and another system's jmods must be named.
    std::string modulePath;
    if (strcmp(target, platformTargetName) != 0)
        modulePath = std::string(home) + "/jmods";
    if (!appModulePath.empty())
        modulePath +=
            (modulePath.empty() ? "" : std::string(1, platformListSeparator)) + appModulePath;
    if (!modulePath.empty()) {
        args.push_back("--module-path");
        args.push_back(modulePath);
    }
    if (strcmp(target, platformTargetName) == 0 && jlinkCanArchive(args[0]))
        args.push_back("--generate-cds-archive");
    std::string text;
    int code = runTool(args, &text);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (code != 0)
        return kitError("jlink failed (exit code %d): %s", code, text.c_str());
    return 1;
}
