#include "kit/msi_package.h"

#include "kit/kit_report.h"

std::vector<std::string> msiTools(const PackageSpec&) {
    return {"wixl"};
}

std::string buildMsiPackage(const PackageSpec&, const KitOptions&, const std::string&) {
    kitError("MSI packages are not built yet");
    return "";
}
