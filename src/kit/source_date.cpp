#include "kit/source_date.h"

#include "platform/platform.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

long long sourceDateEpoch() {
    char* text = platformGetEnv("SOURCE_DATE_EPOCH");
    long long seconds = -1;
    if (text && *text) {
        char* end = nullptr;
        long long value = strtoll(text, &end, 10);
        if (end && !*end && value >= 0)
            seconds = value;
    }
    free(text);
    return seconds;
}

void clampTreeTimes(const std::string& root, long long seconds) {
    if (seconds < 0)
        return;
    std::error_code error;
    // The file clock's epoch differs from the system clock's by whole seconds.
    auto offset = std::chrono::round<std::chrono::seconds>(
        fs::file_time_type::clock::now().time_since_epoch() -
        std::chrono::system_clock::now().time_since_epoch());
    fs::file_time_type stamp(offset + std::chrono::seconds(seconds));
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error))
        if (!it->is_symlink(error))
            fs::last_write_time(it->path(), stamp, error);
    fs::last_write_time(root, stamp, error);
}
