// Symbolic links in a tree the kit copies: a link may point only within the tree, so that the
// installation never takes in a file from elsewhere on this machine by way of a link.
#pragma once

#include <string>

// 1 when every symbolic link under root (root itself not counted) resolves to a path inside
// root. Otherwise reports "<option> <root>: the link L leaves it (it points to T)" (or cannot
// be resolved) and returns 0.
int checkLinksStayInside(const char* option, const std::string& root);
