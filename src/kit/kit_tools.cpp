#include "kit/kit_tools.h"

#include "kit/kit_files.h"
#include "platform/platform.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

std::string jdkTool(const char* home, const char* target, const char* name) {
    if (strcmp(target, platformTargetName) != 0)
        return name;
    return std::string(home) + "/bin/" + name + (strcmp(target, "windows") == 0 ? ".exe" : "");
}

int runTool(const std::vector<std::string>& args, std::string* output, const char* input) {
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    char* text = nullptr;
    int code = platformRunProcessWithInput(argv.data(), input, &text);
    *output = text ? text : "";
    free(text);
    return code;
}

std::string runtimeReleaseValue(const char* home, const char* key) {
    std::vector<uint8_t> bytes;
    if (!readFileBytes(std::string(home) + "/release", &bytes, 1024 * 1024))
        return "";
    std::string release(bytes.begin(), bytes.end());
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

int runtimeFeatureVersion(const char* home) {
    std::string version = runtimeReleaseValue(home, "JAVA_VERSION");
    int feature = atoi(version.c_str());
    if (feature == 1 && version.compare(0, 2, "1.") == 0)
        feature = atoi(version.c_str() + 2);
    return feature;
}
