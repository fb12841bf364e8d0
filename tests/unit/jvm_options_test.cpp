#include "jvm/jni_errors.h"
#include "jvm/jvm_options.h"
#include "jvm/runtime_release.h"
#include "platform/platform.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {
TEST(SelectJvmOptions, TakesTheFivePrefixesCaseSensitivelyInArgumentOrder) {
    std::vector<const char*> argv = {"-Dprog", "app",    "-Da=1", "/Da=2", "-da=3",
                                     "-Xmx1g", "/Xss2m", "-xfoo", "/dfoo", "--add-modules=x",
                                     "-",      "-doLog", "-X",    "/",     "--"};
    unsigned count = 0;
    char** selected = selectJvmOptions((int)argv.size(), const_cast<char**>(argv.data()), &count);
    std::vector<std::string> got(selected, selected + count);
    EXPECT_EQ(got, (std::vector<std::string>{"-Dprog", "-Da=1", "/Da=2", "-Xmx1g", "/Xss2m",
                                             "--add-modules=x", "-X", "--"}));
    freeJvmOptions(&selected, &count);
    EXPECT_EQ(selected, nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(SelectJvmOptions, NoneSelectedLeavesTheCount) {
    const char* argv[] = {"Tool", "app", "-doLog"};
    unsigned count = 7;
    EXPECT_EQ(selectJvmOptions(3, const_cast<char**>(argv), &count), nullptr);
    EXPECT_EQ(count, 7u);
    freeJvmOptions(nullptr, &count);
    EXPECT_EQ(count, 7u);
}

TEST(JniErrors, NameAndTextOfEveryCode) {
    struct {
        int code;
        const char* name;
        const char* text;
    } const cases[] = {{0, "JNI_OK", "success"},
                       {-1, "JNI_ERR", " unknown error"},
                       {-2, "JNI_EDETACHED", "thread detached from the VM"},
                       {-3, "JNI_EVERSION", "JNI version error"},
                       {-4, "JNI_ENOMEM", "not enough memory"},
                       {-5, "JNI_EEXIST", "VM already created"},
                       {-6, "JNI_EINVAL", "invalid arguments"},
                       {-7, "Unknown JNI errorcode!", "?"},
                       {1, "Unknown JNI errorcode!", "?"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(jniErrorName(c.code), c.name) << c.code;
        EXPECT_STREQ(jniErrorText(c.code), c.text) << c.code;
    }
}

struct ReleaseCase {
    const char* title;
    const char* release; // null: no release file
    int listed;
};

class RuntimeReleaseTest : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(RuntimeReleaseTest, FindsTheModuleInTheModulesLine) {
    const ReleaseCase& c = GetParam();
    std::filesystem::path home = std::filesystem::path(::testing::TempDir()) /
                                 ("release_test_" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    if (c.release)
        std::ofstream(home / "release", std::ios::binary) << c.release;
    EXPECT_EQ(runtimeListsModule(home.string().c_str(), "java.se.ee"), c.listed) << c.title;
    std::filesystem::remove_all(home);
}

std::string longModules() {
    std::string text = "MODULES=\"";
    for (int i = 0; i < 300; i++)
        text += "jdk.module" + std::to_string(i) + " ";
    return text + "java.se.ee\"\n";
}
const std::string longRelease = "JAVA_VERSION=\"9\"\n" + longModules();

INSTANTIATE_TEST_SUITE_P(
    Table, RuntimeReleaseTest,
    ::testing::Values(
        ReleaseCase{"Java 9", "JAVA_VERSION=\"9\"\nMODULES=\"java.base java.se.ee java.xml\"\n", 1},
        ReleaseCase{"last on the line, no line break", "MODULES=\"java.base java.se.ee\"", 1},
        ReleaseCase{"without quotes", "MODULES=java.se.ee\n", 1},
        ReleaseCase{"Windows line ends", "MODULES=\"java.se.ee\"\r\nOS_NAME=\"Windows\"\r\n", 1},
        ReleaseCase{"a line longer than any buffer", longRelease.c_str(), 1},
        ReleaseCase{"Java 17", "JAVA_VERSION=\"17\"\nMODULES=\"java.base java.se\"\n", 0},
        ReleaseCase{"only a longer name", "MODULES=\"java.se.eex\"\n", 0},
        ReleaseCase{"named on another line", "SOURCE=\"java.se.ee\"\nMODULES=\"java.base\"\n", 0},
        ReleaseCase{"no MODULES line", "JAVA_VERSION=\"1.8.0\"\n", 0},
        ReleaseCase{"no release file", nullptr, 0}));
} // namespace
