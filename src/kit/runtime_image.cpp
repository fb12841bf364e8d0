// A runtime's OS and architecture come from its release file (OS_NAME, OS_ARCH); without one,
// from where its JVM library lies. jlink and jdeps of the runtime itself run when it is for
// this machine's OS; otherwise those on PATH, with the runtime's jmods as module path.
#include "kit/runtime_image.h"

#include "kit/kit_files.h"
#include "kit/kit_report.h"
#include "platform/platform.h"
#include "support/strings.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
std::string releaseValue(const std::string& release, const char* key) {
    std::string prefix = std::string(key) + "=";
    size_t at = 0;
    while (at < release.size()) {
        size_t end = release.find('\n', at);
        if (end == std::string::npos)
            end = release.size();
        std::string line = release.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, prefix.size(), prefix) == 0) {
            std::string value = line.substr(prefix.size());
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return value;
        }
        at = end + 1;
    }
    return "";
}

bool isX64(const std::string& arch) {
    return arch == "amd64" || arch == "x86_64" || arch == "x64";
}

const char* osOf(const char* target) {
    return strcmp(target, "windows") == 0 ? "Windows" : "Linux";
}

std::string jdkTool(const char* home, const char* target, const char* name) {
    if (strcmp(target, platformTargetName) != 0)
        return name;
    return std::string(home) + "/bin/" + name + (strcmp(target, "windows") == 0 ? ".exe" : "");
}

int run(const std::vector<std::string>& args, std::string* output) {
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    char* text = nullptr;
    int code = platformRunProcess(argv.data(), &text);
    *output = text ? text : "";
    free(text);
    return code;
}

// A runtime with a base class-data archive of its own starts as fast as the JDK it came from
// (without one every start loads and verifies the core classes anew) and lets -useAppCds build
// on it. jlink makes one only for its own platform, and only from JDK 16 on.
bool jlinkCanArchive(const std::string& jlink) {
    std::string plugins;
    return run({jlink, "--list-plugins"}, &plugins) == 0 &&
           plugins.find("--generate-cds-archive") != std::string::npos;
}
} // namespace

int checkRuntimeHome(const char* home, const char* target) {
    if (!isDirectory(home))
        return kitError("the runtime %s is not a directory", home);
    std::vector<uint8_t> bytes;
    std::string os;
    std::string arch;
    if (readFileBytes(std::string(home) + "/release", &bytes, 1024 * 1024)) {
        std::string release(bytes.begin(), bytes.end());
        os = releaseValue(release, "OS_NAME");
        arch = releaseValue(release, "OS_ARCH");
    }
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
    if (!isDirectory(std::string(home) + "/jmods"))
        return kitError("the runtime %s has no jmods directory: jlink needs a JDK", home);
    return 1;
}

int buildRuntimeImage(const char* home, const char* target, const char* modules,
                      const std::string& jarList, const std::string& output) {
    std::string moduleList = modules;
    std::string text;
    if (moduleList == "auto") {
        std::vector<std::string> args = {jdkTool(home, target, "jdeps"), "--print-module-deps",
                                         "--ignore-missing-deps"};
        // The jars, separated by newlines in jarList.
        size_t at = 0;
        while (at < jarList.size()) {
            size_t end = jarList.find('\n', at);
            if (end == std::string::npos)
                end = jarList.size();
            if (end > at)
                args.push_back(jarList.substr(at, end - at));
            at = end + 1;
        }
        kitNote("asking jdeps for the modules the jars need");
        int code = run(args, &text);
        if (code != 0)
            return kitError("jdeps failed (exit code %d): %s", code, text.c_str());
        // The answer is the last non-empty line.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        size_t start = text.find_last_of('\n');
        moduleList = start == std::string::npos ? text : text.substr(start + 1);
        if (moduleList.empty())
            moduleList = "java.base";
    }
    std::vector<std::string> args = {jdkTool(home, target, "jlink"),
                                     "--add-modules",
                                     moduleList,
                                     "--output",
                                     output,
                                     "--strip-debug",
                                     "--no-header-files",
                                     "--no-man-pages"};
    if (strcmp(target, platformTargetName) != 0) {
        args.push_back("--module-path");
        args.push_back(std::string(home) + "/jmods");
    } else if (jlinkCanArchive(args[0])) {
        args.push_back("--generate-cds-archive");
    }
    kitNote("building the runtime with jlink: %s", moduleList.c_str());
    int code = run(args, &text);
    if (code != 0)
        return kitError("jlink failed (exit code %d): %s", code, text.c_str());
    return 1;
}
