#include "kit/kit_links.h"

#include "kit/kit_files.h"
#include "kit/kit_report.h"

#include <filesystem>

namespace fs = std::filesystem;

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
