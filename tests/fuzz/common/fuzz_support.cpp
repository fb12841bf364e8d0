#include "fuzz_support.h"

#include "settings/prog_names.h"
#include "support/log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

extern char** environ;

namespace {
struct EnvState {
    FuzzEnv start;
    FuzzEnv current;
};

// Built on first use: the C++ runtime and libFuzzer may ask for a variable before main.
EnvState& envState() {
    static EnvState* state = [] {
        EnvState* made = new EnvState();
        for (char** entry = environ; entry && *entry; entry++) {
            const char* equals = strchr(*entry, '=');
            if (equals)
                made->start[std::string(*entry, equals - *entry)] = equals + 1;
        }
        made->current = made->start;
        return made;
    }();
    return *state;
}

bool validName(const char* name) {
    return name && *name && !strchr(name, '=');
}

// The core opens its log file for every line: /dev/null takes them without a file that grows
// or has to be trimmed. (Without a name the lines would wait in memory from run to run, and
// libFuzzer would look for a leak after every run.)
const char* discardedLogFile() {
    return "/dev/null";
}

void removeScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(fuzzScratchDir(), ignored);
}
} // namespace

extern "C" char* getenv(const char* name) noexcept {
    if (!validName(name))
        return nullptr;
    FuzzEnv& current = envState().current;
    auto found = current.find(name);
    return found == current.end() ? nullptr : (char*)found->second.c_str();
}

extern "C" int setenv(const char* name, const char* value, int overwrite) noexcept {
    if (!validName(name)) {
        errno = EINVAL;
        return -1;
    }
    FuzzEnv& current = envState().current;
    if (overwrite || current.find(name) == current.end())
        current[name] = value;
    return 0;
}

extern "C" int unsetenv(const char* name) noexcept {
    if (!validName(name)) {
        errno = EINVAL;
        return -1;
    }
    envState().current.erase(name);
    return 0;
}

const FuzzEnv& fuzzEnv() {
    return envState().current;
}

void fuzzEnvReset() {
    EnvState& state = envState();
    state.current = state.start;
}

void fuzzEnvForget(const char* name) {
    envState().start.erase(name);
    envState().current.erase(name);
}

void fuzzEnvPreset(const char* name, const char* value) {
    envState().start[name] = value;
    envState().current[name] = value;
}

const std::string& fuzzScratchDir() {
    // Never destroyed: the exit handler that removes the directory needs its name.
    static const std::string* dir = [] {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : P_tmpdir;
        std::string pattern = std::string(base) + "/launcher-fuzz-XXXXXX";
        if (!mkdtemp(&pattern[0]))
            fuzzFail("cannot make a scratch directory", pattern);
        std::filesystem::create_directories(pattern + "/bin");
        setProgBaseName((pattern + "/bin/Fuzz").c_str());
        setLogFileNameProvider(discardedLogFile);
        atexit(removeScratch);
        return new std::string(pattern);
    }();
    return *dir;
}

bool fuzzWriteFile(const std::string& path, const void* data, size_t size) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && written;
}

void fuzzFail(const char* what, const std::string& detail) {
    fprintf(stderr, "fuzz check failed: %s\n", what);
    if (!detail.empty())
        fprintf(stderr, "  %s\n", detail.c_str());
    abort();
}

namespace {
// Every target logs into the scratch directory from its first run on.
[[maybe_unused]] const bool logIntoScratch = (fuzzScratchDir(), true);
} // namespace
