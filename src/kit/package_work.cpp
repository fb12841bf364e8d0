#include "kit/package_work.h"

#include "kit/kit_report.h"
#include "platform/platform.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

std::string makeWorkDir() {
    char* temp = platformGetTempDir();
    char* dir = temp ? platformMakePrivateTempDir(temp, "launcher-kit-package-") : nullptr;
    std::string out = dir ? dir : "";
    free(temp);
    free(dir);
    if (out.empty())
        kitError("cannot make a private directory for the package's files");
    return out;
}

void removeWorkDir(const std::string& dir) {
    std::error_code error;
    if (!dir.empty())
        fs::remove_all(dir, error);
}

int placeOutput(const std::string& built, const std::string& out) {
    fs::path target(out);
    fs::path partial = target.parent_path() / ("." + target.filename().string() + ".kit-partial");
    std::error_code error;
    fs::copy_file(built, partial, fs::copy_options::overwrite_existing, error);
    if (!error)
        fs::rename(partial, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        return kitError("cannot write %s: %s", out.c_str(), error.message().c_str());
    }
    return 1;
}
