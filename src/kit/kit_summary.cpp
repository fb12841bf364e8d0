#include "kit/kit_summary.h"

#include "kit/kit_report.h"

#include <cstdint>
#include <string>

namespace fs = std::filesystem;

namespace {
uint64_t treeSize(const fs::path& top) {
    uint64_t size = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(top, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code ignored;
        if (it->is_regular_file(ignored) && !it->is_symlink(ignored))
            size += it->file_size(ignored);
    }
    return size;
}

std::string megabytes(uint64_t size) {
    char text[32];
    snprintf(text, sizeof text, "%.1f MB", size / 1048576.0);
    return text;
}
} // namespace

void printSummary(const KitOptions& o, const fs::path& out, const KitLayout& layout) {
    kitNote("  installation: %s", megabytes(treeSize(out)).c_str());
    if (o.runtime) {
        std::string modules;
        for (const KitModule& m : layout.modules)
            modules += (modules.empty() ? "" : ", ") + m.name + " (" + m.why + ")";
        kitNote("  runtime: lib/java, %s, %u modules: %s",
                megabytes(treeSize(out / "lib" / "java")).c_str(), (unsigned)layout.modules.size(),
                modules.c_str());
    } else {
        kitNote("  runtime: none in the installation (--runtime makes one)");
    }
    if (!layout.appModules.empty()) {
        std::string modules;
        for (const KitModule& m : layout.appModules)
            modules += (modules.empty() ? "" : ", ") + m.name;
        kitNote("  application modules: %s, %s", modules.c_str(),
                layout.appModules[0].why == "linked" ? "linked into the runtime" : "in lib/mods");
    }
    // An application of a hundred jars gets the first of them named, and the count.
    const size_t named = 16;
    std::string copied;
    for (size_t i = 0; i < layout.copies.size() && i < named; i++) {
        const KitCopy& c = layout.copies[i];
        copied += (copied.empty() ? "" : ", ") + c.destination + " (" + c.why;
        if (!c.source.empty())
            copied += " " + c.source;
        copied += ")";
    }
    if (layout.copies.size() > named)
        copied += ", and " + std::to_string(layout.copies.size() - named) + " more";
    kitNote("  copied: %s", copied.c_str());
    if (!layout.archiveBlockers.empty()) {
        const KitCopy& first = layout.archiveBlockers.front();
        std::string from = first.why.empty() ? "" : " (" + first.why + " " + first.source + ")";
        kitNote("  -useAppCds will be off for this layout: %u file(s) on the class path are not "
                "jars, such as %s%s; give them a destination outside the class path (config, "
                "data and lib are on it), for example --files SRC=share/",
                (unsigned)layout.archiveBlockers.size(), first.destination.c_str(), from.c_str());
    }
    const std::vector<std::string>& warnings = kitWarnings();
    kitNote("  warnings: %u", (unsigned)warnings.size());
    for (const std::string& w : warnings)
        kitNote("    %s", w.c_str());
}
