#include "jvm/app_cds_log_scan.h"

#include "jvm/app_cds_files.h"
#include "jvm/app_cds_integrity.h"
#include "platform/platform.h"
#include "support/strings.h"

#include <cstdio>
#include <cstring>

uint32_t fileTextsFound(const char* path, const char* const* texts, int count) {
    // The whole file, read once in pieces, since a create step with a long log writes its
    // result last.
    FILE* file = fopen(path, "rb");
    if (!file)
        return 0;
    count = count < 32 ? count : 32;
    size_t lengths[32];
    size_t longest = 1;
    for (int t = 0; t < count; t++) {
        lengths[t] = strlen(texts[t]);
        longest = lengths[t] > longest ? lengths[t] : longest;
    }
    char buffer[16384];
    size_t kept = 0;
    uint32_t found = 0;
    for (;;) {
        size_t got = fread(buffer + kept, 1, sizeof buffer - 1 - kept, file);
        if (got == 0)
            break;
        size_t filled = kept + got;
        for (int t = 0; t < count; t++)
            for (size_t i = 0; !(found & (1u << t)) && i + lengths[t] <= filled; i++)
                if (memcmp(buffer + i, texts[t], lengths[t]) == 0)
                    found |= 1u << t;
        // The end of this piece may hold the start of a text.
        kept = filled < longest ? filled : longest - 1;
        memmove(buffer, buffer + filled - kept, kept);
    }
    fclose(file);
    return found;
}

int fileHoldsText(const char* path, const char* text) {
    return fileTextsFound(path, &text, 1) != 0;
}

int checkCdsMapping(const char* base, const char* useLog, const char* archive, const char* marker) {
    // Each region's checksum is verified as it is mapped: the last one mapped, and none
    // refused. A VM that finds the class path changed checks it after mapping, and then
    // unmaps the regions it had mapped (a bitmap region is unmapped in any case).
    const char* const texts[] = {marker, "verification failed",
                                 "UseSharedSpaces: ", "Unmapping region #0", "Unmapping region #1"};
    int mapped = fileTextsFound(useLog, texts, 5) == 1; // the marker, and none of the others
    platformRemoveFile(useLog);
    if (!mapped)
        refuseCdsArchive(base, archive, "The VM did not map the archive");
    return mapped;
}

void refuseCdsArchive(const char* base, const char* archive, const char* why) {
    char* refused = nullptr;
    strSet(&refused, base);
    strAppend(&refused, ".refused");
    char* line = nullptr;
    strSet(&line, why);
    if (platformGetFileInfo(refused, nullptr, nullptr, nullptr)) {
        char* disabled = nullptr;
        strSet(&disabled, base);
        strAppend(&disabled, ".off");
        platformCreateNewFile(disabled, "");
        strAppend(&line, ", a second time: no archive for this key");
        strFree(&disabled);
    } else {
        platformCreateNewFile(refused, "");
        strAppend(&line, ": it is made anew once");
    }
    cdsTrace(line, archive);
    platformRemoveFile(archive);
    removeArchiveSum(archive);
    strFree(&line);
    strFree(&refused);
}
