#include "kit/desktop_entry.h"

namespace {
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c + 32);
    return text;
}

// The checks refused '"', '<' and '>'; '&' stays legal in a text and is escaped here.
std::string xmlText(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '&' ? std::string("&amp;") : std::string(1, c);
    return out;
}

// A desktop entry's string value: a backslash starts an escape there.
std::string entryText(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
}
} // namespace

std::string linuxPackageName(const PackageSpec& spec) {
    return lower(spec.name);
}

std::string fileTypeMime(const PackageSpec& spec, const PackageFileType& type) {
    return "application/x-" + linuxPackageName(spec) + "-" + lower(type.extension);
}

std::string awtWindowClass(const std::string& mainClass) {
    std::string name = mainClass.empty() ? "AWT" : mainClass;
    for (char& c : name)
        if (c == '.')
            c = '-';
    return name;
}

std::string desktopEntryText(const PackageSpec& spec, const std::string& exec, bool hasIcon) {
    std::string mimeTypes;
    for (const PackageFileType& type : spec.fileTypes)
        mimeTypes += fileTypeMime(spec, type) + ";";
    for (const std::string& scheme : spec.schemes)
        mimeTypes += "x-scheme-handler/" + scheme + ";";
    // %U hands over links; with file types alone %F hands over plain paths.
    const char* field = spec.schemes.empty() ? (spec.fileTypes.empty() ? "" : " %F") : " %U";
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Version=1.4\n"
                       "Name=" +
                       entryText(spec.product) + "\n";
    if (spec.description != spec.product)
        text += "Comment=" + entryText(spec.description) + "\n";
    text += "Exec=" + exec + field + "\n";
    if (hasIcon)
        text += "Icon=" + linuxPackageName(spec) + "\n";
    text += "Terminal=false\nCategories=Utility;\n";
    if (!mimeTypes.empty())
        text += "MimeType=" + mimeTypes + "\n";
    text += "StartupWMClass=" + awtWindowClass(spec.mainClass) + "\n";
    return text;
}

std::string mimeInfoText(const PackageSpec& spec) {
    if (spec.fileTypes.empty())
        return "";
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const PackageFileType& type : spec.fileTypes)
        text += "  <mime-type type=\"" + fileTypeMime(spec, type) + "\">\n    <comment>" +
                xmlText(type.description) + "</comment>\n    <glob pattern=\"*." + type.extension +
                "\"/>\n  </mime-type>\n";
    return text + "</mime-info>\n";
}
