// The package follows what dpkg-deb and lintian expect of a binary package built without a
// source package: root-owned files, 0755 directories and executables, 0644 files, a copyright
// file and a compressed changelog, Installed-Size and the launcher's shared-library
// dependencies from dpkg-shlibdeps.
#include "kit/deb_package.h"

#include "kit/desktop_entry.h"
#include "kit/hicolor_icons.h"
#include "kit/kit_files.h"
#include "kit/kit_out.h"
#include "kit/kit_report.h"
#include "kit/kit_tools.h"
#include "kit/package_work.h"
#include "kit/source_date.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {
int writeText(const fs::path& path, const std::string& text, bool executable = false) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (!writeFileBytes(path.string(), std::vector<uint8_t>(text.begin(), text.end())))
        return kitError("cannot write %s", path.string().c_str());
    fs::permissions(path, executable ? (fs::perms)0755 : (fs::perms)0644, error);
    return 1;
}

// gzip -9n: no name and no time stamp in the header, so that the bytes depend on the text
// alone.
int writeGzip(const fs::path& path, const std::string& text) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return kitError("zlib cannot start");
    std::vector<uint8_t> out(deflateBound(&z, (uLong)text.size()) + 64);
    z.next_in = (Bytef*)text.data();
    z.avail_in = (uInt)text.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (result != Z_STREAM_END)
        return kitError("zlib cannot compress %s", path.string().c_str());
    // The header's OS byte says where it was made; "unknown" on every host.
    out[9] = 255;
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (!writeFileBytes(path.string(), out))
        return kitError("cannot write %s", path.string().c_str());
    fs::permissions(path, (fs::perms)0644, error);
    return 1;
}

// The tree as installed under /opt: its files with the package's modes, without the kit's
// marker and without logs a test run left in bin/.
int copyTree(const PackageRequest& request, const fs::path& to) {
    std::error_code error;
    fs::path from(request.tree);
    fs::create_directories(to, error);
    fs::recursive_directory_iterator it(from, error), end;
    for (; !error && it != end; it.increment(error)) {
        fs::path relative = it->path().lexically_relative(from);
        std::string name = it->path().filename().string();
        if (it.depth() == 0 && name == kitTreeMarker)
            continue;
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ".log.txt") == 0)
            continue;
        fs::path target = to / relative;
        fs::file_status status = it->symlink_status(error);
        if (fs::is_symlink(status)) {
            fs::copy_symlink(it->path(), target, error);
        } else if (fs::is_directory(status)) {
            fs::create_directory(target, error);
            fs::permissions(target, (fs::perms)0755, error);
        } else if (fs::is_regular_file(status)) {
            bool executable = (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
            fs::copy_file(it->path(), target, error);
            if (!error)
                fs::permissions(target, executable ? (fs::perms)0755 : (fs::perms)0644, error);
        }
        if (error)
            return kitError("cannot copy %s into the package: %s", it->path().string().c_str(),
                            error.message().c_str());
    }
    if (error)
        return kitError("cannot read %s: %s", request.tree.c_str(), error.message().c_str());
    return 1;
}

bool isElf(const fs::path& path) {
    FILE* file = fopen(path.string().c_str(), "rb");
    unsigned char magic[4] = {0, 0, 0, 0};
    size_t n = file ? fread(magic, 1, 4, file) : 0;
    if (file)
        fclose(file);
    return n == 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// The installation's native files (the launcher, a runtime's libraries) lose their debug
// symbols as Debian's own packages do (dh_strip), which lintian asks for and which makes a
// private runtime a fraction of its size.
int stripNativeFiles(const fs::path& opt) {
    std::vector<std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(opt, error), end; !error && it != end;
         it.increment(error))
        if (it->is_regular_file(error) && !it->is_symlink(error) && isElf(it->path()))
            files.push_back(it->path().string());
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        std::string output;
        int code = runTool({"strip", "--strip-unneeded", "--remove-section=.comment",
                            "--remove-section=.note", file},
                           &output);
        if (code != 0)
            return kitError("strip failed on %s: %s", file.c_str(), output.c_str());
    }
    return 1;
}

// Refreshes what the desktop reads from the files the package adds or takes away. DPKG_ROOT
// is set when dpkg installs into another root without a chroot.
std::string refreshScript(const PackageRequest& request) {
    std::string text = "#!/bin/sh\nset -e\n";
    text += "if command -v update-desktop-database >/dev/null 2>&1; then\n"
            "    update-desktop-database -q \"$DPKG_ROOT/usr/share/applications\" || true\n"
            "fi\n";
    if (!request.fileTypes.empty())
        text += "if command -v update-mime-database >/dev/null 2>&1; then\n"
                "    update-mime-database \"$DPKG_ROOT/usr/share/mime\" || true\n"
                "fi\n";
    return text;
}

// The launcher's shared libraries as Debian package dependencies.
int launcherDepends(const fs::path& work, const std::string& launcher, std::string* depends) {
    if (!writeText(work / "debian" / "control",
                   "Source: launcher-kit-package\n\nPackage: launcher-kit-package\n"
                   "Architecture: any\n"))
        return 0;
    std::string output;
    // dpkg-shlibdeps reads debian/control from its working directory.
    int code = runTool({"env", "--chdir=" + work.string(), "dpkg-shlibdeps", "-O", "-e" + launcher},
                       &output);
    size_t at = output.find("shlibs:Depends=");
    if (code != 0 || at == std::string::npos)
        return kitError("dpkg-shlibdeps failed on %s: %s", launcher.c_str(), output.c_str());
    std::string line = output.substr(at + 15);
    *depends = line.substr(0, line.find('\n'));
    return 1;
}

