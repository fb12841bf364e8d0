/*
 * Lays out an installation on disk through InstallTree, then checks the class path and library
 * path that discovery builds from it, entry by entry and in order. Expected lists are written as
 * patterns, which expand fills in with the tree's base directory and the platform's separators. A
 * separate test builds directory links that lead back to their parent and checks where the scan
 * stops and what it logs. The remaining tests cover the string helpers endsWith and
 * endsWithSeparator.
 */
#include "install_tree.h"
#include "platform/platform.h"
#include "settings/class_path.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// "{B}" stands for the launcher's directory with its trailing separator, '|' for the
// platform's path separator and ';' for its list separator.
std::string expand(const std::string& pattern, const std::string& baseDir) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); i++) {
        if (pattern.compare(i, 3, "{B}") == 0) {
            out += baseDir;
            // Together with the loop's own step this passes the three characters of the mark.
            i += 2;
        } else if (pattern[i] == '|') {
            out += platformDirSeparator;
        } else if (pattern[i] == ';') {
            out += platformListSeparator;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// The two expected lists are patterns for expand, because the base directory is known only once
// the tree exists.
struct LayoutCase {
    const char* title;
    std::vector<std::string> dirs;  // below the root; "cwd/..." is the current directory
    std::vector<std::string> files; // below the root
    std::vector<const char*> args;
    const char* classPath;
    const char* libraryPath;
};

class DiscoveryTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DiscoveryTest, BuildsBothListsFromTheLayout) {
    const LayoutCase& c = GetParam();
    // Each case gets a fresh tree. Directories, files and arguments must all be in place before
    // the two calls below, which read them.
    InstallTree tree;
    for (const std::string& d : c.dirs)
        tree.mkdir(d);
    for (const std::string& f : c.files)
        tree.file(f);
    for (const char* a : c.args)
        tree.arg(a);
    EXPECT_EQ(getClassPath(), expand(c.classPath, tree.baseDir)) << c.title;
    EXPECT_EQ(getLibraryPath(), expand(c.libraryPath, tree.baseDir)) << c.title;
}

// The installation of the worked example: config, no data, lib with two jars, a jar directory
// with a jar in it, and a class directory.
const std::vector<std::string> exampleDirs = {"config", "lib/plugins_jar", "lib/res_clp"};
const std::vector<std::string> exampleFiles = {"lib/Tool.jar", "lib/ext.jar",
                                               "lib/plugins_jar/a.jar"};
// Subdirectories come before their parent, and lib appears twice: once after its class
// directories, and once after its jar directories, in front of its own jars.
const char exampleAbsolute[] =
    "{B}..|config;{B}..|lib|res_clp;{B}..|lib;{B}..|lib|plugins_jar;"
    "{B}..|lib|plugins_jar|a.jar;{B}..|lib;{B}..|lib|ext.jar;{B}..|lib|Tool.jar";

// Takes the first list by value, so the shared example lists stay unchanged.
std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The cases pin down order and matching. Suffixes are case-sensitive, so lib/x.JAR is left out,
// and so is lib/y_clp, because it is a file and not a directory. A directory called dir.jar is
// listed like a jar. With both path options the result is absolute. In the library path libs_amd64
// and its subdirectories come before the other _libs directories, and Tool in the current
// directory comes before lib. An empty installation gives two empty strings.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DiscoveryTest,
    ::testing::Values(
        LayoutCase{"worked example", exampleDirs, exampleFiles, {}, exampleAbsolute, "{B}..|lib"},
        LayoutCase{"worked example, relative",
                   exampleDirs,
                   exampleFiles,
                   {"-makeRelativePaths"},
                   "..|config;..|lib|res_clp;..|lib;..|lib|plugins_jar;..|lib|plugins_jar|a.jar;"
                   "..|lib;..|lib|ext.jar;..|lib|Tool.jar",
                   "..|lib"},
        LayoutCase{"both path options: anchored",
                   exampleDirs,
                   exampleFiles,
                   {"-makeRelativePaths", "-makeAbsolutePaths"},
                   exampleAbsolute,
                   "{B}..|lib"},
        LayoutCase{"library example",
                   plus(exampleDirs, {"lib/libs_amd64/gfx_libs"}),
                   exampleFiles,
                   {},
                   exampleAbsolute,
                   "{B}..|lib|libs_amd64|gfx_libs;{B}..|lib|libs_amd64;{B}..|lib"},
        LayoutCase{"empty installation", {}, {}, {}, "", ""},
        LayoutCase{"nested jar directories, suffixes case-sensitive",
                   {"lib/a_jar/b_jar"},
                   {"lib/a_jar/b_jar/c.jar", "lib/x.JAR", "lib/y_clp"},
                   {},
                   "{B}..|lib;{B}..|lib|a_jar|b_jar;{B}..|lib|a_jar|b_jar|c.jar;{B}..|lib|a_jar;"
                   "{B}..|lib",
                   "{B}..|lib"},
        LayoutCase{"a directory named _jar, a directory named like a jar, a hidden entry",
                   {"lib/_jar", "lib/dir.jar", "lib/.hidden_clp"},
                   {"lib/_jar/x.jar"},
                   {},
                   "{B}..|lib|.hidden_clp;{B}..|lib;{B}..|lib|_jar;{B}..|lib|_jar|x.jar;{B}..|lib;"
                   "{B}..|lib|dir.jar",
                   "{B}..|lib"},
        LayoutCase{"Tool directory in the current directory comes first",
                   {"cwd/Tool/x_clp", "cwd/Tool/y_jar", "cwd/Tool/z_libs",
                    "cwd/Tool/libs_amd64/w_libs", "lib/Tool/libs_amd64", "lib/v_libs"},
                   {"cwd/Tool/t.jar", "cwd/Tool/y_jar/y.jar"},
                   {"-makeRelativePaths"},
                   "Tool|x_clp;Tool;Tool|y_jar;Tool|y_jar|y.jar;Tool;Tool|t.jar;"
                   "..|lib|Tool;..|lib|Tool;..|lib;..|lib",
                   "Tool|libs_amd64|w_libs;Tool|libs_amd64;Tool|z_libs;Tool;"
                   "..|lib|Tool|libs_amd64;..|lib|Tool;..|lib|v_libs;..|lib"}));

