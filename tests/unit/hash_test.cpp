#include "support/hash.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {
// Published FNV-1a 64-bit vectors: the keys in users' caches depend on these values staying.
TEST(Fnv1aTest, MatchesThePublishedValues) {
    EXPECT_EQ(fnv1a(fnv1aOffset, "", 0), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnv1a(fnv1aOffset, "a", 1), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(fnv1a(fnv1aOffset, "foobar", 6), 0x85944171f73967e8ULL);
    // Carried on in pieces, the same as in one go.
    EXPECT_EQ(fnv1a(fnv1a(fnv1aOffset, "foo", 3), "bar", 3), 0x85944171f73967e8ULL);
}
} // namespace