// The control file's one-line description, which must say more than the package's name.
std::string synopsis(const PackageRequest& request) {
    std::string pkg = linuxPackageName(request);
    std::string text = request.description;
    std::string start = text.substr(0, pkg.size());
    for (char& c : start)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c + 32);
    if (start == pkg)
        return "Java desktop application " + text;
    return text;
}

uintmax_t installedKiB(const fs::path& root) {
    uintmax_t total = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename() == "DEBIAN" && it.depth() == 0) {
            it.disable_recursion_pending();
            continue;
        }
        total += it->is_regular_file(error) && !it->is_symlink(error)
                     ? (it->file_size(error) + 1023) / 1024
                     : 1;
    }
    return total;
}

} // namespace

std::vector<std::string> debTools(const PackageRequest& request) {
    std::vector<std::string> tools = {"dpkg-deb", "dpkg-shlibdeps", "strip"};
    if (!request.icon.empty())
        tools.push_back("icotool");
    return tools;
}

std::string buildDebPackage(const PackageRequest& request, const std::string& workDir) {
    fs::path work(workDir);
    fs::path root = work / "root";
    std::string pkg = linuxPackageName(request);
    fs::path share = root / "usr" / "share";
    std::error_code error;
    if (!copyTree(request, root / "opt" / pkg) || !stripNativeFiles(root / "opt" / pkg))
        return "";
    std::string launcher = "/opt/" + pkg + "/bin/" + request.name;
    fs::create_directories(root / "usr" / "bin", error);
    fs::create_symlink(launcher, root / "usr" / "bin" / pkg, error);
    if (error) {
        kitError("cannot make the link /usr/bin/%s: %s", pkg.c_str(), error.message().c_str());
        return "";
    }

    std::vector<HicolorIcon> icons;
    if (!request.icon.empty() &&
        !extractHicolorIcons(request.icon, (work / "icons").string(), &icons))
        return "";
    for (const HicolorIcon& icon : icons) {
        std::string size = std::to_string(icon.size);
        fs::path target =
            share / "icons" / "hicolor" / (size + "x" + size) / "apps" / (pkg + ".png");
        fs::create_directories(target.parent_path(), error);
        fs::copy_file(icon.path, target, error);
        fs::permissions(target, (fs::perms)0644, error);
    }
    if (!writeText(share / "applications" / (pkg + ".desktop"),
                   desktopEntryText(request, launcher, !icons.empty())))
        return "";
    std::string mime = mimeInfoText(request);
    if (!mime.empty() && !writeText(share / "mime" / "packages" / (pkg + ".xml"), mime))
        return "";
    fs::path doc = share / "doc" / pkg;
    if (!writeText(doc / "copyright",
                   "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
                   "Upstream-Name: " +
                       request.product + "\n\nFiles: *\nCopyright: " + request.company +
                       "\nLicense: custom\n Copyright (c) " + request.company + ". The terms of " +
                       request.company + " apply.\n") ||
        !writeGzip(doc / "changelog.gz", pkg + " (" + request.version +
                                             ") unstable; urgency=medium\n\n"
                                             "  * Packaged by launcher-kit.\n\n -- " +
                                             request.maintainer +
                                             "  Thu, 01 Jan 1970 00:00:00 +0000\n"))
        return "";
    // The package installs under /opt, where its files belong by the rules of this format.
    if (!writeText(share / "lintian" / "overrides" / pkg, pkg + ": dir-or-file-in-opt\n"))
        return "";

    std::string depends;
    if (!launcherDepends(work, "root" + launcher, &depends))
        return "";
    if (!isDirectory((root / "opt" / pkg / "lib" / "java").string()))
        depends += (depends.empty() ? "" : ", ") + std::string("default-jre | java-runtime");
    fs::path control = root / "DEBIAN";
    std::string controlText =
        "Package: " + pkg + "\nVersion: " + request.version +
        "\nArchitecture: amd64\nMaintainer: " + request.maintainer +
        "\nInstalled-Size: " + std::to_string(installedKiB(root)) + "\nDepends: " + depends +
        "\nSection: misc\nPriority: optional\nDescription: " + synopsis(request) + "\n " +
        request.product + ", a Java desktop application behind its own launcher.\n";
    if (!writeText(control / "control", controlText) ||
        !writeText(control / "postinst", refreshScript(request), true) ||
        !writeText(control / "postrm", refreshScript(request), true))
        return "";
    fs::permissions(control, (fs::perms)0755, error);
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error))
        if (it->is_directory(error) && !it->is_symlink(error))
            fs::permissions(it->path(), (fs::perms)0755, error);
    fs::permissions(root, (fs::perms)0755, error);
    clampTreeTimes(root.string(), sourceDateEpoch());

    std::string out = (work / (pkg + ".deb")).string();
    std::string output;
    int code = runTool({"dpkg-deb", "--root-owner-group", "--build", root.string(), out}, &output);
    if (code != 0) {
        kitError("dpkg-deb failed: %s", output.c_str());
        return "";
    }
    return out;
}
