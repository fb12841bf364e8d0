/*
 * Checks how a maximum heap size is read from text, narrowed down by bisection and turned into
 * -Xmx and -Xms options. Where the heap step asks whether a size can be had, it gets
 * thresholdProbe, which passes up to probeLimit and records each size in probes. Both are globals,
 * as are progArgs and the program name, so a test has to fill what its case depends on before it
 * calls sizeJvmHeap. Afterwards the tests compare the option list, the two option indexes, the
 * sizes probed or the text of a log file in the temporary directory.
 */
#include "jvm/heap_size.h"
#include "platform/platform.h"
#include "settings/prog_args.h"
#include "settings/prog_names.h"
#include "support/strings.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {
// 64 bits wide on purpose: 16384 * MiB is 17179869184, which a 32-bit product could not hold.
const uint64_t MiB = 1048576;

// ---------------------------------------------------------------------------------------------
// parseMemSize
// ---------------------------------------------------------------------------------------------

struct SizeCase {
    // May be null, which is a case of its own and has to give 0 like the empty text.
    const char* text;
    int64_t expected;
};

class ParseMemSizeTest : public ::testing::TestWithParam<SizeCase> {};

// The number ends at the first character that is no digit, while the unit is looked for at the
// very end of the text. "1.5g" therefore reads 1 and then g, giving 1073741824, and "512MB" ends
// in B, which is no unit, so it stays 512.
TEST_P(ParseMemSizeTest, ReadsLeadingDigitsAndTheLastCharacterAsUnit) {
    EXPECT_EQ(parseMemSize(GetParam().text), GetParam().expected)
        << (GetParam().text ? GetParam().text : "(null)");
}

// Blanks and a sign may stand in front: "  +7k" is 7 * 1024 = 7168. The last case is the largest
// whole number of GiB that still fits: 8589934591 * 2^30 is 2^63 - 2^30, so it must come out exact
// and not at the limit. The cases before it go over and are held at INT64_MAX or INT64_MIN
// according to their sign.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseMemSizeTest,
    ::testing::Values(SizeCase{nullptr, 0}, SizeCase{"", 0}, SizeCase{"512m", 536870912},
                      SizeCase{"512M", 536870912}, SizeCase{"2G", 2147483648LL},
                      SizeCase{"2g", 2147483648LL}, SizeCase{"1024k", 1048576},
                      SizeCase{"1024K", 1048576}, SizeCase{"1.5g", 1073741824},
                      SizeCase{"512MB", 512}, SizeCase{"12345", 12345}, SizeCase{"abc", 0},
                      SizeCase{"g", 0}, SizeCase{"  +7k", 7168}, SizeCase{"-5M", -5242880},
                      // beyond 64 bits, while reading and while multiplying: held at the limit
                      SizeCase{"99999999999999999999", INT64_MAX},
                      SizeCase{"-99999999999999999999", INT64_MIN},
                      SizeCase{"9000000000G", INT64_MAX}, SizeCase{"-9000000000G", INT64_MIN},
                      SizeCase{"8589934591G", 8589934591LL * 1073741824LL}));

// ---------------------------------------------------------------------------------------------
// The heap test, driven by a probe that passes up to a threshold
// ---------------------------------------------------------------------------------------------

uint64_t probeLimit = 0;
// The sizes asked for, in call order. The probe is a plain function without a context argument, so
// its threshold and its record have to be globals. They outlive a test: one that compares the
// record must clear it first.
std::vector<uint64_t> probes;

// The limit itself passes. That matters in the worked example, where 9088 MiB of heap plus 128 MiB
// of reserve is exactly the limit of 9216 MiB.
int thresholdProbe(uint64_t size) {
    probes.push_back(size);
    return size <= probeLimit;
}

// Takes doubles because the bisection goes down to half a MiB: 9088.5 becomes 9529982976 bytes.
// Halves are exact in binary, so the cast loses nothing.
std::vector<uint64_t> inMiB(std::vector<double> sizes) {
    std::vector<uint64_t> bytes;
    for (double s : sizes)
        bytes.push_back((uint64_t)(s * MiB));
    return bytes;
}

