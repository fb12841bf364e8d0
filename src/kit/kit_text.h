// Small text helpers that several parts of the kit share.
#pragma once

#include <string>
#include <vector>

// The pieces of text between any of the separator characters, in order; empty pieces are left
// out.
std::vector<std::string> splitOn(const std::string& text, const std::string& separators);
// A URL's text with each "%XX" turned into its byte ("%20" is a space); other text as it is.
std::string percentDecoded(const std::string& url);
