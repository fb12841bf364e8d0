/*
 * Runs loadEnvFile against a prepared config/Tool.env and a prepared environment, then checks the
 * variables, the appended program arguments and the log. EnvStepTest isolates the cases: it saves
 * PATH, builds a fresh InstallTree and clears the test variables before and after. The expected
 * values use marks that expand replaces, and variable reads them back from both the process
 * environment and the C runtime. The last part calls readToken directly on short texts to check
 * the field, the next position and the buffer bound.
 */
#include "install_tree.h"
#include "platform/platform.h"
#include "settings/env_file.h"
#include "settings/env_file_reader.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace std::string_literals; // "...\0..."s keeps a NUL byte in a file text

namespace {
const char* const absent = "<absent>";
// Compared by content with fileText. An empty text differs from it, so that case still writes a
// file, one of zero bytes.
const char* const noFile = "<no file>";

// The variables the cases touch, cleared around every case. PATH is saved and restored.
const char* const caseVariables[] = {"ENVT_A",
                                     "ENVT_B",
                                     "ENVT_C",
                                     "ENVT_D",
                                     "EXTEND_COMMAND_LINE",
                                     "USEARCHJREROOTDIR",
                                     "DOLOG",
                                     "MAKERELATIVEPATHS",
                                     "MAKEABSOLUTEPATHS"};

// "{B}" stands for the launcher's directory with its separator, "{S}" for the path separator,
// "{L}" for the list separator of PATH and "add".
std::string expand(std::string text, const std::string& baseDir) {
    const std::pair<std::string, std::string> marks[] = {
        {"{B}", baseDir},
        {"{S}", std::string(1, platformDirSeparator)},
        {"{L}", std::string(1, platformListSeparator)}};
    // Searches from the start again until the mark is gone, so a replacement must not contain its
    // own mark or the loop would not end.
    for (const auto& mark : marks)
        for (size_t at; (at = text.find(mark.first)) != std::string::npos;)
            text.replace(at, mark.first.size(), mark.second);
    return text;
}

// What both the process environment and the C runtime hold; they must agree.
std::string variable(const char* name) {
    // The returned string belongs to the caller and is null for an unset variable. It is copied
    // before the free, while the getenv pointer is not ours to release.
    char* value = platformGetEnv(name);
    const char* runtimeValue = getenv(name);
    std::string process = value ? value : absent;
    free(value);
    std::string runtime = runtimeValue ? runtimeValue : absent;
    EXPECT_EQ(process, runtime) << name << ": the C runtime's copy differs";
    return process;
}

// dirs and logLine have defaults, so most cases leave them out. An empty logLine means the log is
// not checked.
struct EnvCase {
    const char* title;
    std::string fileText;                                    // config/Tool.env, or noFile
    std::vector<std::pair<const char*, const char*>> before; // a null value unsets
    std::vector<std::pair<const char*, std::string>> after;  // expected values, or absent
    std::vector<std::string> appendedArgs;
    std::vector<std::string> dirs = {}; // below the installation root
    std::string logLine = {};           // a line the log must contain
};

class EnvStepTest : public ::testing::TestWithParam<EnvCase> {
  protected:
    void SetUp() override {
        // PATH is read before anything is changed, so that TearDown can put it back after
        // loadEnvFile has extended it.
        char* path = platformGetEnv("PATH");
        savedPath = path ? path : "";
        free(path);
        // Built here and not as a plain member, so that TearDown can destroy it before the
        // environment is restored.
        tree.emplace();
        baseDir = tree->baseDir;
        for (const char* name : caseVariables)
            platformSetEnv(name, nullptr);
    }
    void TearDown() override {
        tree.reset();
        for (const char* name : caseVariables)
            platformSetEnv(name, nullptr);
        platformSetEnv("PATH", savedPath.c_str());
    }
    std::optional<InstallTree> tree;
    std::string savedPath;
    std::string baseDir;
};

TEST_P(EnvStepTest, LeavesTheEnvironmentAndArguments) {
    const EnvCase& c = GetParam();
    for (const std::string& d : c.dirs)
        tree->mkdir(d);
    if (c.fileText != noFile)
        tree->file("config/Tool.env", c.fileText);
    // Comes after SetUp has cleared the test variables, so a case starts from exactly these
    // values. PATH is not in the cleared list and keeps its inherited value unless the case sets
    // it.
    for (const auto& v : c.before)
        platformSetEnv(v.first, v.second);

    // The file, the directories and the variables must all exist by now, because this one call
    // reads them.
    loadEnvFile();

    // Only the listed variables are compared, so a case that lists none checks just the arguments
    // and the log.
    for (const auto& v : c.after)
        EXPECT_EQ(variable(v.first), expand(v.second, baseDir)) << c.title << ": " << v.first;
    // Skips item 0 and compares the rest with the appended arguments. The list must hold at least
    // that one item, or the range would end before it starts.
    std::vector<std::string> appended(progArgs.items + 1, progArgs.items + progArgs.count);
    EXPECT_EQ(appended, c.appendedArgs) << c.title;
    if (!c.logLine.empty()) {
        std::string log = tree->log();
        EXPECT_NE(log.find(c.logLine), std::string::npos) << c.title << "\n" << log;
    }
}

// Statements before a text of exactly the reader's size: the last value is cut after 01234.
std::string textOverTheBound() {
    std::string text = "set ENVT_A a\n";
    const std::string comment = "# " + std::string(97, 'c') + "\n";
    const std::string last = "set ENVT_C ";
    // The expected log line gives this as 49998 bytes. The text is built so that "01234", the 5 in
    // the sums below, ends exactly there.
    const size_t kept = envFileTextSize - 2;
    // Adds comment lines of 100 bytes while the last statement still fits: 13 bytes grow to 49913
    // after 499 of them.
    while (text.size() + comment.size() + last.size() + 5 <= kept)
        text += comment;
    // Fills the remaining gap, here 49998 - 49913 - 11 - 5 = 69, with blanks, which the reader
    // skips before a keyword.
    text += std::string(kept - text.size() - last.size() - 5, ' ');
    // Everything from "56789" on lies past the bound, so ENVT_B must stay unset.
    return text + last + "0123456789\nset ENVT_B b\n";
}

// The two runtime directories that the PATH cases expect, the one with the architecture suffix
// first.
const std::string runtimeHomes = "{B}..{S}lib{S}java_amd64{L}{B}..{S}lib{S}java";

// A statement is a keyword, a name and the rest of a line, and blanks before each part may include
// line feeds. That is why "set ENVT_A" without a value takes the whole next statement as its
// value. Keywords must match exactly: SET and Add do nothing, nor does a "set" with a byte-order
// mark stuck to it. The value of 1205 bytes is cut to 999, and reading goes on at the next line.
// Adding to EXTEND_COMMAND_LINE joins with ';' on every platform, while other variables get the
// platform's list separator.
INSTANTIATE_TEST_SUITE_P(
    EnvFile, EnvStepTest,
    ::testing::Values(
        EnvCase{"set keeps inner and trailing blanks",
                "set ENVT_A one two  \n",
                {},
                {{"ENVT_A", "one two  "}},
                {}},
        EnvCase{"add to an existing and a missing variable",
                "add ENVT_B new\nadd ENVT_C alone\n",
                {{"ENVT_B", "old"}},
                {{"ENVT_B", "new{L}old"}, {"ENVT_C", "alone"}},
                {}},
        EnvCase{"the second add goes in front",
                "add ENVT_B first\nadd ENVT_B second\n",
                {{"ENVT_B", "old"}},
                {{"ENVT_B", "second{L}first{L}old"}},
                {}},
        EnvCase{"comments, and # or // inside a value",
                "# set ENVT_A no\n// set ENVT_B no\n\t set ENVT_C v # kept // too\n/set ENVT_D x\n",
                {},
                {{"ENVT_A", absent},
                 {"ENVT_B", absent},
                 {"ENVT_C", "v # kept // too"},
                 {"ENVT_D", absent}},
                {}},
        EnvCase{"a statement spread over lines",
                "\n\n  set\nENVT_A\n\n   spread value \nset ENVT_B b\n",
                {},
                {{"ENVT_A", "spread value "}, {"ENVT_B", "b"}},
                {}},
        EnvCase{"a missing value takes the next line",
                "set ENVT_A\nset ENVT_B b\n",
                {},
                {{"ENVT_A", "set ENVT_B b"}, {"ENVT_B", absent}},
                {}},
        EnvCase{"unknown keywords, a byte-order mark, a last line without line feed",
                "\xEF\xBB\xBFset ENVT_A x\nSET ENVT_B y\nAdd ENVT_C z\nset ENVT_D d",
                {},
                {{"ENVT_A", absent}, {"ENVT_B", absent}, {"ENVT_C", absent}, {"ENVT_D", "d"}},
                {}},
        EnvCase{"CR LF line ends",
                "set ENVT_A crlf \r\nset ENVT_B b\r\n",
                {},
                {{"ENVT_A", "crlf "}, {"ENVT_B", "b"}},
                {}},
        EnvCase{"a statement cut short at the end",
                "set ENVT_A a\nset ENVT_B",
                {},
                {{"ENVT_A", "a"}, {"ENVT_B", absent}},
                {}},
        EnvCase{"%NAME% is kept literally",
                "set ENVT_A %ENVT_B%;x\n",
                {{"ENVT_B", "old"}},
                {{"ENVT_A", "%ENVT_B%;x"}},
                {}},
        EnvCase{"a NUL byte ends the text",
                "set ENVT_A ab\0cd\nset ENVT_B b\n"s,
                {},
                {{"ENVT_A", "ab"}, {"ENVT_B", absent}},
                {}},
        EnvCase{"an overlong value is cut, its rest skipped",
                "set ENVT_A " + std::string(1200, 'v') + " tail\nset ENVT_B b\n",
                {},
                {{"ENVT_A", std::string(999, 'v')}, {"ENVT_B", "b"}},
                {},
                {},
                "readToken: field longer than 999 bytes cut: " + std::string(40, 'v') + "...\n"},
        EnvCase{"an overlong comment line is skipped whole",
                "#" + std::string(3000, 'c') + " set ENVT_A a\nset ENVT_B b\n",
                {},
                {{"ENVT_A", absent}, {"ENVT_B", "b"}},
                {}},
        EnvCase{"a text over 50,000 bytes is cut at the bound",
                textOverTheBound(),
                {},
                {{"ENVT_A", "a"}, {"ENVT_C", "01234"}, {"ENVT_B", absent}},
                {},
                {},
                "loadEnvFile: text longer than 49998 bytes cut: "},
        EnvCase{"an empty file changes nothing", "", {}, {{"ENVT_A", absent}}, {}},
        EnvCase{"the file sets EXTEND_COMMAND_LINE",
                "set EXTEND_COMMAND_LINE ;-doLog;;-noXmxTest;\n",
                {},
                {},
                {"-doLog", "-noXmxTest"}},
        EnvCase{"add to EXTEND_COMMAND_LINE keeps its ';'",
                "add EXTEND_COMMAND_LINE a\n",
                {{"EXTEND_COMMAND_LINE", "b"}},
                {{"EXTEND_COMMAND_LINE", "a;b"}},
                {"a", "b"}}));

// No file is written here, so the variable comes straight from the environment. It is split at ';'
// alone: " a ; b;-doLog createJvm" gives three arguments, blanks included, and empty pieces are
// dropped.
INSTANTIATE_TEST_SUITE_P(
    ExtendCommandLine, EnvStepTest,
    ::testing::Values(EnvCase{"empty elements skipped",
                              noFile,
                              {{"EXTEND_COMMAND_LINE", ";-doLog;;-noXmxTest;"}},
                              {},
                              {"-doLog", "-noXmxTest"}},
                      EnvCase{"blanks kept, no splitting at them",
                              noFile,
                              {{"EXTEND_COMMAND_LINE", " a ; b;-doLog createJvm"}},
                              {},
                              {" a ", " b", "-doLog createJvm"}},
                      EnvCase{"separators only", noFile, {{"EXTEND_COMMAND_LINE", ";;;"}}, {}, {}},
                      EnvCase{"one element", noFile, {{"EXTEND_COMMAND_LINE", "x"}}, {}, {"x"}},
                      EnvCase{"not set", noFile, {}, {}, {}}));

// The new front of PATH is the architecture root if one is set, then the two runtime homes, then
// the library path, followed by what PATH held after the file was applied: in the file case "mine"
// comes before "old". A root given through EXTEND_COMMAND_LINE still becomes an argument but does
// not change PATH. An unset or empty PATH must not leave a separator at the end, since an empty
// element can stand for the current directory.
INSTANTIATE_TEST_SUITE_P(
    Path, EnvStepTest,
    ::testing::Values(
        EnvCase{"runtime homes in front",
                noFile,
                {{"PATH", "old"}},
                {{"PATH", runtimeHomes + "{L}old"}},
                {}},
        EnvCase{"then the library path",
                noFile,
                {{"PATH", "old"}},
                {{"PATH", runtimeHomes + "{L}{B}..{S}lib{S}x_libs{L}{B}..{S}lib{L}old"}},
                {},
                {"lib/x_libs"}},
        EnvCase{"an arch root beginning with '.' is anchored",
                noFile,
                {{"PATH", "old"}, {"USEARCHJREROOTDIR", "./jre"}},
                {{"PATH", "{B}./jre{S}java_amd64{L}" + runtimeHomes + "{L}old"}},
                {}},
        EnvCase{"any other arch root is used unchanged",
                noFile,
                {{"PATH", "old"}, {"USEARCHJREROOTDIR", "jres"}},
                {{"PATH", "jres{S}java_amd64{L}" + runtimeHomes + "{L}old"}},
                {}},
        EnvCase{"the arch root set by the file counts",
                "set USEARCHJREROOTDIR ./jre\nadd PATH mine\n",
                {{"PATH", "old"}},
                {{"PATH", "{B}./jre{S}java_amd64{L}" + runtimeHomes + "{L}mine{L}old"}},
                {}},
        EnvCase{"the arch root from EXTEND_COMMAND_LINE comes too late",
                noFile,
                {{"PATH", "old"}, {"EXTEND_COMMAND_LINE", "-useArchJreRootDir;./jre"}},
                {{"PATH", runtimeHomes + "{L}old"}},
                {"-useArchJreRootDir", "./jre"}},
        EnvCase{"no PATH: no empty element at the end",
                noFile,
                {{"PATH", nullptr}},
                {{"PATH", runtimeHomes}},
                {}},
        EnvCase{"an empty PATH: no empty element at the end",
                noFile,
                {{"PATH", ""}},
                {{"PATH", runtimeHomes}},
                {}}));

// destSize includes the closing NUL and must not exceed the 16 bytes of the test's buffer. next is
// the expected return value: where the following field starts, or -1 if there was no field to
// read.
struct TokenCase {
    const char* title;
    const char* text;
    int position;
    TokenMode mode;
    int destSize;
    const char* field;
    int next;
};

class ReadTokenTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(ReadTokenTest, CopiesTheFieldAndSkipsTheBlanksAfterIt) {
    const TokenCase& c = GetParam();
    char dest[16];
    // The filler makes stray writes visible: bytes from destSize on must still be 'X' afterwards.
    // With a destSize of 4 this checks 12 bytes, with 16 none.
    memset(dest, 'X', sizeof dest);
    EXPECT_EQ(readToken(c.text, c.position, dest, c.destSize, c.mode), c.next) << c.title;
    EXPECT_STREQ(dest, c.field) << c.title;
    for (int i = c.destSize; i < (int)sizeof dest; i++)
        EXPECT_EQ(dest[i], 'X') << c.title << ": written past the buffer at " << i;
}

// In "set  A" the word ends at 3 and two blanks follow, so next is 5. The rest of a line keeps its
// trailing blank, and the line feed at 4 and the blank after it are skipped, giving 6. Reaching
// the end after a field returns the text length, 4, while starting at the end returns -1 and an
// empty field. A buffer of 4 keeps "abc", yet the whole word is passed: it ends at 8, so next is
// 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTokenTest,
    ::testing::Values(TokenCase{"word", "set  A\n", 0, tokenWord, 16, "set", 5},
                      TokenCase{"rest of line", "a b \n c", 0, tokenRestOfLine, 16, "a b ", 6},
                      TokenCase{"blanks up to the end", "x \n\t", 0, tokenWord, 16, "x", 4},
                      TokenCase{"nothing left", "x \n", 3, tokenWord, 16, "", -1},
                      TokenCase{"cut at the bound", "abcdefgh ij", 0, tokenWord, 4, "abc", 9}));
} // namespace
