// What create put into an installation, for the steps that follow and the closing summary.
#pragma once

#include <string>
#include <vector>

struct KitCopy {
    std::string destination; // relative to the installation's root, '/'-separated
    std::string source;
    std::string why; // "--jar", "Class-Path of a.jar", "--files", ...
};

struct KitModule {
    std::string name;
    std::string why; // "jdeps", "default set", "asked for"
};

struct KitLayout {
    std::vector<KitCopy> copies;
    // The jars jdeps analyses (the application jar, its Class-Path jars, the --jars jars), as
    // laid out.
    std::vector<std::string> analysedJars;
    std::vector<KitModule> modules;
    // The application's modules from --module-path, and where each went ("linked", "lib/mods").
    std::vector<KitModule> appModules;
    // Files on the class path that keep -useAppCds off, with what brought them.
    std::vector<KitCopy> archiveBlockers;
};
