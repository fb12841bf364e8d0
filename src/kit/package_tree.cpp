#include "kit/package_tree.h"

#include "kit/kit_files.h"
#include "kit/kit_out.h"
#include "kit/kit_report.h"
#include "kit/version_info_reader.h"
#include "settings/jar_manifest.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
std::string trimmed(const std::string& text) {
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return "";
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// The launchers in bin/ that have their application jar in lib/: bin/<Name>[.exe] with
// lib/<Name>.jar.
std::vector<std::string> launcherNames(const fs::path& root) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(root / "bin", error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        std::string file = it->path().filename().string();
        std::string stem = file;
        if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".exe") == 0)
            stem.resize(stem.size() - 4);
        if (stem.find('.') == std::string::npos &&
            isFile((root / "lib" / (stem + ".jar")).string()))
            names.push_back(file);
    }
    std::sort(names.begin(), names.end());
    return names;
}
// The value of "set APP_USER_MODEL_ID <id>" in the environment file (the last such line, as
// the launcher's reading leaves it); empty when none.
std::string envFileAppUserModelId(const fs::path& envFile) {
    std::vector<uint8_t> bytes;
    if (!readFileBytes(envFile.string(), &bytes))
        return "";
    std::string text(bytes.begin(), bytes.end()), id;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = trimmed(text.substr(at, end - at));
        if (!line.empty() && line.back() == '\r')
            line = trimmed(line.substr(0, line.size() - 1));
        const std::string key = "APP_USER_MODEL_ID";
        if (line.compare(0, 4, "set ") == 0) {
            std::string rest = trimmed(line.substr(4));
            if (rest.compare(0, key.size(), key) == 0 && rest.size() > key.size() &&
                (rest[key.size()] == ' ' || rest[key.size()] == '\t'))
                id = trimmed(rest.substr(key.size()));
        }
        at = end + 1;
    }
    return id;
}
} // namespace

int readPackageTree(const char* installation, PackageRequest* request) {
    fs::path root = fs::absolute(installation).lexically_normal();
    if (!root.has_filename())
        root = root.parent_path();
    if (!isDirectory(root.string()))
        return kitError("the installation %s is not a directory", installation);
    if (!isFile((root / kitTreeMarker).string()))
        return kitError("%s was not made by launcher-kit create: it has no %s", installation,
                        kitTreeMarker);
    std::vector<std::string> names = launcherNames(root);
    if (names.size() != 1)
        return kitError("%s was not made by launcher-kit create: it needs one launcher "
                        "bin/<Name> with its jar lib/<Name>.jar, and has %u",
                        installation, (unsigned)names.size());
    request->tree = root.string();
    std::string exe = names[0];
    request->windowsTree = exe.size() > 4 && exe.compare(exe.size() - 4, 4, ".exe") == 0;
    request->name = request->windowsTree ? exe.substr(0, exe.size() - 4) : exe;
    if (!isFile((root / "lib" / "jarhelper.jar").string()))
        return kitError("%s was not made by launcher-kit create: lib/jarhelper.jar is missing",
                        installation);

    JarManifest manifest{};
    const char* why = nullptr;
    std::string jar = (root / "lib" / (request->name + ".jar")).string();
    if (readJarManifest(jar.c_str(), &manifest, &why)) {
        const char* mainClass = jarManifestValue(&manifest, "Main-Class");
        request->mainClass = trimmed(mainClass ? mainClass : "");
    }
    freeJarManifest(&manifest);

    request->appUserModelId = envFileAppUserModelId(root / "config" / (request->name + ".env"));
    if (request->windowsTree) {
        std::map<std::string, std::string> strings =
            exeVersionStrings((root / "bin" / exe).string());
        request->version = strings["ProductVersion"];
        request->company = strings["CompanyName"];
        request->product = strings["ProductName"];
        request->description = strings["FileDescription"];
    }
    return 1;
}
