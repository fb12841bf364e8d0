// Fits a message into an "Error" box that must stay on the screen. The caller's log keeps the
// message whole.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The message's lines for a box of at most maxLines lines of maxColumns characters: a line too
// long is cut and ends in the ellipsis; of too many lines the first and the last ones stay
// (the reason is at the end), with the ellipsis on a line of its own between them.
template <typename Char>
std::vector<std::basic_string<Char>> fitBoxLines(const std::basic_string<Char>& text,
                                                 size_t maxLines, size_t maxColumns,
                                                 const std::basic_string<Char>& ellipsis) {
    maxLines = maxLines < 3 ? 3 : maxLines;
    maxColumns = maxColumns < ellipsis.size() + 1 ? ellipsis.size() + 1 : maxColumns;
    std::vector<std::basic_string<Char>> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(Char('\n'), start);
        std::basic_string<Char> line =
            text.substr(start, end == std::basic_string<Char>::npos ? end : end - start);
        if (!line.empty() && line.back() == Char('\r'))
            line.pop_back();
        if (line.size() > maxColumns)
            line = line.substr(0, maxColumns - ellipsis.size()) + ellipsis;
        lines.push_back(line);
        if (end == std::basic_string<Char>::npos)
            break;
        start = end + 1;
    }
    if (lines.size() > maxLines) {
        size_t tail = maxLines - 2;
        lines.erase(lines.begin() + 1, lines.end() - (long)tail);
        lines.insert(lines.begin() + 1, ellipsis);
    }
    return lines;
}
