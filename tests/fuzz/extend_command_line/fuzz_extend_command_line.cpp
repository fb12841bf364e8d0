// EXTEND_COMMAND_LINE through the environment step, against a model of the split: the value
// is cut at every ';' and each non-empty piece, in order, is appended to the arguments, with
// "$$", "$APPDIR", "$HOME" and "${NAME}" put in.
//
// The input up to its first NUL is the variable's value in the environment; what follows the
// NUL, if anything, is the value of an "add EXTEND_COMMAND_LINE" line of the environment
// file, which puts it in front with a ';'.
#include "settings/env_file.h"
#include "settings/env_file_reader.h"

#include "settings/prog_args.h"
#include "settings/prog_names.h"
#include "support/strings.h"

#include "../common/fuzz_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
std::vector<std::string> modelSplit(const std::string& value) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t end = value.find(';', start);
        std::string piece = value.substr(start, end == std::string::npos ? end : end - start);
        if (!piece.empty())
            pieces.push_back(piece);
        if (end == std::string::npos)
            return pieces;
        start = end + 1;
    }
}

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::string modelValue(const std::string& name) {
    if (name == "APPDIR") {
        std::string root = getProgBaseDir();
        while (!root.empty() && root.back() == '/')
            root.pop_back();
        size_t last = root.rfind('/');
        return last == std::string::npos ? root : root.substr(0, last == 0 ? 1 : last);
    }
    const char* value = getenv(name.c_str());
    return value ? value : "";
}

std::string modelExpand(const std::string& word) {
    std::string out;
    for (size_t i = 0; i < word.size();) {
        if (word[i] != '$') {
            out += word[i++];
        } else if (word.compare(i, 2, "$$") == 0) {
            out += '$';
            i += 2;
        } else if (word.compare(i, 7, "$APPDIR") == 0 && !isNameChar(word[i + 7])) {
            out += modelValue("APPDIR");
            i += 7;
        } else if (word.compare(i, 5, "$HOME") == 0 && !isNameChar(word[i + 5])) {
            out += modelValue("HOME");
            i += 5;
        } else if (word.compare(i, 2, "${") == 0 && i + 2 < word.size() && word[i + 2] != '}' &&
                   word.find('}', i + 2) != std::string::npos) {
            size_t close = word.find('}', i + 2);
            out += modelValue(word.substr(i + 2, close - i - 2));
            i = close + 1;
        } else {
            out += word[i++];
        }
    }
    return out;
}

// What the environment file's "add" line makes of the variable.
std::string modelAdded(const std::string& fileValue, const std::string& current) {
    size_t start = std::min(fileValue.find_first_not_of(" \t\v\f"), fileValue.size());
    std::string added = fileValue.substr(start, envFieldSize - 1);
    if (added.empty())
        return current; // no value: the line is not a statement
    return current.empty() ? added : added + ";" + current;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& scratch = fuzzScratchDir();
    std::string input((const char*)data, size);
    size_t nul = input.find('\0');
    std::string value = input.substr(0, nul);
    std::string envFile = scratch + "/config/Fuzz.env";
    bool withFile = nul != std::string::npos;
    std::string expected = value;
    if (withFile) {
        // One line: no line breaks or NULs in its value.
        std::string fileValue = input.substr(nul + 1);
        for (char& c : fileValue)
            if (c == '\n' || c == '\r' || c == '\0')
                c = ';';
        std::string text = "add EXTEND_COMMAND_LINE " + fileValue + "\n";
        if (!fuzzWriteFile(envFile, text.data(), text.size()))
            fuzzFail("cannot write the environment file", envFile);
        expected = modelAdded(fileValue, value);
    }
    if (!value.empty())
        setenv("EXTEND_COMMAND_LINE", value.c_str(), 1);

    strListFree(&progArgs.count, &progArgs.items);
    strListAdd(&progArgs.count, &progArgs.items, "prog", (const char*)nullptr);
    loadEnvFile();

    std::vector<std::string> args(progArgs.items, progArgs.items + progArgs.count);
    std::vector<std::string> model = modelSplit(expected);
    for (std::string& piece : model)
        piece = modelExpand(piece);
    model.insert(model.begin(), "prog");
    if (args != model) {
        std::string detail = "got:";
        for (const std::string& arg : args)
            detail += " [" + arg + "]";
        detail += "\n  expected:";
        for (const std::string& arg : model)
            detail += " [" + arg + "]";
        fuzzFail("arguments after EXTEND_COMMAND_LINE differ from the model", detail);
    }
    strListFree(&progArgs.count, &progArgs.items);
    if (withFile)
        unlink(envFile.c_str());
    fuzzEnvReset();
    return 0;
}

// The scratch installation has a config directory for the environment file.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzEnvForget("EXTEND_COMMAND_LINE");
    std::string config = fuzzScratchDir() + "/config";
    mkdir(config.c_str(), 0700);
    return 0;
}
