// The machine a runtime is built for, told before anything of it is loaded: from its JVM
// library's ELF or PE header, and from the OS_ARCH of its release file.
#pragma once

// "x86_64", "x86", "aarch64", "arm" or another short name for the machine of the library at
// path; null, with *why set to a static text, when the file is missing or is neither an ELF
// nor a PE image.
const char* libraryMachine(const char* path, const char** why);

// The same names for a release file's OS_ARCH ("amd64" is "x86_64", "arm64" is "aarch64");
// an unknown value is returned as it is.
const char* releaseMachine(const char* osArch);