// 16384 fails and 8192 passes, so the search goes on between them: 12288, 10240 and 9216 fail,
// 8704, 8960 and 9088 pass, and from there on all sizes fail. After 9089 the gap is 1 MiB and is
// halved once more; after 9088.5 it is below 1 MiB and the search stops with the last size that
// passed.
TEST(RunHeapTest, BisectsToWithinOneMiBOfTheLargestPassingSize) {
    // 16 GiB asked, reservations pass up to 9216 MiB, 128 MiB reserve: the worked example.
    probeLimit = 9216 * MiB;
    probes.clear();
    uint64_t result = runHeapTest(16384 * MiB, 128 * MiB, thresholdProbe);
    // The result is the heap size without the reserve: 9216 - 128 = 9088.
    EXPECT_EQ(result, 9088 * MiB);
    std::vector<double> tests = {16384, 8192, 12288, 10240, 9216, 8704, 8960, 9088,
                                 9152,  9120, 9104,  9096,  9092, 9090, 9089, 9088.5};
    // The table lists heap sizes, whereas the probe sees each of them with the reserve added, so
    // the first one is 16384 + 128 = 16512 MiB.
    for (double& t : tests)
        t += 128;
    EXPECT_EQ(probes, inMiB(tests));
}

// With a limit of 0 even the reserve alone is too much, so the lower bound stays at 0 and becomes
// the result. The first probe is 64 + 128 = 192 MiB. The last must lie below 129 MiB, which shows
// that heap sizes were tried down to less than 1 MiB before the search gave up.
TEST(RunHeapTest, NothingPassingEndsAtZero) {
    probeLimit = 0;
    probes.clear();
    EXPECT_EQ(runHeapTest(64 * MiB, 128 * MiB, thresholdProbe), 0u);
    EXPECT_EQ(probes.front(), 192 * MiB);
    EXPECT_LT(probes.back(), 129 * MiB);
}

// ---------------------------------------------------------------------------------------------
// sizeJvmHeap on an option list
// ---------------------------------------------------------------------------------------------

const char* const envNames[] = {"USEMAXMEMJVM", "NOXMXTEST", "RESERVEEXTRAJVMMEM", "AUTOXMSRATIO",
                                "DOLOG"};

// One run of sizeJvmHeap: what goes in, how far the probe passes, and what the list and the probe
// record must look like afterwards. An empty probesMiB is a real expectation, namely that no probe
// ran.
struct HeapCase {
    const char* title;
    std::vector<const char*> args;     // launcher arguments after the program path
    std::vector<const char*> options;  // the option list before the step
    uint64_t limit;                    // largest probe that passes
    std::vector<const char*> expected; // the option list after the step
    std::vector<double> probesMiB;     // every probe size, or {-1} for "not checked"
};

// Gives each test an environment without the heap options' variables and leaves progArgs empty
// behind it. progArgs is global, so arguments left over from one test would be read by the next.
class HeapWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        // Done before the test and not after it, since the values could come from the shell that
        // runs the tests as well as from another test.
        for (const char* name : envNames)
            platformSetEnv(name, nullptr);
    }
    void TearDown() override { strListFree(&progArgs.count, &progArgs.items); }
};

// Takes its parameter through WithParamInterface because HeapWorld already derives from
// ::testing::Test. TestWithParam would bring in that base a second time and make it ambiguous.
class SizeJvmHeapTest : public HeapWorld, public ::testing::WithParamInterface<HeapCase> {};

// Searches from the back, so of several options with the prefix the last one is found; -1 means
// there is none. The tests use it both to prepare the indexes for sizeJvmHeap and to check them
// afterwards.
int lastIndexOf(const StringList& list, const char* prefix) {
    // rfind with position 0 can match only at the start of the text, so comparing with 0 asks
    // whether the item begins with the prefix.
    for (int i = list.count - 1; i >= 0; i--)
        if (std::string(list.items[i]).rfind(prefix, 0) == 0)
            return i;
    return -1;
}

