// --files SRC[=DEST]: the application's data, copied into the installation as it is.
#pragma once

#include "kit/kit_layout.h"
#include "kit/kit_options.h"

#include <filesystem>
#include <string>

// 1 when the link, inside the tree top, resolves to a place inside top, both as its text reads
// and as the file system resolves it; otherwise 0 with *why.
bool linkStaysInside(const std::filesystem::path& link, const std::filesystem::path& top,
                     std::string* why);
// Checks every --files before anything is written: the source is there, the destination lies
// inside the installation and off the launcher's own files, and no link leaves the source.
int checkFilesOptions(const KitOptions& o);
// Copies every --files into root (links as links) and records each in layout.
int copyFilesOptions(const KitOptions& o, const std::filesystem::path& root, KitLayout* layout);
// Records in layout->archiveBlockers each file below root that the class path reaches and that
// keeps -useAppCds off (anything but jars, native libraries and the launcher's own files).
void findArchiveBlockers(const KitOptions& o, const std::filesystem::path& root, KitLayout* layout);
