#include "settings/java_options.h"
#include "support/strings.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
struct SplitCase {
    const char* title;
    const char* text;
    bool paired;
    std::vector<std::string> words;
};

// The rows are what the java command of JDK 17 and 25 made of each value.
const SplitCase splitCases[] = {
    {"blanks of every kind separate", " -Da=1\t-Db=2 \n -Dc=3 ", true, {"-Da=1", "-Db=2", "-Dc=3"}},
    {"double quotes keep spaces and go", "-Dx=\"a  b\"", true, {"-Dx=a  b"}},
    {"single quotes too", "-Dy='c d' -Dz=1", true, {"-Dy=c d", "-Dz=1"}},
    {"quotes in the middle of a word", "-Dx=a\"b c\"d", true, {"-Dx=ab cd"}},
    {"one kind of quote inside the other",
     "-Dx=\"it's\" '-Dy=say \"hi\"'",
     true,
     {"-Dx=it's", "-Dy=say \"hi\""}},
    {"an empty pair is an empty word", "\"\" -Da", true, {"", "-Da"}},
    {"nothing at all", "   ", true, {}},
    {"a quote without its partner", "-Dx='a b", false, {}},
    {"a backslash is no escape", "-Dx=\\\"q", false, {}},
};

class SplitJavaOptionsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitJavaOptionsTest, SplitsAsTheJavaCommandDoes) {
    const SplitCase& c = GetParam();
    StringList words{};
    strListAdd(&words.count, &words.items, "kept", (const char*)nullptr);
    EXPECT_EQ(splitJavaOptions(c.text, &words), c.paired ? 1 : 0);
    std::vector<std::string> got(words.items + 1, words.items + words.count);
    EXPECT_EQ(std::string(words.items[0]), "kept");
    EXPECT_EQ(got, c.words);
    strListFree(&words.count, &words.items);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitJavaOptionsTest, ::testing::ValuesIn(splitCases),
                         [](const ::testing::TestParamInfo<SplitCase>& info) {
                             std::string name;
                             for (const char* p = info.param.title; *p; p++)
                                 name += isalnum((unsigned char)*p) ? *p : '_';
                             return name;
                         });
} // namespace
