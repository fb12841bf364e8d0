#include "jvm/launch_properties.h"

#include "settings/main_module.h"
#include "settings/options.h"
#include "settings/prog_names.h"

#include <cstring>
#include <string>
#include <vector>

namespace {
// Whether an option sets the property: "-Dname=..." or "-Dname" (and the "/D" form).
int setsProperty(const char* option, const char* name) {
    if (!option || (option[0] != '-' && option[0] != '/') || option[1] != 'D')
        return 0;
    size_t length = strlen(name);
    return strncmp(option + 2, name, length) == 0 &&
           (option[2 + length] == '=' || option[2 + length] == '\0');
}

int isGiven(const StringList* options, const char* name) {
    for (int i = 0; i < options->count; i++)
        if (setsProperty(options->items[i], name))
            return 1;
    return 0;
}

// "/opt/App/bin/../lib/App.jar" as "/opt/App/lib/App.jar", with the path's own separators:
// jps -l names the application by this property. The launcher's directory is a real one, so
// taking "bin/.." away names the same file.
std::string withoutParentSteps(const char* path) {
    std::string result;
    std::string part;
    // Where each name kept so far starts, and whether it is a ".." that stays.
    std::vector<std::pair<size_t, bool>> names;
    for (const char* p = path;; p++) {
        if (*p && *p != '/' && *p != '\\') {
            part += *p;
            continue;
        }
        // A drive ("C:") stays.
        bool canDrop = !names.empty() && !names.back().second && result[result.size() - 2] != ':';
        if (part == ".." && canDrop) {
            result.erase(names.back().first);
            names.pop_back();
        } else if (part != "." || names.empty()) {
            if (!part.empty())
                names.push_back({result.size(), part == ".."});
            result += part;
            if (*p)
                result += *p;
        }
        part.clear();
        if (!*p)
            break;
    }
    return result;
}
} // namespace

void addLaunchProperties(int argc, char* const* argv, StringList* options) {
    if (!isGiven(options, "sun.java.command")) {
        // As java -jar sets it: the jar, then the arguments main gets, one space apart; as
        // java -m sets it: the module[/class] as given, then the arguments.
        char* command = nullptr;
        const char* jar = getJarFileName();
        if (const char* mainModule = getMainModule())
            strAppend(&command, mainModule);
        else
            strAppend(&command, jar ? withoutParentSteps(jar).c_str() : nullptr);
        StringList arguments{};
        selectMainArguments(argc, argv, &arguments);
        for (int i = 0; i < arguments.count; i++) {
            strAppend(&command, " ");
            strAppend(&command, arguments.items[i]);
        }
        strListFree(&arguments.count, &arguments.items);
        if (command)
            strListAddJoined(options, "-D", "sun.java.command", "=", command);
        strFree(&command);
    }
    if (!isGiven(options, "jpackage.app-path")) {
        char* program = nullptr;
        if (getModuleFileName(&program))
            strListAddJoined(options, "-D", "jpackage.app-path", "=", program);
        strFree(&program);
    }
}
