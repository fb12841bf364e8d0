#include "platform/platform.h"
#include "settings/prog_names.h"
#include "support/strings.h"

#include <gtest/gtest.h>
#include <string>

namespace {
// A joined path as this platform writes it: '\' on Windows, '/' on Linux.
std::string joined(std::string text) {
    for (char& c : text)
        if (c == '|')
            c = platformDirSeparator;
    return text;
}

struct NameCase {
    const char* executable;
    const char* baseName;
    const char* baseDir;
    const char* endName;
    const char* envFile; // '|' stands for the platform's separator
    const char* jarFile;
    const char* splashFile;
};

// Puts the executable's own name back afterwards: the other tests log beside the test binary.
class RestoresProgName {
  protected:
    RestoresProgName() { strSet(&saved, getProgBaseName()); }
    ~RestoresProgName() {
        setProgBaseName(saved);
        getProgBaseDir();
        strFree(&saved);
    }

  private:
    char* saved = nullptr;
};

class ProgNamesTest : public ::testing::TestWithParam<NameCase>, protected RestoresProgName {};
class ProgNameOverride : public ::testing::Test, protected RestoresProgName {};

TEST_P(ProgNamesTest, DerivesEveryNameFromTheExecutable) {
    const NameCase& c = GetParam();
    setProgBaseName(c.executable);
    EXPECT_STREQ(getProgBaseName(), c.baseName);
    EXPECT_STREQ(getProgBaseDir(), c.baseDir);
    EXPECT_STREQ(progEndName, c.endName);
    EXPECT_EQ(getEnvFileName(), joined(c.envFile));
    EXPECT_EQ(getJarFileName(), joined(c.jarFile));
    EXPECT_EQ(getSplashFileName(), joined(c.splashFile));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgNamesTest,
    ::testing::Values(
        NameCase{"C:\\Apps\\Tool\\bin\\Tool.exe", "C:\\Apps\\Tool\\bin\\Tool",
                 "C:\\Apps\\Tool\\bin\\", "Tool", "C:\\Apps\\Tool\\bin\\..|config|Tool.env",
                 "C:\\Apps\\Tool\\bin\\..|lib|Tool.jar", "C:\\Apps\\Tool\\bin\\..|lib|Tool.bmp"},
        NameCase{"C:\\Apps\\Tool\\bin\\Tool.app.exe", "C:\\Apps\\Tool\\bin\\Tool",
                 "C:\\Apps\\Tool\\bin\\", "Tool", "C:\\Apps\\Tool\\bin\\..|config|Tool.env",
                 "C:\\Apps\\Tool\\bin\\..|lib|Tool.jar", "C:\\Apps\\Tool\\bin\\..|lib|Tool.bmp"},
        NameCase{"C:\\My.Apps\\bin\\Tool.exe", "C:\\My.Apps\\bin\\Tool", "C:\\My.Apps\\bin\\",
                 "Tool", "C:\\My.Apps\\bin\\..|config|Tool.env",
                 "C:\\My.Apps\\bin\\..|lib|Tool.jar", "C:\\My.Apps\\bin\\..|lib|Tool.bmp"},
        NameCase{"/opt/acme.d/bin/Acme", "/opt/acme.d/bin/Acme", "/opt/acme.d/bin/", "Acme",
                 "/opt/acme.d/bin/..|config|Acme.env", "/opt/acme.d/bin/..|lib|Acme.jar",
                 "/opt/acme.d/bin/..|lib|Acme.bmp"}));

TEST_F(ProgNameOverride, WithoutSeparatorKeepsTheWholeNameAsDirAndTheOldEndName) {
    setProgBaseName("C:\\Apps\\Tool\\bin\\Tool.exe");
    getProgBaseDir();
    EXPECT_STREQ(progEndName, "Tool");
    setProgBaseName("Other.exe");
    EXPECT_STREQ(getProgBaseName(), "Other");
    EXPECT_STREQ(getProgBaseDir(), "Other");
    EXPECT_STREQ(progEndName, "Tool");
    setProgBaseName(nullptr); // changes nothing
    EXPECT_STREQ(getProgBaseName(), "Other");
}

TEST(SplitPath, CutsAfterTheLastSeparatorOfEitherKind) {
    char* path = nullptr;
    char* end = nullptr;
    strSet(&path, "a/b\\c.d");
    splitPath(path, &end);
    EXPECT_STREQ(path, "a/b\\");
    EXPECT_STREQ(end, "c.d");
    strSet(&path, "plain");
    splitPath(path, &end);
    EXPECT_STREQ(path, "plain");
    EXPECT_STREQ(end, "c.d");
    splitPath(nullptr, &end);
    strFree(&path);
    strFree(&end);
}
} // namespace
