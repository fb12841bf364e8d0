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

std::string linuxPackageName(const PackageRequest& request) {
    return lower(request.name);
}

std::string fileTypeMime(const PackageRequest& request, const PackageFileType& type) {
    return "application/x-" + linuxPackageName(request) + "-" + lower(type.extension);
}

std::string awtWindowClass(const std::string& mainClass) {
    std::string name = mainClass.empty() ? "AWT" : mainClass;
    for (char& c : name)
        if (c == '.')
            c = '-';
    return name;
}

std::string desktopEntryText(const PackageRequest& request, const std::string& exec, bool hasIcon) {
    std::string mimeTypes;
    for (const PackageFileType& type : request.fileTypes)
        mimeTypes += fileTypeMime(request, type) + ";";
    for (const std::string& scheme : request.schemes)
        mimeTypes += "x-scheme-handler/" + scheme + ";";
    // %U hands over links; with file types alone %F hands over plain paths.
    const char* field = request.schemes.empty() ? (request.fileTypes.empty() ? "" : " %F") : " %U";
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Version=1.4\n"
                       "Name=" +
                       entryText(request.product) + "\n";
    if (request.description != request.product)
        text += "Comment=" + entryText(request.description) + "\n";
    text += "Exec=" + exec + field + "\n";
    if (hasIcon)
        text += "Icon=" + linuxPackageName(request) + "\n";
    text += "Terminal=false\nCategories=Utility;\n";
    if (!mimeTypes.empty())
        text += "MimeType=" + mimeTypes + "\n";
    text += "StartupWMClass=" + awtWindowClass(request.mainClass) + "\n";
    return text;
}

std::string mimeInfoText(const PackageRequest& request) {
    if (request.fileTypes.empty())
        return "";
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const PackageFileType& type : request.fileTypes)
        text += "  <mime-type type=\"" + fileTypeMime(request, type) + "\">\n    <comment>" +
                xmlText(type.description) + "</comment>\n    <glob pattern=\"*." + type.extension +
                "\"/>\n  </mime-type>\n";
    return text + "</mime-info>\n";
}
