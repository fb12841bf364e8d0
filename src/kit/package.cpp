#include "kit/package.h"

#include "kit/deb_package.h"
#include "kit/kit_report.h"
#include "kit/kit_tools.h"
#include "kit/msi_package.h"
#include "kit/package_checks.h"
#include "kit/package_work.h"

#include <filesystem>
#include <string>

namespace {
// Every tool is asked for its version before anything is written: a missing one is named.
int checkTools(const std::vector<std::string>& tools, const std::string& type) {
    for (const std::string& tool : tools) {
        std::string ignored;
        if (runTool({tool, "--version"}, &ignored) < 0)
            return kitError("%s is not on PATH; %s needs it (Debian: %s)", tool.c_str(),
                            type.c_str(),
                            tool == "wixl"             ? "apt-get install wixl"
                            : tool == "msibuild"       ? "apt-get install msitools"
                            : tool == "icotool"        ? "apt-get install icoutils"
                            : tool == "dpkg-shlibdeps" ? "apt-get install dpkg-dev"
                            : tool == "strip"          ? "apt-get install binutils"
                                                       : "apt-get install dpkg");
    }
    return 1;
}
} // namespace

int packageInstallation(const KitOptions& o) {
    PackageRequest request{};
    if (!resolvePackageRequest(o, &request))
        return 0;
    bool msi = request.type == "msi";
    if (!checkTools(msi ? msiTools(request) : debTools(request), msi ? "an MSI" : "a .deb"))
        return 0;
    std::string work = makeWorkDir();
    if (work.empty())
        return 0;
    kitStepStart("building %s", request.out.c_str());
    std::string built = msi ? buildMsiPackage(request, o, work) : buildDebPackage(request, work);
    int ok = !built.empty() && placeOutput(built, request.out);
    removeWorkDir(work);
    if (!ok)
        return 0;
    kitStepEnd();
    std::error_code error;
    kitNote("packaged %s (%s bytes)", request.out.c_str(),
            std::to_string(std::filesystem::file_size(request.out, error)).c_str());
    return 1;
}
