#include "kit/hicolor_icons.h"

#include "kit/kit_report.h"
#include "kit/kit_tools.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {
const int themeSizes[] = {16, 22, 24, 32, 48, 64, 96, 128, 256, 512};
} // namespace

int extractHicolorIcons(const std::string& ico, const std::string& dir,
                        std::vector<HicolorIcon>* icons) {
    std::error_code error;
    fs::create_directories(dir, error);
    std::string output;
    int code = runTool({"icotool", "--extract", "--output=" + dir, ico}, &output);
    if (code != 0)
        return kitError("icotool could not extract the icon %s: %s", ico.c_str(), output.c_str());
    // icotool names each image <base>_<index>_<width>x<height>x<depth>.png.
    std::map<int, std::pair<int, std::string>> best; // size -> depth, path
    std::vector<fs::path> files;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::string name = file.filename().string();
        size_t at = name.rfind('_');
        int width = 0, height = 0, depth = 0;
        if (at == std::string::npos ||
            sscanf(name.c_str() + at + 1, "%dx%dx%d", &width, &height, &depth) != 3 ||
            width != height)
            continue;
        if (std::find(std::begin(themeSizes), std::end(themeSizes), width) == std::end(themeSizes))
            continue;
        if (!best.count(width) || best[width].first < depth)
            best[width] = {depth, file.string()};
    }
    for (const auto& entry : best)
        icons->push_back({entry.first, entry.second.second});
    return 1;
}
