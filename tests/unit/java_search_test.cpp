// The pieces the search for an installed runtime judges by: the version range, the release
// file's text and the names of machines.
#include "jvm/java_version_range.h"
#include "jvm/runtime_machine.h"
#include "jvm/runtime_release_text.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {
struct RangeCase {
    const char* text;
    int ok;
    int low, high;
    const char* described;
};

TEST(JavaVersionRangeTest, FormsAndRefusals) {
    const RangeCase cases[] = {
        {"17", 1, 17, 17, "Java 17"},
        {"17+", 1, 17, 0, "Java 17 or later"},
        {"17..21", 1, 17, 21, "Java 17 to 21"},
        {" 21+ ", 1, 21, 0, "Java 21 or later"},
        {"8..8", 1, 8, 8, "Java 8"},
        {"21..17", 0, 0, 0, nullptr},
        {"", 0, 0, 0, nullptr},
        {"+", 0, 0, 0, nullptr},
        {"017", 0, 0, 0, nullptr},
        {"0", 0, 0, 0, nullptr},
        {"17.0.2", 0, 0, 0, nullptr},
        {"17..", 0, 0, 0, nullptr},
        {"17++", 0, 0, 0, nullptr},
        {"1.8", 0, 0, 0, nullptr},
        {"99999999999", 0, 0, 0, nullptr},
        {"seventeen", 0, 0, 0, nullptr},
    };
    for (const RangeCase& c : cases) {
        JavaVersionRange range{-1, -1};
        EXPECT_EQ(parseJavaVersionRange(c.text, &range), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(range.low, -1) << c.text;
            continue;
        }
        EXPECT_EQ(range.low, c.low) << c.text;
        EXPECT_EQ(range.high, c.high) << c.text;
        char text[64];
        describeJavaVersionRange(&range, text, sizeof text);
        EXPECT_STREQ(text, c.described);
    }
    EXPECT_EQ(parseJavaVersionRange(nullptr, nullptr), 0);
}

TEST(JavaVersionRangeTest, Membership) {
    JavaVersionRange open{17, 0}, closed{17, 21}, one{11, 11};
    EXPECT_TRUE(javaVersionInRange(&open, 17));
    EXPECT_TRUE(javaVersionInRange(&open, 25));
    EXPECT_FALSE(javaVersionInRange(&open, 11));
    EXPECT_TRUE(javaVersionInRange(&closed, 21));
    EXPECT_FALSE(javaVersionInRange(&closed, 22));
    EXPECT_TRUE(javaVersionInRange(&one, 11));
    EXPECT_FALSE(javaVersionInRange(&one, 12));
}

struct ReleaseCase {
    const char* text;
    int ok;
    int version[4];
    const char* implementor;
    const char* osArch;
    const char* why;
};

TEST(RuntimeReleaseTextTest, Lines) {
    const ReleaseCase cases[] = {
        {"IMPLEMENTOR=\"Eclipse Adoptium\"\nJAVA_VERSION=\"25.0.3\"\nOS_ARCH=\"x86_64\"\n",
         1,
         {25, 0, 3, 0},
         "Eclipse Adoptium",
         "x86_64",
         nullptr},
        {"JAVA_VERSION=\"1.8.0_392\"\r\nOS_ARCH=\"amd64\"\r\n",
         1,
         {8, 0, 392, 0},
         "",
         "amd64",
         nullptr},
        {"JAVA_VERSION=21-ea", 1, {21, 0, 0, 0}, "", "", nullptr},
        {"JAVA_VERSION=\"17.0.15.1\"\nIMPLEMENTOR=Debian",
         1,
         {17, 0, 15, 1},
         "Debian",
         "",
         nullptr},
        {"  JAVA_VERSION = '11.0.2' \n", 1, {11, 0, 2, 0}, "", "", nullptr},
        {"", 0, {0}, "", "", "empty release file"},
        {"\n\n\n", 0, {0}, "", "", "no JAVA_VERSION in the release file"},
        {"JAVA_VERSION_DATE=\"2025-04-15\"\n",
         0,
         {0},
         "",
         "",
         "no JAVA_VERSION in the release file"},
        {"JAVA_VERSION=\"\"\n", 0, {0}, "", "", "malformed JAVA_VERSION in the release file"},
        {"JAVA_VERSION=\"x17\"\n", 0, {0}, "", "", "malformed JAVA_VERSION in the release file"},
        {"JAVA_VERSION=\"0.1\"\n", 0, {0}, "", "", "malformed JAVA_VERSION in the release file"},
        {"JAVA_VERSION", 0, {0}, "", "", "no JAVA_VERSION in the release file"},
    };
    for (const ReleaseCase& c : cases) {
        RuntimeRelease release;
        const char* why = nullptr;
        int ok = parseRuntimeRelease(c.text, strlen(c.text), &release, &why);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (!ok) {
            EXPECT_STREQ(why, c.why) << c.text;
            continue;
        }
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(release.version[i], c.version[i]) << c.text << " part " << i;
        EXPECT_STREQ(release.implementor, c.implementor) << c.text;
        EXPECT_STREQ(release.osArch, c.osArch) << c.text;
    }
}

TEST(RuntimeReleaseTextTest, LongValuesAreCutAndHugeNumbersBounded) {
    std::string text = "IMPLEMENTOR=\"" + std::string(500, 'I') + "\"\nJAVA_VERSION=\"" +
                       std::string(60, '9') + "\"\n";
    RuntimeRelease release;
    ASSERT_EQ(parseRuntimeRelease(text.data(), text.size(), &release, nullptr), 1);
    EXPECT_EQ(strlen(release.implementor), sizeof release.implementor - 1);
    EXPECT_GT(release.version[0], 0);
}

TEST(RuntimeReleaseTextTest, NewerIsComparedPartByPart) {
    RuntimeRelease a{}, b{};
    const char* ta = "JAVA_VERSION=\"17.0.9\"";
    const char* tb = "JAVA_VERSION=\"17.0.15\"";
    ASSERT_TRUE(parseRuntimeRelease(ta, strlen(ta), &a, nullptr));
    ASSERT_TRUE(parseRuntimeRelease(tb, strlen(tb), &b, nullptr));
    EXPECT_EQ(compareRuntimeVersions(&a, &b), -1);
    EXPECT_EQ(compareRuntimeVersions(&b, &a), 1);
    EXPECT_EQ(compareRuntimeVersions(&a, &a), 0);
}

TEST(RuntimeMachineTest, ReleaseNames) {
    EXPECT_STREQ(releaseMachine("amd64"), "x86_64");
    EXPECT_STREQ(releaseMachine("X86_64"), "x86_64");
    EXPECT_STREQ(releaseMachine("arm64"), "aarch64");
    EXPECT_STREQ(releaseMachine("i586"), "x86");
    EXPECT_STREQ(releaseMachine("sparcv9"), "sparcv9");
    EXPECT_STREQ(releaseMachine(nullptr), "");
}
} // namespace
