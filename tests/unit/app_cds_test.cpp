#include "install_tree.h"
#include "jvm/runtime_release.h"
#include "settings/archivable_class_path.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
struct VersionCase {
    const char* release; // null: no release file
    int version;
};

class RuntimeJavaVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(RuntimeJavaVersionTest, ReadsTheFeatureRelease) {
    InstallTree tree;
    if (GetParam().release)
        tree.file("jre/release", GetParam().release);
    EXPECT_EQ(runtimeJavaVersion((tree.root / "jre").string().c_str()), GetParam().version)
        << (GetParam().release ? GetParam().release : "(none)");
}

INSTANTIATE_TEST_SUITE_P(
    Table, RuntimeJavaVersionTest,
    ::testing::Values(VersionCase{"JAVA_VERSION=\"1.8.0_392\"\n", 8},
                      VersionCase{"IMPLEMENTOR=\"x\"\nJAVA_VERSION=\"17.0.15\"\nMODULES=\"a\"\n",
                                  17},
                      VersionCase{"JAVA_VERSION=\"25\"", 25},
                      VersionCase{"JAVA_VERSION=21.0.1\n", 21},
                      VersionCase{"JAVA_RUNTIME_VERSION=\"25.0.3+9\"\n", 0},
                      VersionCase{"JAVA_VERSION=\"\"\n", 0}, VersionCase{nullptr, 0}));

struct ArchivableCase {
    const char* title;
    std::vector<const char*> files; // below lib/
    const char* blocking;           // below the root; null: archivable
};

class ArchivableClassPathTest : public ::testing::TestWithParam<ArchivableCase> {};

TEST_P(ArchivableClassPathTest, LeavesOutDirectoriesWithNothingToLoad) {
    const ArchivableCase& c = GetParam();
    InstallTree tree;
    tree.file("lib/Tool.jar");
    for (const char* file : c.files)
        tree.file(std::string("lib/") + file);
    const char sep[2] = {platformListSeparator, '\0'};
    std::string lib = (tree.root / "lib").string();
    std::string jar = (tree.root / "lib" / "Tool.jar").string();
    std::string classPath = lib + sep + jar + sep + (tree.root / "missing").string();
    char* blocking = nullptr;
    char* archivable = archivableClassPath(classPath.c_str(), &blocking);
    if (c.blocking) {
        EXPECT_EQ(archivable, nullptr) << c.title;
        ASSERT_NE(blocking, nullptr) << c.title;
        EXPECT_EQ(std::string(blocking), lib) << c.title;
    } else {
        ASSERT_NE(archivable, nullptr) << c.title;
        // A directory that is not there holds nothing either, and keeps its place.
        EXPECT_EQ(std::string(archivable), jar + sep + (tree.root / "missing").string()) << c.title;
        EXPECT_EQ(blocking, nullptr) << c.title;
    }
    strFree(&archivable);
    strFree(&blocking);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArchivableClassPathTest,
    ::testing::Values(ArchivableCase{"jars only", {"a.JAR"}, nullptr},
                      ArchivableCase{"splash bitmap and native libraries",
                                     {"Tool.bmp", "x.dll", "libx.so", "libx.so.1"},
                                     nullptr},
                      ArchivableCase{"layout directories",
                                     {"x_jar/readme.txt", "y_clp/a/B.class", "z_libs/notes.txt",
                                      "libs_amd64/notes.txt", "java/release", "java_amd64/release"},
                                     nullptr},
                      ArchivableCase{"the environment file", {"Tool.env"}, nullptr},
                      ArchivableCase{"the splash in each form",
                                     {"Tool.png", "Tool@2x.png", "Tool@1.5x.png", "Tool.BMP"},
                                     nullptr},
                      ArchivableCase{"another image", {"Tool@3x.png"}, "lib"},
                      ArchivableCase{"another bitmap", {"Other.bmp"}, "lib"},
                      ArchivableCase{"another environment file", {"Other.env"}, "lib"},
                      ArchivableCase{"a settings file", {"app.properties"}, "lib"},
                      ArchivableCase{"a resource in a subdirectory", {"images/icon.png"}, "lib"},
                      ArchivableCase{"a jar in a subdirectory", {"plugins/p.jar"}, nullptr}));
} // namespace
