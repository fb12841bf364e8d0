#include "jvm/launch_properties.h"

#include "settings/prog_names.h"

#include <cstring>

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

} // namespace

void addLaunchProperties(int argc, char* const* argv, StringList* options) {
    if (!isGiven(options, "sun.java.command")) {
        // As java -jar sets it: the jar, then the arguments main gets, one space apart.
        char* command = nullptr;
        strAppend(&command, getJarFileName());
        for (int i = 1; argv && i < argc; i++) {
            strAppend(&command, " ");
            strAppend(&command, argv[i]);
        }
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
