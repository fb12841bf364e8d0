#include "kit/deb_package.h"

#include "kit/kit_report.h"

std::vector<std::string> debTools(const PackageSpec& spec) {
    std::vector<std::string> tools = {"dpkg-deb"};
    if (!spec.icon.empty())
        tools.push_back("icotool");
    return tools;
}

std::string buildDebPackage(const PackageSpec&, const std::string&) {
    kitError(".deb packages are not built yet");
    return "";
}
