// The release file reader, in memory, against a model: lines split at LF; a line's key is the
// text before its first '=', blanks around it dropped; the last JAVA_VERSION, IMPLEMENTOR and
// OS_ARCH lines count, each value with blanks (and CR) around it and one pair of matching
// quotes dropped, cut to its room. The input is read only within its length: no terminating
// null. The version range parser runs on the same bytes and must keep its forms.
#include "jvm/java_version_range.h"
#include "jvm/runtime_release_text.h"

#include "../common/fuzz_support.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string trim(std::string s) {
    while (!s.empty() && blank(s.front()))
        s.erase(0, 1);
    while (!s.empty() && blank(s.back()))
        s.pop_back();
    return s;
}

std::string modelValue(std::string v, size_t room) {
    v = trim(v);
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
        v = v.substr(1, v.size() - 2);
    if (v.size() >= room)
        v.resize(room - 1);
    // Shown as a C string: a NUL ends it.
    return std::string(v.c_str());
}

void check(const char* what, const std::string& got, const std::string& expected) {
    if (got != expected)
        fuzzFail(what, "got \"" + got + "\", expected \"" + expected + "\"");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact copy on the heap: ASan catches a read past its end.
    char* bytes = (char*)malloc(size ? size : 1);
    memcpy(bytes, data, size);
    RuntimeRelease release;
    const char* why = nullptr;
    int ok = parseRuntimeRelease(bytes, size, &release, &why);

    std::string text((const char*)data, size);
    std::string version, implementor, arch;
    bool sawVersion = false;
    size_t start = 0;
    while (start <= text.size() && size > 0) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        size_t equals = line.find('=');
        if (equals != std::string::npos) {
            std::string key = trim(line.substr(0, equals));
            std::string value = line.substr(equals + 1);
            if (key == "JAVA_VERSION") {
                version = modelValue(value, sizeof release.versionText);
                sawVersion = true;
            } else if (key == "IMPLEMENTOR") {
                implementor = modelValue(value, sizeof release.implementor);
            } else if (key == "OS_ARCH") {
                arch = modelValue(value, sizeof release.osArch);
            }
        }
        if (end == text.size())
            break;
        start = end + 1;
    }
    check("versionText", release.versionText, version);
    check("implementor", release.implementor, implementor);
    check("osArch", release.osArch, arch);
    bool leadsWithNumber = !version.empty() && version[0] >= '0' && version[0] <= '9';
    if (ok && (!sawVersion || !leadsWithNumber || release.version[0] <= 0))
        fuzzFail("accepted a release without a usable JAVA_VERSION", version);
    if (!ok && (!why || !*why))
        fuzzFail("refused without a reason");
    if (!ok && leadsWithNumber && strtol(version.c_str(), nullptr, 10) > 1)
        fuzzFail("refused a version that starts with a feature release", version);

    std::string range(text.c_str());
    JavaVersionRange parsed{0, 0};
    if (parseJavaVersionRange(range.c_str(), &parsed) &&
        (parsed.low <= 0 || (parsed.high != 0 && parsed.high < parsed.low)))
        fuzzFail("range out of order", range);
    free(bytes);
    return 0;
}
