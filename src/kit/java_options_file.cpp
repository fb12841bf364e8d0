#include "kit/java_options_file.h"

#include "kit/kit_files.h"
#include "kit/kit_report.h"
#include "settings/env_file_reader.h"
#include "settings/java_options.h"
#include "support/strings.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

int checkJavaOptions(const char* options) {
    if (strchr(options, '\n') || strchr(options, '\r'))
        return kitError("--java-options must be one line");
    // The reader keeps a value of this many bytes, after "set JDK_JAVA_OPTIONS ".
    if ((int)strlen(options) > envFieldSize - 1)
        return kitError("--java-options is longer than the %d bytes the launcher reads",
                        envFieldSize - 1);
    StringList words{};
    int paired = splitJavaOptions(options, &words);
    strListFree(&words.count, &words.items);
    if (!paired)
        return kitError("--java-options has a quote without its partner: %s", options);
    return 1;
}

int writeEnvFile(const char* envFile, const char* options, const std::string& dest) {
    std::vector<uint8_t> bytes;
    if (envFile && !readFileBytes(envFile, &bytes))
        return kitError("the environment file %s cannot be read", envFile);
    if (options) {
        if (!bytes.empty() && bytes.back() != '\n')
            bytes.push_back('\n');
        std::string line = std::string("set JDK_JAVA_OPTIONS ") + options + "\n";
        bytes.insert(bytes.end(), line.begin(), line.end());
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(dest).parent_path(), error);
    if (!writeFileBytes(dest, bytes))
        return kitError("cannot write %s", dest.c_str());
    return 1;
}