TEST(Discovery, LinkLoopsEndAndFollowOneLinkAChain) {
    InstallTree tree;
    tree.mkdir("lib/b_clp");
    // The error-code form of the link calls does not throw, so a system that refuses directory
    // links skips the test instead of failing it.
    std::error_code failed;
    // A link target is resolved from the directory that holds the link: "." makes a_clp lead to
    // lib, and ".." makes b_clp/up_clp lead to lib as well.
    fs::create_directory_symlink(".", tree.root / "lib" / "a_clp", failed);
    if (!failed)
        fs::create_directory_symlink("..", tree.root / "lib" / "b_clp" / "up_clp", failed);
    if (failed)
        GTEST_SKIP() << "no directory links here: " << failed.message();
    tree.arg("-makeRelativePaths");
    // a_clp is lib itself: scanned once, the links inside it are not followed. b_clp/up_clp
    // leads back to lib: followed once from b_clp, not again from inside.
    const std::string expected = expand("..|lib|a_clp|b_clp;..|lib|a_clp;..|lib|b_clp|up_clp|b_clp;"
                                        "..|lib|b_clp|up_clp;..|lib|b_clp;..|lib;..|lib",
                                        tree.baseDir);
    // The path is relative here too, because of "-makeRelativePaths". a_clp|a_clp is the first
    // link met again through a link.
    const std::string skipped = expand(
        "appendPathEntries: link inside a linked directory not followed: ..|lib|a_clp|a_clp\n",
        tree.baseDir);
    // The skip is news only in a trace: without "-doLog" it is not logged.
    EXPECT_EQ(getClassPath(), expected);
    EXPECT_EQ(tree.log().find("appendPathEntries"), std::string::npos) << tree.log();
    // The arguments are added after the first call, so the second call has to scan again for the
    // skip to reach the log. Its result must stay the same.
    tree.arg("-doLog");
    tree.arg("createJvm");
    EXPECT_EQ(getClassPath(), expected);
    std::string log = tree.log();
    EXPECT_NE(log.find(skipped), std::string::npos) << log;
}

struct EndsCase {
    const char* name;
    const char* suffix;
    int endsWith;
};

class EndsWithTest : public ::testing::TestWithParam<EndsCase> {};

TEST_P(EndsWithTest, ComparesTheEndCaseSensitively) {
    const EndsCase& c = GetParam();
    // Compares with exactly 1 or 0, so another nonzero result would fail.
    EXPECT_EQ(endsWith(c.name, c.suffix), c.endsWith) << c.name << " / " << c.suffix;
}

// "jar" is shorter than "_jar", so a comparison counted back from the end would start before the
// name. Null on either side gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, EndsWithTest,
                         ::testing::Values(EndsCase{"ext.jar", ".jar", 1},
                                           EndsCase{"Tool.JAR", ".jar", 0},
                                           EndsCase{"_jar", "_jar", 1}, EndsCase{"jar", "_jar", 0},
                                           EndsCase{nullptr, "_jar", 0},
                                           EndsCase{"a_jar", nullptr, 0}));

TEST(EndsWithSeparator, EitherSlashButNotEmptyOrNull) {
    // Both slashes must count on whatever platform the test runs, since nothing here depends on
    // platformDirSeparator.
    EXPECT_EQ(endsWithSeparator("a\\"), 1);
    EXPECT_EQ(endsWithSeparator("a/"), 1);
    EXPECT_EQ(endsWithSeparator("a"), 0);
    EXPECT_EQ(endsWithSeparator(""), 0);
    EXPECT_EQ(endsWithSeparator(nullptr), 0);
}
} // namespace
