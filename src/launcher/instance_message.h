// What a later launch and the running instance say to each other. Integers are 32-bit little
// endian. The instance speaks first, once it can take command lines:
//   hello    "LSIH" version
//   message  "LSIM" version length, then length bytes: count, and count elements, each a
//            length and its bytes (no NUL). Element 0 is the sender's current directory, the
//            rest are its arguments after the program path.
//   reply    one byte: 'A' taken (processCmdLine has returned), 'R' refused, 'E' the instance
//            is ending and took nothing (the sender tries again and may become the instance)
#pragma once

#include <cstddef>
#include <cstdint>

const uint32_t instanceProtocolVersion = 1;
const size_t instanceHelloSize = 8;
const size_t instanceHeaderSize = 12;
// Bounds on what an instance reads: a Linux command line may be 2 MiB; nothing larger is read.
const uint32_t instanceMaxBodySize = 4u * 1024 * 1024;
const uint32_t instanceMaxElements = 65536;
const char instanceReplyTaken = 'A';
const char instanceReplyRefused = 'R';
const char instanceReplyEnding = 'E';

void encodeInstanceHello(unsigned char hello[instanceHelloSize]);
// 1 when the hello is one of ours, of this version.
int checkInstanceHello(const unsigned char hello[instanceHelloSize]);

// The whole message for the directory and the arguments, malloc'd, its size in *size; null
// when it would pass the bounds above or memory runs out.
unsigned char* encodeInstanceMessage(const char* dir, int argc, char* const* argv, size_t* size);
// The body's length from a header, or 0 with *why set when the header is not ours, of another
// version, or announces a body past the bound.
uint32_t decodeInstanceHeader(const unsigned char header[instanceHeaderSize], const char** why);
// The body's elements as a malloc'd vector of malloc'd texts (*count of them, at least one);
// null with *why set when the body is malformed.
char** decodeInstanceBody(const unsigned char* body, uint32_t size, int* count, const char** why);
void freeInstanceElements(int count, char** elements);

// The endpoint's name: the application's name (letters, digits, '-', '_' and '.' kept, any
// other byte as '_', at most 40 bytes), '-', and 16 hex digits of a hash of the directory.
char* instanceEndpointName(const char* appName, const char* installDir);
