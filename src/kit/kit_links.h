// Symbolic links in a tree the kit copies: a link may point only within the tree, so that the
// installation never takes in a file from elsewhere on this machine by way of a link.
#pragma once

#include <filesystem>
#include <string>

// 1 when every symbolic link under root (root itself not counted) resolves to a path inside
// root. Otherwise reports "<option> <root>: the link L leaves it (it points to T)" (or cannot
// be resolved) and returns 0.
int checkLinksStayInside(const char* option, const std::string& root);

// --follow-links: a link that leaves a copied tree is copied as what it points to. 1 when the
// link resolves to a file, or a directory whose entries (links followed, a bounded depth) are
// files and directories; otherwise reports "<option>: the link L ..." and returns 0.
int checkFollowedLink(const char* option, const std::filesystem::path& link);
// 1 when every link under root that leaves it passes checkFollowedLink.
int checkFollowedLinks(const char* option, const std::string& root);
// Copies what from is or points to into to, every link below it followed (as checked by
// checkFollowedLink); 0 with a report when it fails.
int copyFollowingLinks(const std::filesystem::path& from, const std::filesystem::path& to);
