// What "package" makes a package of: the installation as read from its tree, with the options
// that the command line adds, each value checked (package_checks.h) before anything is written.
#pragma once

#include <string>
#include <vector>

struct PackageFileType {
    std::string extension; // without the dot, as given
    std::string description;
};

struct PackageRequest {
    std::string type; // "msi" or "deb"
    std::string tree; // the installation's root, absolute
    std::string out;  // the package file to write, absolute
    std::string name; // bin/<Name>
    bool windowsTree;
    std::string version;
    std::string company;
    std::string product;
    std::string description;
    std::string icon;      // an .ico file; empty: the exe's own icon (MSI) or none (deb)
    std::string mainClass; // of lib/<Name>.jar, empty when unknown
    std::vector<PackageFileType> fileTypes;
    std::vector<std::string> schemes;
    std::string upgradeCode; // MSI: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    std::string appUserModelId;
    std::string maintainer; // deb
    bool allUsers;
    bool desktopShortcut;
    bool force;
};
