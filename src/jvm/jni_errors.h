// Names and texts of the JNI return codes, for the messages of a failed VM creation.
#pragma once

#include <cstdint>

const char* jniErrorName(int32_t code);
const char* jniErrorText(int32_t code);
