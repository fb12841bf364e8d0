// The environment file: the reader's text against a model (CR LF folded to LF, cut at the
// bound, a line feed appended) and the environment after its statements against a model of
// the statements: a keyword word, a name word and the rest of a line, blanks (line feeds too)
// between them, '#' or '//' where a keyword would start making the rest of the line a comment,
// fields cut at their bound; "set" replaces, "add" puts the value in front with the list
// separator (';' for EXTEND_COMMAND_LINE) unless the variable is empty or missing; "set
// MAIN_MODULE" is held for the start, without its blanks at the end, and stays out of the
// environment.
//
// An input starting with 'R' and a byte n is put after a long comment line, so that the text's
// bound falls n bytes into it.
#include "settings/env_file.h"
#include "settings/env_file_reader.h"
#include "settings/main_module.h"

#include "platform/platform.h"

#include "../common/fuzz_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
const char* const blanks = " \t\n\v\f\r";

std::string modelText(const std::string& file) {
    std::string folded;
    for (size_t i = 0; i < file.size(); i++) {
        if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n')
            i++;
        folded += file[i];
    }
    folded.resize(std::min(folded.size(), (size_t)envFileTextSize - 2));
    return folded + '\n';
}

// The field at pos, ending before any of the stops; pos then lies past it and its blanks.
// False when the field is empty and the text ends there.
bool takeField(const std::string& text, size_t& pos, const char* stops, std::string* field) {
    size_t end = std::min(text.find_first_of(stops, pos), text.size());
    if (field)
        *field = text.substr(pos, std::min(end - pos, (size_t)envFieldSize - 1));
    size_t next = std::min(text.find_first_not_of(blanks, end), text.size());
    bool empty = end == pos;
    pos = next;
    return !(empty && next == text.size());
}

void modelApply(const std::string& text, FuzzEnv& env, std::string* mainModule) {
    size_t pos = std::min(text.find_first_not_of(blanks), text.size());
    while (pos < text.size()) {
        if (text[pos] == '#' || text.compare(pos, 2, "//") == 0) {
            takeField(text, pos, "\n", nullptr);
            continue;
        }
        std::string keyword, name, value;
        if (!takeField(text, pos, blanks, &keyword) || !takeField(text, pos, blanks, &name) ||
            !takeField(text, pos, "\n", &value))
            break;
        if (name.find('=') != std::string::npos)
            continue; // no such variable can be set
        if (keyword == "set" && name == "MAIN_MODULE") {
            size_t end = value.size();
            while (end > 0 && (unsigned char)value[end - 1] <= ' ')
                end--;
            *mainModule = value.substr(0, end);
        } else if (keyword == "add") {
            auto current = env.find(name);
            if (current != env.end() && !current->second.empty())
                value +=
                    (name == "EXTEND_COMMAND_LINE" ? ';' : platformListSeparator) + current->second;
            env[name] = value;
        } else if (keyword == "set") {
            env[name] = value;
        }
    }
}
} // namespace

// Variables for the statements to meet: an empty one (an "add" gives the value alone) and
// a list.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzEnvPreset("FUZZ_EMPTY", "");
    fuzzEnvPreset("FUZZ_LIST", "one:two");
    fuzzEnvForget("EXTEND_COMMAND_LINE");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string file((const char*)data, size);
    if (size > 2 && data[0] == 'R') {
        // A comment line long enough to put the text's bound data[1] bytes into the rest.
        std::string rest = file.substr(2);
        size_t into = data[1] % (rest.size() + 1);
        file = "#" + std::string(envFileTextSize - 4 - into, '-') + "\n" + rest;
    }
    const std::string path = fuzzScratchDir() + "/input.env";
    if (!fuzzWriteFile(path, file.data(), file.size()))
        fuzzFail("cannot write the input file", path);

    char* text = readEnvText(path.c_str());
    if (!text)
        fuzzFail("readEnvText returned null");
    std::string expected = modelText(file);
    if (memcmp(text, expected.c_str(), expected.size() + 1) != 0)
        fuzzFail("readEnvText differs from the model");

    FuzzEnv env = fuzzEnv();
    std::string mainModule;
    modelApply(std::string(text), env, &mainModule);
    holdMainModule(nullptr);
    applyEnvText(text);
    free(text);
    const char* held = getMainModule();
    if (mainModule != (held ? held : ""))
        fuzzFail("MAIN_MODULE held differs from the model", mainModule);
    if (fuzzEnv() != env) {
        std::string detail;
        for (const auto& entry : fuzzEnv())
            if (env.find(entry.first) == env.end() || env[entry.first] != entry.second)
                detail += "got " + entry.first + "=" + entry.second + "\n  ";
        for (const auto& entry : env)
            if (fuzzEnv().find(entry.first) == fuzzEnv().end() ||
                fuzzEnv().at(entry.first) != entry.second)
                detail += "expected " + entry.first + "=" + entry.second + "\n  ";
        fuzzFail("environment after applyEnvText differs from the model", detail);
    }
    fuzzEnvReset();
    return 0;
}