void addAll(StringList* list, const std::vector<const char*>& texts) {
    for (const char* t : texts)
        strListAdd(&list->count, &list->items, t, (const char*)nullptr);
}

// Each text must follow the one before it in the log.
void expectInOrder(const std::string& log, const std::vector<const char*>& texts,
                   const char* title) {
    // Moves past each text that was found, so a text listed twice must occur twice. Other lines
    // may stand between two texts.
    size_t at = 0;
    for (const char* text : texts) {
        size_t found = log.find(text, at);
        // ASSERT leaves only this helper, not the test that called it; the caller still goes on to
        // its later checks and frees its list.
        ASSERT_NE(found, std::string::npos) << title << ": " << text << "\n--- log from here:\n"
                                            << log.substr(at);
        at = found + strlen(text);
    }
}

// The option list is built as the caller of the step would hand it over, with both indexes already
// known. After the call the list, the indexes and the probe record are checked, each failure
// naming the case by its title.
TEST_P(SizeJvmHeapTest, SetsTestsAndDerivesHeapOptions) {
    const HeapCase& c = GetParam();
    strListFree(&progArgs.count, &progArgs.items);
    // The program path takes the first place, so the arguments of a case start at the second, as
    // on a real command line.
    strListAdd(&progArgs.count, &progArgs.items, "Tool", (const char*)nullptr);
    addAll(&progArgs, c.args);
    StringList list{};
    addAll(&list, c.options);
    // -1 when the case has no such option. A user's -Xmx or -Xms is known to the step by these
    // indexes, so they must be right before the call.
    int xmx = lastIndexOf(list, "-Xmx");
    int xms = lastIndexOf(list, "-Xms");
    probeLimit = c.limit;
    probes.clear();

    sizeJvmHeap(&list, &xmx, &xms, thresholdProbe);

    // Copied into std::string so that the comparison is by content; comparing the char pointers
    // would compare addresses.
    std::vector<std::string> got(list.items, list.items + list.count);
    std::vector<std::string> want(c.expected.begin(), c.expected.end());
    EXPECT_EQ(got, want) << c.title;
    // The step changes the list, so it has to keep the indexes in line with it: the new place
    // after an -Xmx was added, -1 after it was removed again.
    EXPECT_EQ(xmx, lastIndexOf(list, "-Xmx")) << c.title;
    EXPECT_EQ(xms, lastIndexOf(list, "-Xms")) << c.title;
    // {-1} has to be caught here, before inMiB, because a negative size has no meaningful unsigned
    // value. The case in which nothing passes uses it, as only the resulting list matters there.
    if (c.probesMiB != std::vector<double>{-1}) {
        EXPECT_EQ(probes, inMiB(c.probesMiB)) << c.title;
    }
    strListFree(&list.count, &list.items);
}

// An option the heap step has no reason to touch. It stands in the lists to show that adding and
// removing -Xmx leaves its neighbours alone.
const char* const cp = "-Djava.class.path=x";

