#include "kit/kit_jars_tree.h"

#include "kit/kit_report.h"

#include <algorithm>
#include <cctype>
#include <set>

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
bool endsWith(const std::string& name, const char* suffix) {
    std::string s = suffix;
    if (name.size() < s.size())
        return false;
    for (size_t i = 0; i < s.size(); i++)
        if (tolower((unsigned char)name[name.size() - s.size() + i]) != s[i])
            return false;
    return true;
}

bool staysInLib(const std::string& file) {
    return endsWith(file, ".jar") || endsWith(file, ".so") || endsWith(file, ".dll") ||
           file.find(".so.") != std::string::npos;
}

// Directories that the launcher gives a meaning of their own: class-path directories, jar
// directories, native library directories. Their content stays as it is.
bool isLaunchersDir(const std::string& dir) {
    return endsWith(dir, "_clp") || endsWith(dir, "_jar") || endsWith(dir, "_libs") ||
           endsWith(dir, "libs_amd64");
}
} // namespace

int moveNonJarsToShare(const char* jars, const fs::path& lib, const fs::path& root,
                       KitLayout* layout) {
    fs::path top = fs::absolute(jars).lexically_normal();
    if (top.filename().empty())
        top = top.parent_path();
    std::string shareName = "share/" + top.filename().string();
    fs::path share = root / "share" / top.filename();
    std::error_code error;
    std::vector<fs::path> moving;
    for (fs::recursive_directory_iterator it(lib, error), end; !error && it != end;
         it.increment(error)) {
        fs::file_status status = it->symlink_status(error);
        if (error)
            break;
        std::string name = it->path().filename().string();
        if (fs::is_directory(status)) {
            if (isLaunchersDir(name))
                it.disable_recursion_pending();
            continue;
        }
        if (!staysInLib(name))
            moving.push_back(it->path().lexically_relative(lib));
    }
    if (error)
        return kitError("cannot read %s: %s", lib.string().c_str(), error.message().c_str());
    for (const fs::path& relative : moving) {
        fs::path to = share / relative;
        fs::create_directories(to.parent_path(), error);
        if (!error)
            fs::rename(lib / relative, to, error);
        if (error)
            return kitError("cannot move %s of --jars to %s: %s", relative.string().c_str(),
                            to.string().c_str(), error.message().c_str());
    }
    if (moving.empty())
        return 1;
    // Directories that held nothing but what moved are left out of lib.
    std::set<fs::path> emptied;
    for (const fs::path& relative : moving)
        for (fs::path d = relative.parent_path(); !d.empty(); d = d.parent_path())
            emptied.insert(d);
    std::vector<fs::path> deepestFirst(emptied.begin(), emptied.end());
    std::sort(deepestFirst.begin(), deepestFirst.end(), [](const fs::path& a, const fs::path& b) {
        return a.string().size() > b.string().size();
    });
    for (const fs::path& d : deepestFirst)
        if (fs::is_empty(lib / d, error))
            fs::remove(lib / d, error);
    layout->copies.push_back({shareName + "/", jars, "not jars, of --jars"});
    return 1;
}
