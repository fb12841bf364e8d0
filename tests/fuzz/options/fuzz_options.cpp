// Option lookup over an argument list and an environment, against a model of the rule: the
// first argument equal to the name (ASCII case ignored) wins, its value is the next argument
// unless that starts with '-' or says true/yes; failing that the variable named by the option
// without its '-', upper-cased, gives the value (true/yes again meaning no value).
//
// The input's lines: arguments up to the first empty line, then NAME=VALUE variables up to the
// next empty line, then option names to look up (besides the launcher's own and every
// argument).
#include "settings/options.h"

#include "settings/prog_args.h"
#include "support/strings.h"

#include "../common/fuzz_support.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Every name is looked up against every argument: a few dozen of each are plenty.
const size_t maxLines = 24;

const char* const launcherOptions[] = {
    "-doLog",
    "-useArchJreRootDir",
    "-makeAbsolutePaths",
    "-makeRelativePaths",
    "-useJreHomeDir",
    "-useJavaVersion",
    "-useMaxMemJvm",
    "-noXmxTest",
    "-reserveExtraJvmMem",
    "-autoXmsRatio",
    "-useAppCds",
    "",
    "-",
};

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i]))
            return false;
    return true;
}

bool meansPresent(const std::string& value) {
    return sameIgnoringCase(value, "true") || sameIgnoringCase(value, "yes");
}

struct Lookup {
    bool found;
    bool hasValue;
    std::string value;
};

Lookup modelFindArg(const std::vector<std::string>& args, const std::string& name) {
    for (size_t i = 0; i < args.size(); i++) {
        if (!sameIgnoringCase(args[i], name))
            continue;
        if (i + 1 < args.size())
            return {true, true, args[i + 1]};
        return {true, false, ""};
    }
    return {false, false, ""};
}

Lookup modelGetOption(const std::vector<std::string>& args, const std::string& name) {
    if (name.empty())
        return {false, false, ""};
    Lookup arg = modelFindArg(args, name);
    if (arg.found) {
        if (arg.hasValue && (arg.value[0] == '-' || meansPresent(arg.value)))
            return {true, false, ""};
        return arg;
    }
    std::string variable = name.substr(1);
    for (char& c : variable)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 32);
    auto found = fuzzEnv().find(variable);
    if (variable.empty() || found == fuzzEnv().end())
        return {false, false, ""};
    if (meansPresent(found->second))
        return {true, false, ""};
    return {true, true, found->second};
}

void check(bool same, const char* call, const std::string& name) {
    if (!same)
        fuzzFail(call, "name: " + name);
}

bool sameValue(const Lookup& model, char* value) {
    bool same = model.hasValue ? value && model.value == value : value == nullptr;
    strFree(&value);
    return same;
}

void checkName(const std::vector<std::string>& args, const std::string& name) {
    Lookup option = modelGetOption(args, name);
    char* value = (char*)"untouched";
    int found = getOption(name.c_str(), &value);
    check(found == (int)option.found, "getOption result", name);
    if (found)
        check(sameValue(option, value), "getOption value", name);
    check(getOption(name.c_str(), nullptr) == (int)option.found, "getOption without value", name);
    check(hasOption(name.c_str()) == (int)option.found, "hasOption", name);
    value = nullptr;
    int valued = getOptionValue(name.c_str(), &value);
    check(valued == (int)option.hasValue, "getOptionValue result", name);
    check(sameValue(option, value), "getOptionValue value", name);

    Lookup arg = modelFindArg(args, name);
    value = (char*)"untouched";
    found = findArg(name.c_str(), &value);
    check(found == (int)arg.found, "findArg result", name);
    if (found)
        check(sameValue(arg, value), "findArg value", name);

    // The name as a log topic.
    Lookup doLog = modelGetOption(args, "-doLog");
    bool logged = doLog.found && (!doLog.hasValue || sameIgnoringCase(doLog.value, name));
    check(isLogEnabled(name.c_str()) == (int)logged, "isLogEnabled", name);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> sections[3];
    int section = 0;
    std::string line;
    for (size_t i = 0; i <= size; i++) {
        if (i < size && data[i] != '\n') {
            line += (char)data[i];
            continue;
        }
        if (line.empty() && section < 2)
            section++;
        else if (sections[section].size() < maxLines)
            sections[section].push_back(line);
        line.clear();
    }
    // Strings of the core stop at a NUL.
    for (auto& list : sections)
        for (std::string& item : list)
            item.resize(strlen(item.c_str()));

    std::vector<std::string>& args = sections[0];
    strListFree(&progArgs.count, &progArgs.items);
    for (const std::string& arg : args)
        strListAdd(&progArgs.count, &progArgs.items, arg.c_str(), (const char*)nullptr);
    for (const std::string& variable : sections[1]) {
        size_t equals = variable.find('=');
        if (equals == std::string::npos)
            unsetenv(variable.c_str());
        else
            setenv(variable.substr(0, equals).c_str(), variable.c_str() + equals + 1, 1);
    }

    for (const char* name : launcherOptions)
        checkName(args, name);
    for (const std::string& name : args)
        checkName(args, name);
    for (const std::string& name : sections[2])
        checkName(args, name);

    strListFree(&progArgs.count, &progArgs.items);
    fuzzEnvReset();
    return 0;
}