// Worked numbers: 9088 MiB is 9529458688 bytes, and 25 % of that is 2382364672. Sizes up to and
// including 10 MiB are dropped although the probe passes. An extra reserve comes on top of the
// usual 128 MiB, so 256M makes 1024 + 384 MiB, and 4G makes 1024 + 4096 + 128. With -noXmxTest the
// limit is 0, so that a probe run by mistake would fail and cost the case its -Xmx.
INSTANTIATE_TEST_SUITE_P(
    Table, SizeJvmHeapTest,
    ::testing::Values(HeapCase{"worked example: 16 probes, then 25 % as -Xms",
                               {"-useMaxMemJvm", "16g", "-autoXmsRatio", "25"},
                               {cp},
                               9216 * MiB,
                               {cp, "-Xmx9529458688", "-Xms2382364672"},
                               {16512, 8320, 12416, 10368, 9344, 8832, 9088, 9216, 9280, 9248, 9232,
                                9224, 9220, 9218, 9217, 9216.5}},
                      HeapCase{"without -useMaxMemJvm nothing happens",
                               {"-autoXmsRatio", "25"},
                               {cp},
                               UINT64_MAX,
                               {cp},
                               {}},
                      HeapCase{"first probe passes: the requested size stays, one probe",
                               {"-useMaxMemJvm", "4g"},
                               {cp},
                               UINT64_MAX,
                               {cp, "-Xmx4294967296"},
                               {4096 + 128}},
                      HeapCase{"-noXmxTest keeps the untested size and ignores -autoXmsRatio",
                               {"-useMaxMemJvm", "4g", "-noXmxTest", "-autoXmsRatio", "50"},
                               {cp},
                               0,
                               {cp, "-Xmx4294967296"},
                               {}},
                      HeapCase{"a user -Xmx wins: nothing added, nothing tested",
                               {"-useMaxMemJvm", "4g", "-autoXmsRatio", "50"},
                               {"-Xmx512m", cp},
                               UINT64_MAX,
                               {"-Xmx512m", cp},
                               {}},
                      HeapCase{"8M passes but is too small: -Xmx removed again",
                               {"-useMaxMemJvm", "8M"},
                               {cp},
                               UINT64_MAX,
                               {cp},
                               {136}},
                      HeapCase{"exactly 10 MiB is too small as well",
                               {"-useMaxMemJvm", "10M", "-autoXmsRatio", "100"},
                               {cp},
                               UINT64_MAX,
                               {cp},
                               {138}},
                      HeapCase{"nothing passes: -Xmx removed, a user -Xms keeps its place",
                               {"-useMaxMemJvm", "1g"},
                               {"-Xms64m", cp},
                               0,
                               {"-Xms64m", cp},
                               {-1}},
                      HeapCase{"ratio above 100 is held at 100",
                               {"-useMaxMemJvm", "2g", "-autoXmsRatio", "150"},
                               {cp},
                               UINT64_MAX,
                               {cp, "-Xmx2147483648", "-Xms2147483648"},
                               {2048 + 128}},
                      HeapCase{"ratio without digits is 0: no -Xms",
                               {"-useMaxMemJvm", "2g", "-autoXmsRatio", "half"},
                               {cp},
                               UINT64_MAX,
                               {cp, "-Xmx2147483648"},
                               {2048 + 128}},
                      HeapCase{"a user -Xms is kept and none is derived",
                               {"-useMaxMemJvm", "2g", "-autoXmsRatio", "50"},
                               {"-Xms100m", cp},
                               UINT64_MAX,
                               {"-Xms100m", cp, "-Xmx2147483648"},
                               {2048 + 128}},
                      HeapCase{"-reserveExtraJvmMem 256M adds 256 MiB to every probe",
                               {"-useMaxMemJvm", "1g", "-reserveExtraJvmMem", "256M"},
                               {cp},
                               UINT64_MAX,
                               {cp, "-Xmx1073741824"},
                               {1024 + 384}},
                      HeapCase{"a reserve of 4 GiB and more does not wrap around 32 bits",
                               {"-useMaxMemJvm", "1g", "-reserveExtraJvmMem", "4G"},
                               {cp},
                               UINT64_MAX,
                               {cp, "-Xmx1073741824"},
                               {1024 + 4096 + 128}},
                      HeapCase{"a reserve of 0 or below counts as malformed and is left out",
                               {"-useMaxMemJvm", "1g", "-reserveExtraJvmMem", "0"},
                               {cp},
                               UINT64_MAX,
                               {cp, "-Xmx1073741824"},
                               {1024 + 128}}));

// Both sizes are read as INT64_MAX, the limit of parseMemSize. The reserve alone is thus at the
// top of the range, so each probe has to be held at INT64_MAX however far the bisection has
// lowered the heap size.
TEST_F(HeapWorld, HugeSizesProbeAtTheTopOfTheRangeWithoutWrapping) {
    strListAdd(&progArgs.count, &progArgs.items, "Tool", "-useMaxMemJvm", "9000000000G",
               "-reserveExtraJvmMem", "9000000000G", (const char*)nullptr);
    StringList list{};
    int xmx = -1, xms = -1;
    // Chosen so that wrapping would show. INT64_MAX twice plus 128 MiB, added in 64 unsigned bits,
    // would come out as 134217726, which is below this limit and would pass.
    probeLimit = 16384 * MiB;
    probes.clear();
    sizeJvmHeap(&list, &xmx, &xms, thresholdProbe);
    // Without this the loop below would succeed on an empty record.
    ASSERT_FALSE(probes.empty());
    for (uint64_t p : probes)
        EXPECT_EQ(p, (uint64_t)INT64_MAX);
    // As no probe passes, the -Xmx that was put in for the test has to be taken out again, leaving
    // nothing.
    EXPECT_EQ(list.count, 0);
    strListFree(&list.count, &list.items);
}

