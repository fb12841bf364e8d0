#include "support/strings.h"

#include "platform/platform.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// The text a holder holds, with null shown as <null> so that tables can say it.
std::string shown(const char* s) {
    return s ? std::string(s) : std::string("<null>");
}

struct AppendCase {
    const char* start; // null: absent holder
    const char* text;  // null: absent text
    const char* expected;
    const char* returned;
};

class StrAppendTest : public ::testing::TestWithParam<AppendCase> {};

TEST_P(StrAppendTest, AppendsAsTheToolkitPromises) {
    const AppendCase& c = GetParam();
    char* holder = nullptr;
    if (c.start)
        strSet(&holder, c.start);
    char* returned = strAppend(&holder, c.text);
    EXPECT_EQ(shown(holder), c.expected);
    EXPECT_EQ(shown(returned), c.returned);
    strFree(&holder);
    EXPECT_EQ(holder, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrAppendTest,
    ::testing::Values(AppendCase{"a", nullptr, "anull pointer", "anull pointer"},
                      AppendCase{nullptr, nullptr, "<null>", "<null>"},
                      AppendCase{nullptr, "x", "x", "x"}, AppendCase{"", "", "", ""},
                      AppendCase{"", "x", "x", "x"}, AppendCase{"ab", "cd", "abcd", "abcd"}));

TEST(StrBuilder, GrowsPastManyAppendsAndHandsOverOneString) {
    StrBuilder built = {};
    std::string expected;
    for (int i = 0; i < 5000; i++) {
        strBuilderAppend(&built, "entry");
        strBuilderAppendChar(&built, ':');
        expected += "entry:";
    }
    strBuilderAppend(&built, nullptr); // nothing to add
    EXPECT_EQ(built.length, expected.size());
    char* holder = nullptr;
    strSet(&holder, "replaced");
    EXPECT_EQ(shown(strBuilderRelease(&built, &holder)), expected);
    EXPECT_EQ(built.text, nullptr);
    EXPECT_EQ(built.length, 0u);
    strFree(&holder);
}

TEST(StrBuilder, AdoptsAHolderAndRereadsItsOwnTail) {
    char* holder = nullptr;
    strSet(&holder, "abc");
    StrBuilder built = {};
    strBuilderAdopt(&built, &holder);
    EXPECT_EQ(holder, nullptr);
    // The tail "bc" of its own text, read after the buffer has grown.
    strBuilderAppend(&built, built.text + 1);
    EXPECT_EQ(shown(strBuilderRelease(&built, &holder)), "abcbc");
    strFree(&holder);

    // An absent holder stays absent when nothing is appended; an empty one stays empty.
    strBuilderAdopt(&built, &holder);
    EXPECT_EQ(strBuilderRelease(&built, &holder), nullptr);
    strSet(&holder, "");
    strBuilderAdopt(&built, &holder);
    EXPECT_EQ(shown(strBuilderRelease(&built, &holder)), "");
    strFree(&holder);
    strBuilderFree(&built);
}

TEST(StrSet, RefusesNullTextAndItsOwnString) {
    char* holder = nullptr;
    EXPECT_EQ(strSet(&holder, nullptr), nullptr);
    EXPECT_EQ(holder, nullptr);
    strSet(&holder, "self");
    EXPECT_EQ(strSet(&holder, holder), nullptr);
    EXPECT_STREQ(holder, "self");
    EXPECT_EQ(strAppend(&holder, holder), holder);
    EXPECT_STREQ(holder, "self");
    EXPECT_EQ(strSet(nullptr, "x"), nullptr);
    EXPECT_EQ(strAppend(nullptr, "x"), nullptr);
    strFree(&holder);
    strFree(nullptr);
}

TEST(StrSet, TakesATailOfItsOwnString) {
    // The reallocation moves or cuts the buffer that the text lies in (ASan's always moves).
    char* holder = nullptr;
    strSet(&holder, "abcdef");
    EXPECT_STREQ(strAppend(&holder, holder + 3), "abcdefdef");
    EXPECT_STREQ(strSet(&holder, holder + 6), "def");
    EXPECT_STREQ(strSet(&holder, holder + 3), "");
    strFree(&holder);
}

TEST(StrSet, KeepsEmptyAndAbsentApart) {
    char* holder = nullptr;
    ASSERT_NE(strSet(&holder, ""), nullptr);
    EXPECT_STREQ(holder, "");
    strFree(&holder);
}

std::vector<std::string> items(const StringList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count && list.items; i++)
        out.push_back(shown(list.items[i]));
    return out;
}

