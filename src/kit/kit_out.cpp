/*
 * Guards the output directory of create and writes the marker that later allows replacing it. Both
 * checks compare paths only after resolved, so a link or a relative spelling cannot hide that two
 * paths overlap. They test opposite directions: one whether the output holds something needed, the
 * other whether it lies in a copied tree.
 */
#include "kit/kit_out.h"

#include "kit/kit_files.h"
#include "kit/kit_report.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

const char kitTreeMarker[] = ".launcher-kit";

namespace {
const char markerText[] = "This installation was made by launcher-kit create; "
                          "create --force replaces it.\n";

// The path with every link resolved, as far as it exists.
fs::path resolved(const std::string& path) {
    // The output may not exist yet, hence the weak form. If resolving fails, the absolute path is
    // only tidied as text.
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    fs::path real = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : real;
}
} // namespace

int writeTreeMarker(const std::string& root) {
    std::string path = (fs::path(root) / kitTreeMarker).string();
    // The - 1 leaves the string's terminating zero out of the file.
    std::vector<uint8_t> text(markerText, markerText + sizeof markerText - 1);
    if (!writeFileBytes(path, text))
        return kitError("cannot write %s", path.c_str());
    return 1;
}

int checkReplaceable(const std::string& out, const char* optionText,
                     const std::vector<std::string>& inputs, bool empty) {
    fs::path target = resolved(out);
    std::error_code error;
    fs::path current = resolved(fs::current_path(error).string());
    // With /work/src as the current directory, --out /work is refused, since replacing it would
    // remove the directory in use.
    if (!error && isPathWithin(current, target))
        return kitError("--out %s is or holds the current directory; create never replaces it",
                        optionText);
    for (const std::string& input : inputs)
        if (isPathWithin(resolved(input), target))
            return kitError("--out %s is or holds %s, an input of this command; create never "
                            "replaces it",
                            optionText, input.c_str());
    // An empty directory needs no marker, as replacing it loses nothing.
    if (!empty && !isFile((target / kitTreeMarker).string()))
        return kitError("--out %s was not made by launcher-kit (it has no %s file); --force "
                        "replaces only a tree that the kit made",
                        optionText, kitTreeMarker);
    return 1;
}

int checkOutsideCopiedTrees(const std::string& out, const char* optionText,
                            const std::vector<std::string>& trees) {
    fs::path target = resolved(out);
    // The output is the inner path here: for a copied tree /app/res, --out /app/res/dist is
    // refused.
    for (const std::string& tree : trees)
        if (isPathWithin(target, resolved(tree)))
            return kitError("--out %s lies inside %s, which create copies into the "
                            "installation: it would copy itself; choose a place outside it",
                            optionText, tree.c_str());
    return 1;
}