// What the step writes to the log, read from a log file of the test's own.
class HeapLogTest : public HeapWorld {
  protected:
    std::string logPath() { return std::string(progBaseName) + ".log.txt"; }
    // GoogleTest calls only the most derived SetUp, so the one of HeapWorld has to be called by
    // hand or the environment would not be cleared.
    void SetUp() override {
        HeapWorld::SetUp();
        // Has to come before the remove, because logPath is built from progBaseName at the time of
        // the call.
        setProgBaseName((::testing::TempDir() + "heap_size_test").c_str());
        // The log empties its file at the first write of a process and appends afterwards;
        // either way each test then reads only its own lines.
        std::remove(logPath().c_str());
    }
    // Returns the whole file, or an empty text if nothing was logged and the file does not exist.
    std::string newLogText() {
        std::ifstream in(logPath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// No -doLog is given, and the whole log is compared, so the failure report must appear by itself
// and nothing else with it. The last size that passed is 0, hence the last heap test value is 0
// plus the reserve of 128 MiB, 134217728 bytes.
TEST_F(HeapLogTest, FailureIsLoggedWithoutTopics) {
    strListAdd(&progArgs.count, &progArgs.items, "Tool", "-useMaxMemJvm", "1g",
               (const char*)nullptr);
    StringList list{};
    int xmx = -1, xms = -1;
    probeLimit = 0;
    sizeJvmHeap(&list, &xmx, &xms, thresholdProbe);
    EXPECT_EQ(newLogText(), "Heaptest failed for -Xmx parameter: -Xmx1073741824\n"
                            "Parsed 64-bit-value from -Xmx parameter: 1073741824\n"
                            "Reserved memory for JVM during heap test: 134217728\n"
                            "Last heaptest-value: 134217728\n"
                            "Last -Xmx test-value: 0\n"
                            "Removing -Xmx parameter\n");
    strListFree(&list.count, &list.items);
}

TEST_F(HeapLogTest, WorkedExampleLogsUnderTheTopic) {
    strListAdd(&progArgs.count, &progArgs.items, "Tool", "-useMaxMemJvm", "16g", "-autoXmsRatio",
               "25", "-doLog", "createJvm", (const char*)nullptr);
    StringList list{};
    int xmx = -1, xms = -1;
    probeLimit = 9216 * MiB;
    sizeJvmHeap(&list, &xmx, &xms, thresholdProbe);
    std::string log = newLogText();
    // Literals joined into one element must follow each other in the log without a gap; between
    // two elements other lines may stand. In the last element the final probe of 9216.5 MiB is
    // logged as 9216 and fails, and right after it 9216 is named as successful. Both are right:
    // the second is the earlier probe of exactly 9216 MiB, which leaves 9088 without the reserve.
    const std::vector<const char*> expectedInOrder = {
        "-useMaxMemJvm specified, now setting -Xmx parameter and testing it with size [MB]: "
        "16384\n",
        "Found -Xmx parameter: -Xmx17179869184\n",
        "Parsed 64-bit-value from -Xmx parameter: 17179869184\n",
        "Reserving memory for JVM during heap test [MB]: 128\n",
        "Trying to create private heap with size [MB]: 16512\nHeaptest failed for size [MB]: "
        "16512\n",
        "Trying to create private heap with size [MB]: 8320\nHeaptest ok for size [MB]: 8320\n",
        "Trying to create private heap with size [MB]: 9216\nHeaptest failed for size [MB]: "
        "9216\nHeaptest was successful with reserved JVM memory for size [MB]: 9216\n"
        "Now using this value without reserved JVM memory for -Xmx parameter [MB]: 9088\n"
        "Resulting -Xmx parameter: -Xmx9529458688\n"
        "Calculating a -Xms parameter size from autoXmsRatio argument: 25\n"
        "Resulting -Xms parameter: -Xms2382364672\n"};
    expectInOrder(log, expectedInOrder, "worked example");
    strListFree(&list.count, &list.items);
}

// The lines under the topic for the options' other shapes: what must appear, in this order,
// and what must not appear at all.
struct TopicLogCase {
    // Also becomes the name of the test, so two titles must still differ once their punctuation
    // and blanks are replaced by underscores.
    const char* title;
    std::vector<const char*> args;
    std::vector<const char*> options;
    // Searched one after the other by expectInOrder, so the order in the table is part of the
    // expectation.
    std::vector<const char*> inOrder;
    std::vector<const char*> absent;
};

class HeapTopicLogTest : public HeapLogTest, public ::testing::WithParamInterface<TopicLogCase> {};

TEST_P(HeapTopicLogTest, LogsUnderTheTopic) {
    const TopicLogCase& c = GetParam();
    // The topic comes before the arguments of the case, so that a case can end with a bare
    // -useMaxMemJvm that has nothing after it.
    strListAdd(&progArgs.count, &progArgs.items, "Tool", "-doLog", "createJvm",
               (const char*)nullptr);
    addAll(&progArgs, c.args);
    StringList list{};
    addAll(&list, c.options);
    int xmx = lastIndexOf(list, "-Xmx");
    int xms = lastIndexOf(list, "-Xms");
    // Each probe passes, so the requested size survives at once and the log shows the handling of
    // the options rather than the bisection.
    probeLimit = UINT64_MAX;
    sizeJvmHeap(&list, &xmx, &xms, thresholdProbe);
    std::string log = newLogText();
    expectInOrder(log, c.inOrder, c.title);
    // Looked for in the whole log, not just behind the last text that was found.
    for (const char* text : c.absent)
        EXPECT_EQ(log.find(text), std::string::npos) << c.title << ": " << text;
    strListFree(&list.count, &list.items);
}

// Both texts stop right before a number, as the memory figures differ from machine to machine.
const char* const memoryStatusBlock = "### GlobalMemoryStatus ###\n# Memory Load [MB]: ";
const char* const memoryStatusEnd = "\n# Total Phys [MB]: ";

// A ratio of 150 is logged as adjusted to 100, while the line after it still quotes the argument
// as given. "half" counts as 0, so the calculated size is 0 and no -Xms results. A user's -Xms is
// reported once after the heap test and once more when the ratio is ignored, which is why its line
// is listed twice.
INSTANTIATE_TEST_SUITE_P(
    Table, HeapTopicLogTest,
    ::testing::Values(
        TopicLogCase{"yes means no size: physical memory, nothing malformed",
                     {"-useMaxMemJvm", "yes", "-noXmxTest"},
                     {},
                     {memoryStatusBlock, memoryStatusEnd, "\n#############################\n",
                      "-useMaxMemJvm specified, now setting -Xmx parameter and testing it with "
                      "size [MB]: "},
                     {"Malformed"}},
        TopicLogCase{"0 is malformed",
                     {"-useMaxMemJvm", "0", "-noXmxTest"},
                     {},
                     {"Malformed size specifier for argument -useMaxMemJvm: 0\n"
                      "Assuming -useMaxMemJvm was meant to specify maximum available memory\n",
                      memoryStatusBlock},
                     {}},
        TopicLogCase{"no digits is malformed",
                     {"-useMaxMemJvm", "lots", "-noXmxTest"},
                     {},
                     {"Malformed size specifier for argument -useMaxMemJvm: lots\n"
                      "Assuming -useMaxMemJvm was meant to specify maximum available memory\n",
                      memoryStatusBlock},
                     {}},
        TopicLogCase{"a user -Xmx: the status block, then the option is ignored",
                     {"-useMaxMemJvm"},
                     {"-Xmx512m"},
                     {memoryStatusBlock,
                      "#############################\n"
                      "Ignoring useMaxMemJvm option because -Xmx was specified\n"},
                     {"-useMaxMemJvm specified", "Found -Xmx parameter"}},
        TopicLogCase{"a size given: no status block",
                     {"-useMaxMemJvm", "1g", "-noXmxTest"},
                     {},
                     {"-useMaxMemJvm specified, now setting -Xmx parameter and testing it with "
                      "size [MB]: 1024\n"},
                     {"GlobalMemoryStatus", "Found -Xmx parameter"}},
        TopicLogCase{"a user -Xms is reported twice and no -Xms derived",
                     {"-useMaxMemJvm", "1g", "-autoXmsRatio", "50"},
                     {"-Xms100m"},
                     {"Resulting -Xmx parameter: -Xmx1073741824\n"
                      "Resulting -Xms parameter: -Xms100m\n"
                      "Ignoring autoXmsRatio option because -Xms was specified\n"
                      "Resulting -Xms parameter: -Xms100m\n"},
                     {"Calculating a -Xms"}},
        TopicLogCase{"a ratio above 100 is adjusted",
                     {"-useMaxMemJvm", "1g", "-autoXmsRatio", "150"},
                     {},
                     {"autoXmsRatio argument adjusted to: 100\n"
                      "Calculating a -Xms parameter size from autoXmsRatio argument: 150\n"
                      "Resulting -Xms parameter: -Xms1073741824\n"},
                     {}},
        TopicLogCase{"a ratio without digits gives an -Xms too small",
                     {"-useMaxMemJvm", "1g", "-autoXmsRatio", "half"},
                     {},
                     {"Calculating a -Xms parameter size from autoXmsRatio argument: half\n"
                      "Calculated size for -Xms parameter too small: 0\n"},
                     {"adjusted", "Resulting -Xms"}}),
    [](const ::testing::TestParamInfo<TopicLogCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in the name of a parameter. The
        // cast matters because isalnum is undefined for negative values, which a plain char can
        // have.
        std::string name;
        for (const char* p = info.param.title; *p; p++)
            name += isalnum((unsigned char)*p) ? *p : '_';
        return name;
    });

// A size of 0, no digits, or no size at all: the physical memory is asked for.
class PhysicalMemoryTest : public HeapWorld,
                           public ::testing::WithParamInterface<std::vector<const char*>> {};

// The status is read first, and the -Xmx must then give the total in bytes, to the last digit. All
// the cases carry -noXmxTest, so the size is taken over untested and the probeLimit left by an
// earlier test has no influence.
TEST_P(PhysicalMemoryTest, UsesTotalPhysicalMemory) {
    addAll(&progArgs, GetParam());
    PlatformMemoryStatus status{};
    platformGetMemoryStatus(&status);
    // A total of 0 would turn the expected text into -Xmx0 and make the comparison meaningless.
    ASSERT_GT(status.totalPhys, 0u);
    StringList list{};
    int xmx = -1, xms = -1;
    sizeJvmHeap(&list, &xmx, &xms, thresholdProbe);
    // Ends the test on failure, since the next line reads the first item and must not do so on an
    // empty list.
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(std::string(list.items[0]), "-Xmx" + std::to_string(status.totalPhys));
    strListFree(&list.count, &list.items);
}

// These lists include the program name, unlike those of the other tables. In the last one
// -useMaxMemJvm stands at the end and so has no value at all.
INSTANTIATE_TEST_SUITE_P(
    Values, PhysicalMemoryTest,
    ::testing::Values(std::vector<const char*>{"Tool", "-useMaxMemJvm", "0", "-noXmxTest"},
                      std::vector<const char*>{"Tool", "-useMaxMemJvm", "lots", "-noXmxTest"},
                      std::vector<const char*>{"Tool", "-useMaxMemJvm", "yes", "-noXmxTest"},
                      std::vector<const char*>{"Tool", "-noXmxTest", "-useMaxMemJvm"}));
} // namespace
