#include "kit/wix_source.h"

#include "kit/kit_out.h"
#include "kit/package_checks.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

namespace fs = std::filesystem;

const char wixStartShortcutId[] = "StartMenuShortcut";
const char wixDesktopShortcutId[] = "DesktopShortcut";

namespace {
struct WixDirectory {
    std::string relative; // '/'-separated, empty for the installation's root
    std::string id;
    std::vector<std::string> files; // file names
    std::vector<size_t> children;   // indexes
};

std::string xml(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

bool skipped(const std::string& relative) {
    if (relative == kitTreeMarker)
        return true;
    return relative.size() > 8 && relative.compare(relative.size() - 8, 8, ".log.txt") == 0;
}

// Every directory of the tree with its files, sorted so that ids follow the names.
std::vector<WixDirectory> listTree(const std::string& tree) {
    std::vector<std::string> dirs = {""};
    std::vector<std::pair<std::string, std::string>> files; // directory, name
    std::error_code error;
    for (fs::recursive_directory_iterator it(tree, error), end; !error && it != end;
         it.increment(error)) {
        std::string relative = it->path().lexically_relative(tree).generic_string();
        if (skipped(relative))
            continue;
        if (it->is_directory(error))
            dirs.push_back(relative);
        else if (it->is_regular_file(error)) {
            size_t slash = relative.rfind('/');
            files.push_back({slash == std::string::npos ? "" : relative.substr(0, slash),
                             slash == std::string::npos ? relative : relative.substr(slash + 1)});
        }
    }
    std::sort(dirs.begin(), dirs.end());
    std::sort(files.begin(), files.end());
    std::vector<WixDirectory> out;
    std::map<std::string, size_t> index;
    for (const std::string& d : dirs) {
        index[d] = out.size();
        out.push_back({d, d.empty() ? "INSTALLDIR" : "d" + std::to_string(out.size()), {}, {}});
        if (!d.empty()) {
            size_t slash = d.rfind('/');
            out[index[slash == std::string::npos ? "" : d.substr(0, slash)]].children.push_back(
                out.size() - 1);
        }
    }
    for (const auto& f : files)
        out[index[f.first]].files.push_back(f.second);
    return out;
}

struct Writer {
    const PackageRequest& request;
    std::vector<WixDirectory> dirs;
    std::string text;
    std::vector<std::string> components;
    size_t fileCount = 0;

    std::string root() const { return request.allUsers ? "HKLM" : "HKCU"; }
    // Per-user and per-machine components must never share a GUID.
    std::string scope() const { return request.allUsers ? "machine\n" : "user\n"; }
    std::string ownKey() const { return "Software\\" + request.company + "\\" + request.name; }
    std::string binDir() const {
        for (const WixDirectory& d : dirs)
            if (d.relative == "bin")
                return d.id;
        return "INSTALLDIR";
    }

    // A registry value of our own as the component's key path.
    std::string keyPath(const std::string& component, const std::string& indent) const {
        return indent + "<RegistryValue Root=\"" + root() + "\" Key=\"" + xml(ownKey()) +
               "\" Name=\"" + component + "\" Type=\"integer\" Value=\"1\" KeyPath=\"yes\"/>\n";
    }

    std::string value(const std::string& key, const std::string& name, const std::string& v,
                      const std::string& indent) const {
        return indent + "<RegistryValue Root=\"" + root() + "\" Key=\"" + xml(key) + "\"" +
               (name.empty() ? "" : " Name=\"" + xml(name) + "\"") + " Type=\"string\" Value=\"" +
               xml(v) + "\"/>\n";
    }

    std::string classes(const std::string& indent) const {
        std::string exe = "[" + binDir() + "]" + request.name + ".exe";
        std::string open = "\"" + exe + "\" \"%1\"";
        std::string out;
        for (const PackageFileType& type : request.fileTypes) {
            std::string progId = request.appUserModelId + "." + type.extension;
            std::string key = "Software\\Classes\\" + progId;
            out += value("Software\\Classes\\." + type.extension, "", progId, indent);
            out += value(key, "", type.description, indent);
            out += value(key + "\\DefaultIcon", "", exe + ",0", indent);
            out += value(key + "\\shell\\open\\command", "", open, indent);
        }
        for (const std::string& scheme : request.schemes) {
            std::string key = "Software\\Classes\\" + scheme;
            out += value(key, "", "URL:" + scheme + " link", indent);
            out += value(key, "URL Protocol", "", indent);
            out += value(key + "\\DefaultIcon", "", exe + ",0", indent);
            out += value(key + "\\shell\\open\\command", "", open, indent);
        }
        return out;
    }

    void directory(size_t i, const std::string& indent) {
        const WixDirectory& d = dirs[i];
        std::string name =
            d.relative.empty() ? request.name : fs::path(d.relative).filename().string();
        text += indent + "<Directory Id=\"" + d.id + "\" Name=\"" + xml(name) + "\">\n";
        std::string component = "c" + std::to_string(i);
        components.push_back(component);
        text += indent + "  <Component Id=\"" + component + "\" Guid=\"" +
                stableGuid("component\n" + scope() + request.upgradeCode + "\n" + d.relative) +
                "\">\n";
        for (const std::string& file : d.files) {
            std::string source = "tree/" + (d.relative.empty() ? "" : d.relative + "/") + file;
            text += indent + "    <File Id=\"f" + std::to_string(fileCount++) + "\" Name=\"" +
                    xml(file) + "\" Source=\"" + xml(source) + "\" KeyPath=\"no\"/>\n";
        }
        text += indent + "    <RemoveFolder Id=\"r" + std::to_string(i) + "\" On=\"uninstall\"/>\n";
        if (d.relative.empty())
            text += classes(indent + "    ");
        text += keyPath(component, indent + "    ");
        text += indent + "  </Component>\n";
        for (size_t child : d.children)
            directory(child, indent + "  ");
        text += indent + "</Directory>\n";
    }

    void shortcut(const char* folder, const char* id, const std::string& indent) {
        std::string component = std::string("c") + id;
        components.push_back(component);
        text += indent + "<Directory Id=\"" + folder + "\">\n" + indent + "  <Component Id=\"" +
                component + "\" Guid=\"" +
                stableGuid(std::string("shortcut\n") + id + "\n" + scope() + request.upgradeCode) +
                "\">\n" + indent + "    <Shortcut Id=\"" + id + "\" Name=\"" +
                xml(request.product) + "\" Description=\"" + xml(request.description) +
                "\" Target=\"[" + binDir() + "]" + request.name +
                ".exe\" WorkingDirectory=\"INSTALLDIR\"/>\n" + keyPath(component, indent + "    ") +
                indent + "  </Component>\n" + indent + "</Directory>\n";
    }
};
} // namespace

std::string msiProductCode(const PackageRequest& request) {
    return stableGuid(std::string("product\n") + (request.allUsers ? "machine\n" : "user\n") +
                      request.upgradeCode + "\n" + request.version);
}

std::string wixSourceText(const PackageRequest& request) {
    Writer w{request, listTree(request.tree), "", {}, 0};
    std::string icon = request.icon.empty() ? "tree/bin/" + request.name + ".exe" : "icon.ico";
    std::string iconId = request.icon.empty() ? "AppIcon.exe" : "AppIcon.ico";
    w.text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
             "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n"
             "  <Product Id=\"" +
             msiProductCode(request) + "\" Name=\"" + xml(request.product) +
             "\" Language=\"1033\" Version=\"" + request.version + "\" Manufacturer=\"" +
             xml(request.company) + "\" UpgradeCode=\"" + request.upgradeCode +
             "\">\n"
             "    <Package InstallerVersion=\"500\" Compressed=\"yes\" InstallScope=\"" +
             (request.allUsers ? "perMachine" : "perUser") + "\" Description=\"" +
             xml(request.description) + "\" Manufacturer=\"" + xml(request.company) +
             "\"/>\n"
             "    <MajorUpgrade DowngradeErrorMessage=\"A newer version of " +
             xml(request.product) +
             " is installed.\"/>\n"
             "    <Media Id=\"1\" Cabinet=\"app.cab\" EmbedCab=\"yes\"/>\n"
             "    <Icon Id=\"" +
             iconId + "\" SourceFile=\"" + xml(icon) +
             "\"/>\n"
             "    <Property Id=\"ARPPRODUCTICON\" Value=\"" +
             iconId +
             "\"/>\n"
             "    <Directory Id=\"TARGETDIR\" Name=\"SourceDir\">\n";
    if (request.allUsers) {
        w.text += "      <Directory Id=\"ProgramFiles64Folder\">\n";
        w.directory(0, "        ");
        w.text += "      </Directory>\n";
    } else {
        w.text += "      <Directory Id=\"LocalAppDataFolder\">\n"
                  "        <Directory Id=\"UserProgramsDir\" Name=\"Programs\">\n";
        w.directory(0, "          ");
        w.text += "        </Directory>\n      </Directory>\n";
    }
    w.shortcut("ProgramMenuFolder", wixStartShortcutId, "      ");
    if (request.desktopShortcut)
        w.shortcut("DesktopFolder", wixDesktopShortcutId, "      ");
    w.text += "    </Directory>\n    <Feature Id=\"Main\" Level=\"1\">\n";
    for (const std::string& c : w.components)
        w.text += "      <ComponentRef Id=\"" + c + "\"/>\n";
    w.text += "    </Feature>\n  </Product>\n</Wix>\n";
    return w.text;
}
