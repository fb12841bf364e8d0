// Per-user files and the character-type locale on Linux.
#include "platform/platform.h"
#include "platform/posix/make_dir.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

char* platformGetUserStateDir(const char* name) {
    if (!name || !*name)
        return nullptr;
    std::string dir;
    const char* state = getenv("XDG_STATE_HOME");
    const char* home = getenv("HOME");
    // XDG: a relative value is invalid and ignored.
    if (state && state[0] == '/')
        dir = state;
    else if (home && home[0] == '/')
        dir = std::string(home) + "/.local/state";
    else
        return nullptr;
    dir += '/';
    dir += name;
    // Private to the user, like XDG's own.
    if (!makeDirs(dir, privateDirMode))
        return nullptr;
    return strdup(dir.c_str());
}

char* platformGetUserConfigDir(const char* name) {
    if (!name || !*name)
        return nullptr;
    const char* config = getenv("XDG_CONFIG_HOME");
    const char* home = getenv("HOME");
    std::string dir;
    if (config && config[0] == '/')
        dir = config;
    else if (home && home[0] == '/')
        dir = std::string(home) + "/.config";
    else
        return nullptr;
    return strdup((dir + '/' + name).c_str());
}

char* platformGetUserHome() {
    const char* home = getenv("HOME");
    if (home)
        return strdup(home);
    // As the shell does when HOME is unset.
    struct passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? strdup(entry->pw_dir) : nullptr;
}

namespace {
struct Category {
    int id;
    const char* name;
};
// The categories that setlocale(LC_ALL, "") sets from the environment, as glibc has them: one
// that cannot be set fails the whole call, and the JVM then runs in the "C" locale.
const Category categories[] = {
    {LC_CTYPE, "LC_CTYPE"},
    {LC_NUMERIC, "LC_NUMERIC"},
    {LC_TIME, "LC_TIME"},
    {LC_COLLATE, "LC_COLLATE"},
    {LC_MONETARY, "LC_MONETARY"},
    {LC_MESSAGES, "LC_MESSAGES"},
#ifdef LC_PAPER
    {LC_PAPER, "LC_PAPER"},
    {LC_NAME, "LC_NAME"},
    {LC_ADDRESS, "LC_ADDRESS"},
    {LC_TELEPHONE, "LC_TELEPHONE"},
    {LC_MEASUREMENT, "LC_MEASUREMENT"},
    {LC_IDENTIFICATION, "LC_IDENTIFICATION"},
#endif
};
const char* const utf8Locale = "C.UTF-8";

bool isPlainLocale(const char* name) {
    return !name || strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0;
}

// Sets the process's locale for a while to try things, and puts it back as it was.
struct LocaleTrial {
    std::string saved;
    LocaleTrial() {
        const char* was = setlocale(LC_ALL, nullptr);
        saved = was ? was : "C";
    }
    ~LocaleTrial() { setlocale(LC_ALL, saved.c_str()); }
};

// The character set of the locale that setlocale(LC_ALL, "") selects, as the JVM will call
// it; "" when that call fails (the JVM is then left in the "C" locale).
std::string selectedCodeset() {
    LocaleTrial trial;
    if (!setlocale(LC_ALL, ""))
        return "";
    const char* codeset = nl_langinfo(CODESET);
    return codeset ? codeset : "";
}

std::string said;
} // namespace

const char* platformCoerceLocale() {
    LocaleTrial trial;
    if (!setlocale(LC_CTYPE, utf8Locale))
        return nullptr;
    // Each variable set, with its value before (null: it was not set).
    std::vector<std::pair<const char*, const char*>> before;
    std::string names, why;
    auto coerce = [&](const char* name, const char* reason) {
        before.emplace_back(name, getenv(name) ? strdup(getenv(name)) : nullptr);
        setenv(name, utf8Locale, 1);
        names += names.empty() ? "" : ", ";
        names += name;
        if (why.find(reason) == std::string::npos)
            why += std::string(why.empty() ? "" : "; ") + reason;
    };
    const char* missing = "the locale the environment names is not installed";
    const char* all = getenv("LC_ALL");
    if (all && *all) {
        // LC_ALL rules every category: it is kept unless its locale is missing.
        if (!setlocale(LC_ALL, ""))
            coerce("LC_ALL", missing);
    } else {
        for (const Category& category : categories) {
            if (!setlocale(category.id, ""))
                coerce(category.name, missing);
        }
        if (isPlainLocale(setlocale(LC_CTYPE, "")))
            coerce("LC_CTYPE", "the C locale would garble non-ASCII paths");
    }
    bool helped = !before.empty() && selectedCodeset() == "UTF-8";
    // What did not help goes back as it was, and nothing is said to have been set.
    for (auto at = before.rbegin(); at != before.rend(); ++at) {
        if (!helped && at->second)
            setenv(at->first, at->second, 1);
        else if (!helped)
            unsetenv(at->first);
        free(const_cast<char*>(at->second));
    }
    if (!helped)
        return nullptr;
    said = names + " set to " + utf8Locale + ": " + why;
    return said.c_str();
}

char* platformDescribeUnreadablePath(const char* path) {
    if (!path)
        return nullptr;
    bool ascii = true;
    for (const char* c = path; *c; c++)
        ascii = ascii && (unsigned char)*c < 0x80;
    if (ascii)
        return nullptr;
    std::string codeset = selectedCodeset();
    // Single-byte character sets give every byte back as it came; UTF-8 reads what we write.
    if (!codeset.empty() && codeset != "ANSI_X3.4-1968")
        return nullptr;
    const char* all = getenv("LC_ALL");
    std::string forced = all && *all ? std::string("LC_ALL=") + all : "the C locale";
    std::string text = "The installation path " + std::string(path) +
                       " has letters that the locale (" + forced +
                       ") cannot represent: Java cannot find its files there.\n"
                       "Set LC_ALL to a UTF-8 locale (LC_ALL=C.UTF-8) or unset it, then start "
                       "again.";
    return strdup(text.c_str());
}
