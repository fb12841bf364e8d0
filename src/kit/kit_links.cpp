#include "kit/kit_links.h"

#include "kit/kit_files.h"
#include "kit/kit_report.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Deeper than any real tree: a link that leads back up stops here.
const int maxFollowedDepth = 40;

// What a followed link may bring in: files and directories of them, nothing else, and no
// directory inside itself. chain holds the directories above, as the file system names them.
int checkFollowed(const char* option, const fs::path& link, const fs::path& at,
                  std::vector<fs::path>* chain) {
    std::error_code error;
    fs::file_status status = fs::status(at, error);
    if (!fs::exists(status))
        return kitError("%s: the link %s leads to %s, which is not there", option,
                        link.string().c_str(), at.string().c_str());
    if (fs::is_regular_file(status))
        return 1;
    if (!fs::is_directory(status))
        return kitError("%s: the link %s leads to %s, which is neither a file nor a directory",
                        option, link.string().c_str(), at.string().c_str());
    fs::path real = fs::canonical(at, error);
    for (const fs::path& above : *chain)
        if (!error && above == real)
            return kitError("%s: the link %s leads to %s, a directory inside itself (a link "
                            "that leads back up)",
                            option, link.string().c_str(), at.string().c_str());
    if ((int)chain->size() >= maxFollowedDepth)
        return kitError("%s: the link %s leads to a tree deeper than %d levels: %s", option,
                        link.string().c_str(), maxFollowedDepth, at.string().c_str());
    chain->push_back(real);
    for (fs::directory_iterator it(at, error), end; !error && it != end; it.increment(error))
        if (!checkFollowed(option, link, it->path(), chain))
            return 0;
    chain->pop_back();
    if (error)
        return kitError("%s: the link %s leads to %s, which cannot be read: %s", option,
                        link.string().c_str(), at.string().c_str(), error.message().c_str());
    return 1;
}
} // namespace

int checkFollowedLink(const char* option, const fs::path& link) {
    std::vector<fs::path> chain;
    return checkFollowed(option, link, link, &chain);
}

int checkFollowedLinks(const char* option, const std::string& root) {
    std::error_code error;
    fs::path base = fs::canonical(root, error);
    if (error)
        return kitError("%s %s cannot be read: %s", option, root.c_str(), error.message().c_str());
    fs::recursive_directory_iterator it(base, fs::directory_options::none, error), end;
    for (; !error && it != end; it.increment(error)) {
        if (!it->is_symlink(error))
            continue;
        // A link that leads nowhere reads as inside: the walk checks it too.
        fs::path target = fs::weakly_canonical(it->path(), error);
        if (error || !isPathWithin(target, base) || !fs::exists(it->status(error))) {
            error.clear();
            std::string named = std::string(option) + " " + root;
            if (!checkFollowedLink(named.c_str(), it->path()))
                return 0;
        }
    }
    if (error)
        return kitError("%s %s cannot be read: %s", option, root.c_str(), error.message().c_str());
    return 1;
}

int copyFollowingLinks(const fs::path& from, const fs::path& to) {
    std::error_code error;
    if (!fs::is_directory(from, error)) {
        fs::create_directories(to.parent_path(), error);
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    } else {
        fs::create_directories(to, error);
        for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error))
            if (!copyFollowingLinks(it->path(), to / it->path().filename()))
                return 0;
    }
    if (error)
        return kitError("cannot copy %s to %s: %s", from.string().c_str(), to.string().c_str(),
                        error.message().c_str());
    return 1;
}

int checkLinksStayInside(const char* option, const std::string& root) {
    std::error_code error;
    fs::path base = fs::canonical(root, error);
    if (error)
        return kitError("%s %s cannot be read: %s", option, root.c_str(), error.message().c_str());
    fs::recursive_directory_iterator it(base, fs::directory_options::none, error), end;
    for (; !error && it != end; it.increment(error)) {
        if (!it->is_symlink(error))
            continue;
        fs::path link = it->path();
        // The whole chain resolved: a link to a link that leaves leaves too.
        fs::path target = fs::weakly_canonical(link, error);
        if (error)
            return kitError("%s %s: the link %s cannot be resolved: %s", option, root.c_str(),
                            link.string().c_str(), error.message().c_str());
        if (!isPathWithin(target, base))
            return kitError("%s %s: the link %s leaves it (it points to %s)", option, root.c_str(),
                            link.string().c_str(), target.string().c_str());
    }
    if (error)
        return kitError("%s %s cannot be read: %s", option, root.c_str(), error.message().c_str());
    return 1;
}
