/*
 * Tests the message that carries a directory and command-line arguments to another instance, and
 * the name under which that instance is reached. The helpers encode and decode wrap the C
 * functions, copy their results into vectors and free the originals, so the tests can compare
 * plain values. decode goes through header, length and body in turn and gives a refusal as text,
 * which lets a table damage one valid message in many ways and name the reason expected for each.
 */
#include "launcher/instance_message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
// A null message, meaning that the sender refused, becomes an empty vector, which decode then
// reports as short.
std::vector<unsigned char> encode(const char* dir, std::vector<const char*> args) {
    size_t size = 0;
    unsigned char* message =
        encodeInstanceMessage(dir, (int)args.size(), const_cast<char* const*>(args.data()), &size);
    std::vector<unsigned char> bytes;
    if (message)
        bytes.assign(message, message + size);
    free(message);
    return bytes;
}

// The elements of a whole message, or {"refused: <why>"}.
std::vector<std::string> decode(const std::vector<unsigned char>& bytes) {
    const char* why = "";
    if (bytes.size() < instanceHeaderSize)
        return {"refused: short"};
    // The header is judged by itself first, because it tells how long the body has to be. A size
    // of 0 means refused, with the reason in why.
    uint32_t size = decodeInstanceHeader(bytes.data(), &why);
    if (!size)
        return {std::string("refused: ") + why};
    // Has to match exactly: a byte too many is refused here just like a byte too few.
    if (bytes.size() - instanceHeaderSize != size)
        return {"refused: length"};
    int count = 0;
    char** elements = decodeInstanceBody(bytes.data() + instanceHeaderSize, size, &count, &why);
    if (!elements)
        return {std::string("refused: ") + why};
    // Copied before the elements are freed; the strings must not point into them.
    std::vector<std::string> out(elements, elements + count);
    freeInstanceElements(count, elements);
    return out;
}

// Writes the low byte first, the order the message uses, into bytes that must already be there.
void put32(std::vector<unsigned char>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++)
        bytes[at + i] = (unsigned char)(value >> (8 * i));
}
} // namespace

// The directory travels as the first element. The empty argument at the end must survive as an
// element of its own, and bytes above 0x7f must come back unchanged.
TEST(InstanceMessage, RoundTripKeepsEveryByte) {
    const char* cyrillic = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82";
    EXPECT_EQ(decode(encode("/home/u/docs", {"report.txt", cyrillic, "two words", ""})),
              (std::vector<std::string>{"/home/u/docs", "report.txt", cyrillic, "two words", ""}));
    EXPECT_EQ(decode(encode("C:\\work", {})), std::vector<std::string>{"C:\\work"});
}

// One way of damaging the valid message of 33 bytes. With the length at 27 raised from 2 to 3, for
// instance, the last element would need bytes 31 to 33, but the message ends with byte 32.
struct Mangle {
    const char* name;
    void (*apply)(std::vector<unsigned char>&);
    const char* expected;
};

class InstanceMessageRefused : public ::testing::TestWithParam<Mangle> {};

TEST_P(InstanceMessageRefused, IsRefused) {
    std::vector<unsigned char> bytes = encode("/d", {"a", "bc"});
    // Shows that the message is accepted before it is damaged, so the refusal below can only come
    // from the change.
    ASSERT_EQ(decode(bytes), (std::vector<std::string>{"/d", "a", "bc"})); // the control
    GetParam().apply(bytes);
    EXPECT_EQ(decode(bytes), std::vector<std::string>{GetParam().expected});
}

// Body: count at 12, then "/d" length at 16, "a" at 22, "bc" at 27.
INSTANTIATE_TEST_SUITE_P(
    Table, InstanceMessageRefused,
    ::testing::Values(
        Mangle{"magic", [](std::vector<unsigned char>& b) { b[0] = 'X'; },
               "refused: not a command-line message"},
        Mangle{"version", [](std::vector<unsigned char>& b) { put32(b, 4, 2); },
               "refused: a message of another version"},
        Mangle{"oversized", [](std::vector<unsigned char>& b) { put32(b, 8, 0x7fffffff); },
               "refused: a message of a size out of bounds"},
        Mangle{"zero elements", [](std::vector<unsigned char>& b) { put32(b, 12, 0); },
               "refused: a malformed message"},
        Mangle{"too many elements", [](std::vector<unsigned char>& b) { put32(b, 12, 4); },
               "refused: a malformed message"},
        Mangle{"element past the end", [](std::vector<unsigned char>& b) { put32(b, 27, 3); },
               "refused: a malformed message"},
        Mangle{"huge element", [](std::vector<unsigned char>& b) { put32(b, 16, 0xffffffff); },
               "refused: a malformed message"},
        Mangle{"trailing byte",
               [](std::vector<unsigned char>& b) {
                   // The size in the header is raised along with the extra byte. Otherwise the
                   // length check in decode would refuse the message before the body was ever
                   // looked at.
                   b.push_back('x');
                   put32(b, 8, (uint32_t)(b.size() - instanceHeaderSize));
               },
               "refused: a malformed message"},
        Mangle{"NUL inside", [](std::vector<unsigned char>& b) { b[21] = 0; },
               "refused: a malformed message"}),
    [](const ::testing::TestParamInfo<Mangle>& info) {
        std::string name = info.param.name;
        // Blanks are not allowed in the names of parameterized tests.
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST(InstanceMessage, SenderRefusesWhatNoInstanceWouldRead) {
    std::string big(instanceMaxBodySize, 'x');
    // Starts at 1 so that the check for 0 proves the function sets it when it refuses.
    size_t size = 1;
    const char* args[] = {big.c_str()};
    // The argument alone fills the largest body allowed, so the count and the lengths push it
    // over.
    EXPECT_EQ(encodeInstanceMessage("/d", 1, const_cast<char* const*>(args), &size), nullptr);
    EXPECT_EQ(size, 0u);
    std::string fits(1000, 'x');
    // Points into fits, which has to live until the message has been encoded.
    args[0] = fits.c_str();
    unsigned char* message = encodeInstanceMessage("/d", 1, const_cast<char* const*>(args), &size);
    EXPECT_NE(message, nullptr);
    free(message);
}

// The name is the application's, with the blank replaced, then a hyphen and 16 characters that
// depend on the directory. The same input gives the same name again, which is how a second start
// finds the first. The caller frees each name.
TEST(InstanceMessage, EndpointNameFromAppAndDirectory) {
    char* a = instanceEndpointName("Acme Editor", "/opt/acme/bin");
    char* b = instanceEndpointName("Acme Editor", "/opt/acme2/bin");
    char* c = instanceEndpointName("Acme Editor", "/opt/acme/bin");
    std::string first = a;
    EXPECT_EQ(first.substr(0, 12), "Acme_Editor-");
    EXPECT_EQ(first.size(), 12u + 16u);
    EXPECT_NE(first, std::string(b)); // two installations never meet
    EXPECT_EQ(first, std::string(c));
    free(a);
    free(b);
    free(c);
    char* longName = instanceEndpointName(std::string(100, 'n').c_str(), "/x");
    // Of the 100 characters only 40 are kept, then come the hyphen and the 16 characters: 57 in
    // all.
    EXPECT_EQ(strlen(longName), 40u + 1u + 16u);
    free(longName);
}
