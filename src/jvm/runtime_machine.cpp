#include "jvm/runtime_machine.h"

#include "platform/platform.h"
#include "support/little_endian.h"
#include "support/strings.h"

#include <cstdint>

namespace {
struct MachineName {
    unsigned code;
    const char* name;
};
// ELF's e_machine.
const MachineName elfMachines[] = {
    {3, "x86"}, {40, "arm"}, {62, "x86_64"}, {183, "aarch64"}, {243, "riscv"}, {21, "ppc64"},
};
// The PE file header's Machine.
const MachineName peMachines[] = {
    {0x14c, "x86"},
    {0x1c4, "arm"},
    {0x8664, "x86_64"},
    {0xaa64, "aarch64"},
};

template <size_t N> const char* nameOf(const MachineName (&table)[N], unsigned code) {
    for (const MachineName& entry : table)
        if (entry.code == code)
            return entry.name;
    return "unknown machine";
}

const char* readMachine(PlatformReadFile* file, uint64_t size, const char** why) {
    uint8_t head[64];
    if (size < sizeof head || !platformReadFileAt(file, 0, head, sizeof head)) {
        *why = "library too short to be one";
        return nullptr;
    }
    if (head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') {
        // e_ident[EI_DATA] 1: little-endian, as every machine we name is.
        if (head[5] != 1) {
            *why = "big-endian ELF library";
            return nullptr;
        }
        unsigned machine = readLe16(head + 18);
        // EI_CLASS 1: a 32-bit image, whatever its machine says.
        return head[4] == 1 && machine == 62 ? "x32" : nameOf(elfMachines, machine);
    }
    if (head[0] == 'M' && head[1] == 'Z') {
        uint32_t peOffset = readLe32(head + 0x3c);
        uint8_t pe[6];
        if ((uint64_t)peOffset + sizeof pe > size ||
            !platformReadFileAt(file, peOffset, pe, sizeof pe) || pe[0] != 'P' || pe[1] != 'E' ||
            pe[2] != 0 || pe[3] != 0) {
            *why = "library without a PE header";
            return nullptr;
        }
        return nameOf(peMachines, readLe16(pe + 4));
    }
    *why = "library is neither ELF nor PE";
    return nullptr;
}
} // namespace

const char* libraryMachine(const char* path, const char** why) {
    static const char* unused;
    if (!why)
        why = &unused;
    uint64_t size = 0;
    PlatformReadFile* file = path ? platformOpenReadFile(path, &size) : nullptr;
    if (!file) {
        *why = "no JVM library";
        return nullptr;
    }
    const char* machine = readMachine(file, size, why);
    platformCloseReadFile(file);
    return machine;
}

const char* releaseMachine(const char* osArch) {
    static const char* const aliases[][2] = {
        {"amd64", "x86_64"},    {"x64", "x86_64"}, {"x86_64", "x86_64"}, {"arm64", "aarch64"},
        {"aarch64", "aarch64"}, {"i386", "x86"},   {"i586", "x86"},      {"i686", "x86"},
        {"x86", "x86"},         {"arm", "arm"},
    };
    if (!osArch)
        return "";
    for (const auto& alias : aliases)
        if (strEqualsIgnoreCase(osArch, alias[0]))
            return alias[1];
    return osArch;
}
