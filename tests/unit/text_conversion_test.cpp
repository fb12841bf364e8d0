// The 8-bit text of the process to UTF-16 and back, as arguments, paths and log lines reach
// Java and exception texts come back.
#include "jvm/java_text.h"
#include "platform/platform.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
std::u16string toUtf16(const char* text) {
    size_t length = 0;
    uint16_t* units = platformTextToUtf16(text, &length);
    EXPECT_NE(units, nullptr);
    std::u16string result(units, units + length);
    free(units);
    return result;
}

std::string fromUtf16(const std::u16string& units) {
    char* text = platformUtf16ToText((const uint16_t*)units.data(), units.size());
    EXPECT_NE(text, nullptr);
    std::string result(text ? text : "");
    free(text);
    return result;
}

// Linux's 8-bit text is UTF-8; Windows (under Wine here) has code page 1252.
bool utf8Platform() {
    return platformDirSeparator == '/';
}

struct Case {
    const char* name;
    const char* text;
    std::u16string units;
};

class TextToUtf16Test : public testing::TestWithParam<Case> {};

TEST_P(TextToUtf16Test, Converts) {
    if (!utf8Platform())
        GTEST_SKIP() << "UTF-8 cases";
    EXPECT_EQ(toUtf16(GetParam().text), GetParam().units);
}

INSTANTIATE_TEST_SUITE_P(
    Utf8, TextToUtf16Test,
    testing::Values(Case{"Empty", "", u""}, Case{"Ascii", "plain -Dx=1", u"plain -Dx=1"},
                    Case{"Latin",
                         "Gr\xC3\xBC\xC3\x9F"
                         "e",
                         u"Gr\u00FC\u00DFe"},
                    Case{"Cjk", "\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C"},
                    Case{"AstralBecomesPair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
                    Case{"StrayByte",
                         "a\xFF"
                         "b",
                         u"a\uFFFDb"},
                    Case{"CutSequenceKeepsNextChar", "a\xC3(b", u"a\uFFFD(b"},
                    Case{"CutAtEnd", "x\xE6\x97", u"x\uFFFD"},
                    Case{"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                    Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                    Case{"AboveUnicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(TextConversionTest, ValidTextSurvivesTheRoundTrip) {
    std::vector<const char*> texts = {"", "C:\\Program Files\\Acme\\lib\\Acme.jar", "100% %s"};
    if (utf8Platform())
        texts.push_back("\xC3\x86r\xC3\xB8 \xE6\x97\xA5 \xF0\x9F\x98\x80");
    else
        texts.push_back("\xC6r\xF8 caf\xE9"); // "Ærø café" in code page 1252
    for (const char* text : texts)
        EXPECT_EQ(fromUtf16(toUtf16(text)), text);
}

TEST(TextConversionTest, LoneSurrogateFromJavaBecomesReplacement) {
    if (!utf8Platform())
        GTEST_SKIP() << "UTF-8 case";
    EXPECT_EQ(fromUtf16(u"a\xD800"
                        "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(fromUtf16(u"\xDE00"), "\xEF\xBF\xBD");
}

// A class name as JNI hands it over (modified UTF-8), shown to the user.
struct ModifiedCase {
    const char* name;
    const char* chars;
    const char* utf8;   // what Linux shows
    const char* cp1252; // what Windows shows (code page 1252 under Wine)
};

class ModifiedUtf8Test : public testing::TestWithParam<ModifiedCase> {};

TEST_P(ModifiedUtf8Test, BecomesTheProcessText) {
    const ModifiedCase& c = GetParam();
    char* text = modifiedUtf8ToText(c.chars);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, utf8Platform() ? c.utf8 : c.cp1252);
    free(text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModifiedUtf8Test,
    testing::Values(ModifiedCase{"Ascii", "does/not/Exist", "does/not/Exist", "does/not/Exist"},
                    ModifiedCase{"Latin", "\xC3\x86r\xC3\xB8", "\xC3\x86r\xC3\xB8", "\xC6r\xF8"},
                    // Each surrogate of U+1D4B3 is a sequence of its own in modified UTF-8; code
                    // page 1252 has neither.
                    ModifiedCase{"AstralFromTwoSequences", "X\xED\xA0\xB5\xED\xB2\xB3",
                                 "X\xF0\x9D\x92\xB3", "X??"},
                    ModifiedCase{"StrayByte", "a\x80z", "a\xEF\xBF\xBDz", "a?z"},
                    ModifiedCase{"CutAtEnd", "a\xE6\x97", "a\xEF\xBF\xBD\xEF\xBF\xBD", "a??"}),
    [](const testing::TestParamInfo<ModifiedCase>& info) { return std::string(info.param.name); });

TEST(TextConversionTest, NullTextGivesNull) {
    EXPECT_EQ(modifiedUtf8ToText(nullptr), nullptr);
    size_t length = 7;
    EXPECT_EQ(platformTextToUtf16(nullptr, &length), nullptr);
    EXPECT_EQ(platformUtf16ToText(nullptr, 3), nullptr);
    char* empty = platformUtf16ToText(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    free(empty);
}
} // namespace
