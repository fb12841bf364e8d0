// A modular start: the environment file's "set MAIN_MODULE module[/class]" and the
// installation's lib/mods directory, the module path of the application's modules.
#pragma once

extern const char mainModuleVariable[];

// Keeps the environment file's value for this start alone: it never enters the environment,
// so neither the application nor a program it starts inherits it. An empty value means none.
void holdMainModule(const char* value);
// "module" or "module/class" as the file gives it (blanks at the end dropped), or null for a
// class-path start. A MAIN_MODULE in the user's own environment does not count.
const char* getMainModule();
// The module's name alone: the text before '/'. A malloc'd copy, null without a main module.
char* getMainModuleName();
// The installation's lib/mods directory as an absolute path when it is a directory, else null.
// The module's own string, rebuilt at each call.
const char* getModulesDir();
