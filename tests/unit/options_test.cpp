#include "platform/platform.h"
#include "settings/options.h"
#include "settings/prog_args.h"
#include "support/strings.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
const char* const absent = "<absent>";
const char* const noValue = "<no value>";

// The environment forms the cases use, cleared around every case.
const char* const envNames[] = {"DOLOG",         "NOXMXTEST",         "RESERVEEXTRAJVMMEM",
                                "USEJREHOMEDIR", "USEARCHJREROOTDIR", "USEMAXMEMJVM"};

class OptionTestBase {
  protected:
    void setUpWorld(const std::vector<const char*>& args,
                    const std::vector<std::pair<const char*, const char*>>& env) {
        strListFree(&progArgs.count, &progArgs.items);
        strListAdd(&progArgs.count, &progArgs.items, "C:\\Apps\\Tool\\bin\\Tool.exe",
                   (const char*)nullptr);
        for (const char* a : args)
            strListAdd(&progArgs.count, &progArgs.items, a, (const char*)nullptr);
        for (const char* name : envNames)
            platformSetEnv(name, nullptr);
        for (auto& e : env)
            platformSetEnv(e.first, e.second);
    }
    void tearDownWorld() {
        strListFree(&progArgs.count, &progArgs.items);
        for (const char* name : envNames)
            platformSetEnv(name, nullptr);
    }
};

struct LookupCase {
    const char* title;
    std::vector<const char*> args;
    std::vector<std::pair<const char*, const char*>> env;
    const char* option;
    const char* expected; // absent, noValue, or the value
};

class GetOptionTest : public ::testing::TestWithParam<LookupCase>, protected OptionTestBase {
  protected:
    void TearDown() override { tearDownWorld(); }
};