TEST(StrList, AddCopiesInOrderAndTheEmptyRunOnlyResetsTheCount) {
    StringList list{};
    list.count = 5; // a null array means empty, whatever the count says
    EXPECT_EQ(strListAdd(&list.count, &list.items, (const char*)nullptr), 1);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.items, nullptr);
    char local[] = "b";
    EXPECT_EQ(strListAdd(&list.count, &list.items, "a", local, (const char*)nullptr), 1);
    local[0] = 'z'; // the list owns copies
    EXPECT_EQ(items(list), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(strListAdd(nullptr, &list.items, "x", (const char*)nullptr), 0);
    strListFree(&list.count, &list.items);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.items, nullptr);
}

TEST(StrList, AddAllAppendsAVectorButNeverTheListItself) {
    StringList list{};
    char a[] = "prog", b[] = "-x";
    char* vector[] = {a, b, nullptr};
    EXPECT_EQ(strListAddAll(&list.count, &list.items, 3, vector), 1);
    EXPECT_EQ(items(list), (std::vector<std::string>{"prog", "-x", "<null>"}));
    EXPECT_EQ(strListAddAll(&list.count, &list.items, list.count, list.items), 0);
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(strListAddAll(&list.count, &list.items, 0, vector), 1);
    EXPECT_EQ(strListAddAll(&list.count, &list.items, 2, nullptr), 1);
    EXPECT_EQ(list.count, 3);
    strListFree(&list.count, &list.items);
}

struct SplitCase {
    const char* text;
    std::vector<std::string> parts;
};

class StrListSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(StrListSplitTest, KeepsEveryPartInOrderEmptyOnesToo) {
    const SplitCase& c = GetParam();
    StringList list{};
    strListAdd(&list.count, &list.items, "before", (const char*)nullptr);
    EXPECT_EQ(strListSplit(&list.count, &list.items, c.text, ';'), 1);
    std::vector<std::string> expected{"before"};
    expected.insert(expected.end(), c.parts.begin(), c.parts.end());
    EXPECT_EQ(items(list), expected);
    strListFree(&list.count, &list.items);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrListSplitTest,
                         ::testing::Values(SplitCase{"a.jar;b;c", {"a.jar", "b", "c"}},
                                           SplitCase{"one", {"one"}},
                                           SplitCase{"a;;b;", {"a", "", "b", ""}},
                                           SplitCase{"", {""}}, SplitCase{";", {"", ""}}));

TEST(StrListAddJoined, JoinsThePiecesThatAreThereIntoOneItem) {
    StringList list{};
    EXPECT_EQ(strListAddJoined(&list, "-D", "name", "=", "value"), 1);
    EXPECT_EQ(strListAddJoined(&list, "-Djava.library.path=", nullptr), 1);
    EXPECT_EQ(strListAddJoined(&list, "-Xrs"), 1);
    EXPECT_EQ(strListAddJoined(&list, nullptr, "b", nullptr, "d"), 1);
    EXPECT_EQ(strListAddJoined(nullptr, "lost"), 0);
    ASSERT_EQ(list.count, 4);
    EXPECT_STREQ(list.items[0], "-Dname=value");
    EXPECT_STREQ(list.items[1], "-Djava.library.path=");
    EXPECT_STREQ(list.items[2], "-Xrs");
    EXPECT_STREQ(list.items[3], "bd");
    strListFree(&list.count, &list.items);
}

TEST(StrListSplit, RefusesNullText) {
    StringList list{};
    EXPECT_EQ(strListSplit(&list.count, &list.items, nullptr, ';'), 0);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(strListSplit(nullptr, &list.items, "a", ';'), 0);
}

struct CaseCompareCase {
    const char* a;
    const char* b;
    int equal;
};

class StrEqualsIgnoreCaseTest : public ::testing::TestWithParam<CaseCompareCase> {};

