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
    // The launcher reads this much of the file and cuts the rest: the line that --java-options
    // adds at the end would be lost without a word.
    const size_t readLimit = envFileTextSize - 2;
    if (options && bytes.size() > readLimit)
        return kitError("%s with the --java-options line is %lu bytes; the launcher reads only "
                        "the first %lu, so that line would be lost: shorten the file, or put the "
                        "options into its own set JDK_JAVA_OPTIONS line",
                        envFile ? envFile : "the environment file", (unsigned long)bytes.size(),
                        (unsigned long)readLimit);
    if (bytes.size() > readLimit)
        kitWarning("%s is %lu bytes; the launcher reads only the first %lu", envFile,
                   (unsigned long)bytes.size(), (unsigned long)readLimit);
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(dest).parent_path(), error);
    if (!writeFileBytes(dest, bytes))
        return kitError("cannot write %s", dest.c_str());
    return 1;
}
