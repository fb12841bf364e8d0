// The logging bridge before it reaches Java: the topic gate and its warnings.
#include "jvm/java_log.h"
#include "platform/platform.h"
#include "settings/prog_args.h"
#include "settings/prog_names.h"
#include "support/strings.h"

#include <gtest/gtest.h>
#include <string>

namespace {
class JavaLogTest : public testing::Test {
  protected:
    void SetUp() override {
        saved = progArgs;
        progArgs = StringList{};
        platformSetEnv("DOLOG", nullptr);
        // A log file that can be written, whatever other tests left as the base name (the
        // log drops the console line too when its file cannot be opened).
        strSet(&savedBaseName, progBaseName);
        setProgBaseName((testing::TempDir() + "java_log_test").c_str());
    }
    void TearDown() override {
        strListFree(&progArgs.count, &progArgs.items);
        progArgs = saved;
        if (savedBaseName)
            setProgBaseName(savedBaseName);
        else
            strFree(&progBaseName);
        strFree(&savedBaseName);
    }
    void withArgs(const char* first, const char* second) {
        strListAdd(&progArgs.count, &progArgs.items, "Tool", first, second, (const char*)nullptr);
    }
    // What the bridge wrote to the console (the log echoes every line there).
    std::string console(const char* level, const char* msg, JvmParams params) {
        testing::internal::CaptureStdout();
        logJLogger(level, msg, params);
        return testing::internal::GetCapturedStdout();
    }
    StringList saved{};
    char* savedBaseName = nullptr;
};

TEST_F(JavaLogTest, OtherTopicOrNoDoLogDoesNothing) {
    JvmParams params;
    clearJvmParams(&params);
    withArgs("-doLog", "createJvm");
    EXPECT_EQ(console("INFO", "hello", params), "");
    EXPECT_EQ(console(nullptr, nullptr, params), "");
}

struct WarningCase {
    const char* name;
    const char* level;
    const char* msg;
    const char* expected;
};

class JavaLogWarningTest : public JavaLogTest, public testing::WithParamInterface<WarningCase> {};

TEST_P(JavaLogWarningTest, WritesOnlyTheWarning) {
    JvmParams params;
    clearJvmParams(&params);
    withArgs("-doLog", "logJLogger");
    EXPECT_EQ(console(GetParam().level, GetParam().msg, params), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bridge, JavaLogWarningTest,
    testing::Values(
        WarningCase{"NullLevel", nullptr, "m", "logJLogger warning: Parameter 'level' is NULL\n"},
        WarningCase{"NullBoth", nullptr, nullptr,
                    "logJLogger warning: Parameter 'level' is NULL\n"},
        WarningCase{"NullMessage", "INFO", nullptr,
                    "logJLogger warning: Parameter 'msg' is NULL\n"},
        WarningCase{
            "NoJvmYet", "FINE", "Destroying JVM",
            "logJLogger warning: Missing JVM parameters for message:\nFINE: Destroying JVM\n"}),
    [](const testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.name); });

TEST_F(JavaLogTest, DoLogWithoutValueEnablesTheBridge) {
    JvmParams params;
    clearJvmParams(&params);
    withArgs("-doLog", "-other");
    // Every topic is on, so the program name may log its own lines first.
    std::string out = console("INFO", "x", params);
    std::string expected = "logJLogger warning: Missing JVM parameters for message:\nINFO: x\n";
    ASSERT_GE(out.size(), expected.size()) << out;
    EXPECT_EQ(out.substr(out.size() - expected.size()), expected);
}
} // namespace
