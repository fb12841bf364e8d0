/*
 * Runs fitBoxLines on narrow and wide text and compares the lines it returns, with the ellipsis
 * passed in by the caller.
 */
#include "platform/box_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
struct FitCase {
    const char* title;
    std::string text;
    size_t maxLines;
    size_t maxColumns;
    std::vector<std::string> expected;
};

TEST(BoxText, FitsLinesAndColumns) {
    // The ellipsis counts towards the limit: at 6 columns "abcdefghij" keeps 3 characters plus
    // three dots. Six lines cut to 4 keep the first, one ellipsis line and the last two.
    const FitCase cases[] = {
        {"fits: unchanged", "a\nbb\nccc", 5, 10, {"a", "bb", "ccc"}},
        {"CR LF line ends", "a\r\nb", 5, 10, {"a", "b"}},
        {"a line too long ends in the ellipsis", "abcdefghij", 5, 6, {"abc..."}},
        {"a line just fitting stays", "abcdef", 5, 6, {"abcdef"}},
        {"too many lines keep the first and the last",
         "head\n1\n2\n3\n4\nreason",
         4,
         10,
         {"head", "...", "4", "reason"}},
        {"exactly the lines that fit stay", "head\n1\nreason", 3, 10, {"head", "1", "reason"}},
    };
    for (const FitCase& c : cases)
        EXPECT_EQ(fitBoxLines<char>(c.text, c.maxLines, c.maxColumns, "..."), c.expected)
            << c.title;
}

TEST(BoxText, WideTextWithTheEllipsisCharacter) {
    // The one-character ellipsis takes one of the 4 columns, which leaves three for the text.
    std::vector<std::wstring> lines = fitBoxLines<wchar_t>(L"\u00e9t\u00e9 long", 3, 4, L"\u2026");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], L"\u00e9t\u00e9\u2026");
}
} // namespace