TEST_P(StrEqualsIgnoreCaseTest, FoldsAsciiLettersOnly) {
    const CaseCompareCase& c = GetParam();
    EXPECT_EQ(strEqualsIgnoreCase(c.a, c.b), c.equal);
    EXPECT_EQ(strEqualsIgnoreCase(c.b, c.a), c.equal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrEqualsIgnoreCaseTest,
    ::testing::Values(CaseCompareCase{"Windows", "WINDOWS", 1}, CaseCompareCase{"yes", "yes", 1},
                      CaseCompareCase{"", "", 1}, CaseCompareCase{"Windows", "Window", 0},
                      CaseCompareCase{"Linux", "Linuy", 0}, CaseCompareCase{"@", "`", 0},
                      CaseCompareCase{"[", "{", 0}, CaseCompareCase{"\xc3\xa9", "\xc3\x89", 0},
                      CaseCompareCase{nullptr, "x", 0}, CaseCompareCase{nullptr, nullptr, 0}));

TEST(StrEqualsIgnoreCaseN, ComparesTheFirstBytesOnly) {
    EXPECT_EQ(strEqualsIgnoreCaseN("META-INF/manifest.mf", "meta-inf/MANIFEST.MF", 20), 1);
    EXPECT_EQ(strEqualsIgnoreCaseN("Main-Class: x", "MAIN-CLASS", 10), 1);
    EXPECT_EQ(strEqualsIgnoreCaseN("Main-Class", "Main-Clasz", 10), 0);
    EXPECT_EQ(strEqualsIgnoreCaseN("Main-Class", "Main-Clasz", 9), 1);
    EXPECT_EQ(strEqualsIgnoreCaseN(nullptr, "x", 0), 0);
}

struct RemoveCase {
    int index;
    int result;
    std::vector<std::string> left;
};

class StrListRemoveTest : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(StrListRemoveTest, RemovesOneElementOrRefuses) {
    const RemoveCase& c = GetParam();
    StringList list{};
    strListAdd(&list.count, &list.items, "e0", "e1", "e2", (const char*)nullptr);
    EXPECT_EQ(strListRemoveAt(c.index, &list.count, list.items), c.result);
    EXPECT_EQ(items(list), c.left);
    if (c.result) { // the freed slot at the end is cleared; the array keeps its size
        EXPECT_EQ(list.items[2], nullptr);
    }
    strListFree(&list.count, &list.items);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrListRemoveTest,
                         ::testing::Values(RemoveCase{0, 1, {"e1", "e2"}},
                                           RemoveCase{2, 1, {"e0", "e1"}},
                                           RemoveCase{-1, 0, {"e0", "e1", "e2"}},
                                           RemoveCase{3, 0, {"e0", "e1", "e2"}}));

struct JoinCase {
    const char* heading;
    std::vector<const char*> elements;
    const char* expected;
};

class JoinArgsTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinArgsTest, JoinsWithOneLineFeedBetweenNeighbours) {
    const JoinCase& c = GetParam();
    char* holder = nullptr;
    if (c.heading)
        strSet(&holder, c.heading);
    std::vector<char*> vector;
    for (const char* e : c.elements)
        vector.push_back(const_cast<char*>(e));
    joinArgs(&holder, (int)vector.size(), vector.data());
    EXPECT_EQ(shown(holder), c.expected);
    strFree(&holder);

    std::vector<JavaVMOption> options;
    for (const char* e : c.elements)
        options.push_back(JavaVMOption{const_cast<char*>(e), nullptr});
    if (c.heading)
        strSet(&holder, c.heading);
    joinJvmOptions(&holder, (int)options.size(), options.data());
    EXPECT_EQ(shown(holder), c.expected);
    strFree(&holder);
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinArgsTest,
                         ::testing::Values(JoinCase{nullptr, {"a", "b", "c"}, "a\nb\nc"},
                                           JoinCase{nullptr, {"only"}, "only"},
                                           JoinCase{"Head:\n", {"a", "b"}, "Head:\na\nb"},
                                           JoinCase{nullptr, {}, "<null>"},
                                           JoinCase{"Head", {}, "Head"},
                                           JoinCase{nullptr, {"a", nullptr}, "a\nnull pointer"}));

TEST(JoinArgs, NullVectorGivesNull) {
    char* holder = nullptr;
    EXPECT_EQ(joinArgs(&holder, 2, nullptr), nullptr);
    EXPECT_EQ(joinJvmOptions(&holder, 2, nullptr), nullptr);
    EXPECT_EQ(joinArgs(nullptr, 0, nullptr), nullptr);
}

TEST(GetEnv, AbsentVariableLeavesTheHolderAlone) {
    char* holder = nullptr;
    strSet(&holder, "kept");
    EXPECT_EQ(getEnv(&holder, "LAUNCHER_TEST_SURELY_UNSET"), nullptr);
    EXPECT_STREQ(holder, "kept");
    EXPECT_EQ(getEnv(&holder, nullptr), nullptr);
    EXPECT_EQ(getEnv(&holder, holder), nullptr);
    strFree(&holder);
    // The platform layer refuses a null name on both targets as well.
    EXPECT_EQ(platformGetEnv(nullptr), nullptr);
    EXPECT_EQ(platformSetEnv(nullptr, "x"), 0);
}

TEST(GetModuleFileName, GivesTheRunningExecutable) {
    char* path = nullptr;
    ASSERT_NE(getModuleFileName(&path), nullptr);
    EXPECT_NE(std::string(path).find("unit_tests"), std::string::npos) << path;
    strFree(&path);
    EXPECT_EQ(getModuleFileName(nullptr), nullptr);
}
} // namespace
