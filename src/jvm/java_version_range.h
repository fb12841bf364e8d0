// The feature releases an application accepts ("-useJavaVersion"): "17" (that one), "17+"
// (17 or later) or "17..21" (17 to 21, both included).
#pragma once

#include <cstddef>

struct JavaVersionRange {
    int low;
    int high; // 0: no upper bound
};

// 1 when the text is one of the three forms (blanks around it allowed), 0 otherwise.
int parseJavaVersionRange(const char* text, JavaVersionRange* range);
int javaVersionInRange(const JavaVersionRange* range, int feature);
// "Java 17", "Java 17 or later", "Java 17 to 21", into the buffer.
void describeJavaVersionRange(const JavaVersionRange* range, char* buffer, size_t size);
