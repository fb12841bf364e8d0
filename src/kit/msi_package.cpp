// wixl writes what the WiX source says; what it cannot say is added to its output with
// msibuild: the shortcuts' AppUserModelID (MsiShortcutProperty, which wixl does not know) and
// a summary whose package code and times follow the inputs instead of the clock.
#include "kit/msi_package.h"

#include "kit/kit_files.h"
#include "kit/kit_report.h"
#include "kit/kit_tools.h"
#include "kit/package_checks.h"
#include "kit/package_work.h"
#include "kit/sign.h"
#include "kit/source_date.h"
#include "kit/wix_source.h"
#include "support/hash.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
int writeText(const fs::path& path, const std::string& text) {
    if (!writeFileBytes(path.string(), std::vector<uint8_t>(text.begin(), text.end())))
        return kitError("cannot write %s", path.string().c_str());
    return 1;
}

int run(const std::vector<std::string>& args, const char* what) {
    std::string output;
    int code = runTool(args, &output);
    if (code != 0)
        return kitError("%s failed (exit code %d): %s", what, code, output.c_str());
    return 1;
}

// A digest of every file of the tree, for the package code: another build of the same inputs
// gives the same code, any change a new one.
std::string treeDigest(const std::string& tree) {
    uint64_t hash = fnv1aOffset;
    std::vector<std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(tree, error), end; !error && it != end;
         it.increment(error))
        if (it->is_regular_file(error))
            files.push_back(it->path().lexically_relative(tree).generic_string());
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        hash = fnv1a(hash, file.data(), file.size() + 1);
        std::vector<uint8_t> bytes;
        if (readFileBytes((fs::path(tree) / file).string(), &bytes))
            hash = fnv1a(hash, bytes.data(), bytes.size());
    }
    return std::to_string(hash);
}

// An IDT file: the column names, their types, the table's name and keys, then the rows.
std::string idt(const std::string& header, const std::vector<std::string>& rows) {
    std::string text = header;
    for (const std::string& row : rows)
        text += row + "\r\n";
    return text;
}

std::string msiTime(long long seconds) {
    time_t t = seconds < 0 ? time(nullptr) : (time_t)seconds;
    char text[32];
    strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", gmtime(&t));
    return text;
}

int importTable(const fs::path& msi, const fs::path& work, const std::string& table,
                const std::string& text) {
    fs::path file = work / (table + ".idt");
    return writeText(file, text) &&
           run({"msibuild", msi.string(), "-i", file.string()}, ("msibuild -i " + table).c_str());
}
} // namespace

std::vector<std::string> msiTools(const PackageRequest&) {
    return {"wixl", "msibuild"};
}

std::string buildMsiPackage(const PackageRequest& request, const KitOptions& o,
                            const std::string& workDir) {
    fs::path work(workDir);
    fs::path source = work / "package.wxs";
    fs::path msi = work / "package.msi";
    std::error_code error;
    // The cabinet keeps each file's time: for a reproducible build the files are copied and
    // given SOURCE_DATE_EPOCH; otherwise the tree itself serves.
    long long epoch = sourceDateEpoch();
    if (epoch >= 0) {
        fs::copy(request.tree, work / "tree",
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
        if (!error)
            clampTreeTimes((work / "tree").string(), epoch);
    } else {
        fs::create_directory_symlink(request.tree, work / "tree", error);
    }
    if (!error && !request.icon.empty())
        fs::copy_file(request.icon, work / "icon.ico", error);
    if (error) {
        kitError("cannot prepare the WiX source's files in %s: %s", workDir.c_str(),
                 error.message().c_str());
        return "";
    }
    if (!writeText(source, wixSourceText(request)) ||
        !run({"wixl", "--arch", "x64", "-o", msi.string(), source.string()}, "wixl"))
        return "";

    std::vector<std::string> properties = {std::string("Aumid\t") + wixStartShortcutId +
                                           "\tSystem.AppUserModel.ID\t" + request.appUserModelId};
    if (request.desktopShortcut)
        properties.push_back(std::string("AumidDesktop\t") + wixDesktopShortcutId +
                             "\tSystem.AppUserModel.ID\t" + request.appUserModelId);
    if (!importTable(msi, work, "MsiShortcutProperty",
                     idt("MsiShortcutProperty\tShortcut_\tPropertyKey\tPropVariantValue\r\n"
                         "s72\ts72\ts255\ts255\r\n"
                         "MsiShortcutProperty\tMsiShortcutProperty\r\n",
                         properties)))
        return "";

    std::string when = msiTime(epoch);
    std::string packageCode =
        stableGuid("package\n" + msiProductCode(request) + "\n" + treeDigest(request.tree));
    // Word count 2: compressed files; 8 more: no elevation (a per-user install).
    std::vector<std::string> summary = {"1\t1252",
                                        "2\tInstallation Database",
                                        "3\t" + request.product,
                                        "4\t" + request.company,
                                        "5\tInstaller",
                                        "6\t" + request.description,
                                        "7\tx64;1033",
                                        "9\t" + packageCode,
                                        "12\t" + when,
                                        "13\t" + when,
                                        "14\t500",
                                        std::string("15\t") + (request.allUsers ? "2" : "10"),
                                        "18\tlauncher-kit",
                                        "19\t2"};
    if (!importTable(
            msi, work, "_SummaryInformation",
            idt("PropertyId\tValue\r\ni2\tl255\r\n_SummaryInformation\tPropertyId\r\n", summary)))
        return "";
    if (!hasSignOptions(o))
        return msi.string();
    fs::path signedMsi = work / "package-signed.msi";
    if (!signPackageFile(msi.string(), signedMsi.string(), o))
        return "";
    return signedMsi.string();
}
