// How stb_image is built here: PNG only, from memory, no floating-point formats, and no
// thread-local error text (the splash decodes on one thread at a time).
#pragma once

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_THREAD_LOCALS
#define STBI_MAX_DIMENSIONS 16384