TEST_P(GetOptionTest, FindsTheOptionInArgumentsThenEnvironment) {
    const LookupCase& c = GetParam();
    setUpWorld(c.args, c.env);
    char* value = nullptr;
    int present = getOption(c.option, &value);
    std::string got = !present ? absent : value ? value : noValue;
    EXPECT_EQ(got, c.expected) << c.title;
    // getOptionValue answers 1 only when a value results.
    char* value2 = nullptr;
    EXPECT_EQ(getOptionValue(c.option, &value2), present && value ? 1 : 0) << c.title;
    EXPECT_EQ(hasOption(c.option), present) << c.title;
    strFree(&value);
    strFree(&value2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetOptionTest,
    ::testing::Values(
        LookupCase{"last argument", {"-doLog"}, {}, "-doLog", noValue},
        LookupCase{"followed by an option", {"-doLog", "-Xmx512m"}, {}, "-doLog", noValue},
        LookupCase{"followed by a value", {"-doLog", "createJvm"}, {}, "-doLog", "createJvm"},
        LookupCase{"upper-case element", {"-DOLOG", "x"}, {}, "-doLog", "x"},
        LookupCase{"true", {"-doLog", "true"}, {}, "-doLog", noValue},
        LookupCase{"YES", {"-doLog", "YES"}, {}, "-doLog", noValue},
        LookupCase{"empty value", {"-useArchJreRootDir", ""}, {}, "-useArchJreRootDir", ""},
        LookupCase{"first occurrence", {"-doLog", "a", "-doLog", "b"}, {}, "-doLog", "a"},
        LookupCase{"negative on the command line",
                   {"-reserveExtraJvmMem", "-5"},
                   {},
                   "-reserveExtraJvmMem",
                   noValue},
        LookupCase{"negative in the environment",
                   {},
                   {{"RESERVEEXTRAJVMMEM", "-5"}},
                   "-reserveExtraJvmMem",
                   "-5"},
        LookupCase{"environment form", {}, {{"DOLOG", "getJvmDllProc"}}, "-doLog", "getJvmDllProc"},
        LookupCase{"environment true", {}, {{"DOLOG", "TRUE"}}, "-doLog", noValue},
        LookupCase{"environment empty", {}, {{"USEJREHOMEDIR", ""}}, "-useJreHomeDir", ""},
        LookupCase{
            "argument wins over environment", {"-doLog", "a"}, {{"DOLOG", "b"}}, "-doLog", "a"},
        LookupCase{"-doLog=x is not the option", {"-doLog=createJvm"}, {}, "-doLog", absent},
        LookupCase{"--doLog is not the option", {"--doLog"}, {{"DOLOG", "e"}}, "-doLog", "e"},
        LookupCase{"not given", {"-other"}, {}, "-doLog", absent},
        LookupCase{"empty name", {""}, {{"DOLOG", "x"}}, "", absent},
        LookupCase{"null name", {}, {}, nullptr, absent},
        LookupCase{"presence from a false variable",
                   {},
                   {{"NOXMXTEST", "false"}},
                   "-noXmxTest",
                   "false"}));

TEST(FindArg, LeavesTheSlotAloneWhenNotFoundAndCopiesTheFollowingElement) {
    strListFree(&progArgs.count, &progArgs.items);
    strListAdd(&progArgs.count, &progArgs.items, "prog", "-useJreHomeDir", "C:\\jre",
               (const char*)nullptr);
    char* slot = nullptr;
    strSet(&slot, "untouched");
    EXPECT_EQ(findArg("-missing", &slot), 0);
    EXPECT_STREQ(slot, "untouched");
    strFree(&slot);
    EXPECT_EQ(findArg("-USEJREHOMEDIR", &slot), 1);
    EXPECT_STREQ(slot, "C:\\jre");
    strFree(&slot);
    EXPECT_EQ(findArg("C:\\jre", &slot), 1); // last element: nothing follows
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(findArg("prog", nullptr), 1); // element 0 takes part too
    strListFree(&progArgs.count, &progArgs.items);
}

struct TopicCase {
    std::vector<const char*> args;
    std::vector<std::pair<const char*, const char*>> env;
    std::vector<const char*> enabled;
    std::vector<const char*> disabled;
};

class IsLogEnabledTest : public ::testing::TestWithParam<TopicCase>, protected OptionTestBase {
  protected:
    void TearDown() override { tearDownWorld(); }
};

TEST_P(IsLogEnabledTest, SelectsOneTopicOrAll) {
    const TopicCase& c = GetParam();
    setUpWorld(c.args, c.env);
    for (const char* t : c.enabled)
        EXPECT_EQ(isLogEnabled(t), 1) << t;
    for (const char* t : c.disabled)
        EXPECT_EQ(isLogEnabled(t), 0) << t;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsLogEnabledTest,
    ::testing::Values(
        TopicCase{{}, {}, {}, {"createJvm", "logJLogger"}},
        TopicCase{{"-doLog"}, {}, {"createJvm", "getJvmDllProc", "logJLogger"}, {}},
        TopicCase{{"-doLog", "CREATEJVM"}, {}, {"createJvm"}, {"getJvmDllProc"}},
        TopicCase{{"-doLog", "createJvm,getJvmDllProc"}, {}, {}, {"createJvm", "getJvmDllProc"}},
        TopicCase{{"-doLog", "app.txt"}, {}, {}, {"createJvm"}},
        TopicCase{{}, {{"DOLOG", "getJvmDllProc"}}, {"getJvmDllProc"}, {"createJvm"}},
        TopicCase{{}, {{"DOLOG", "yes"}}, {"createJvm", "logJLogger"}, {}},
        TopicCase{{"-doLog", "createJvm"}, {{"DOLOG", "true"}}, {"createJvm"}, {"logJLogger"}}));

// Our own topics want their name; skipped class-path links want any trace at all.
struct NamedTopicCase {
    std::vector<const char*> args;
    std::vector<std::pair<const char*, const char*>> env;
    int loggingOn;
    int splashNamed;
};

class NamedTopicTest : public ::testing::TestWithParam<NamedTopicCase>, protected OptionTestBase {
  protected:
    void TearDown() override { tearDownWorld(); }
};

TEST_P(NamedTopicTest, TellsAPlainDoLogFromANamedTopic) {
    const NamedTopicCase& c = GetParam();
    setUpWorld(c.args, c.env);
    EXPECT_EQ(isLoggingOn(), c.loggingOn);
    EXPECT_EQ(isLogTopicNamed("splashScreen"), c.splashNamed);
}

INSTANTIATE_TEST_SUITE_P(Cases, NamedTopicTest,
                         ::testing::Values(NamedTopicCase{{}, {}, 0, 0},
                                           NamedTopicCase{{"-doLog"}, {}, 1, 0},
                                           NamedTopicCase{{"-doLog", "yes"}, {}, 1, 0},
                                           NamedTopicCase{{"-doLog", "SPLASHSCREEN"}, {}, 1, 1},
                                           NamedTopicCase{{"-doLog", "createJvm"}, {}, 1, 0},
                                           NamedTopicCase{{}, {{"DOLOG", "splashScreen"}}, 1, 1},
                                           NamedTopicCase{{}, {{"DOLOG", ""}}, 0, 0}));
} // namespace
