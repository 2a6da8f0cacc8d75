// The picture a window shows for a text before a game's picture (the ROM
// warnings of a run without a terminal), as the screenshot test expects
// it: each line of standard input in the UI font's glyphs at twice their
// size, white on black, with a margin of one character; written to
// standard output as a binary PPM.
#include <cstdio>
#include <string>
#include <vector>

#include "ui/uidraw.h"

int main()
{
    std::vector<std::string> lines;
    std::string line;
    for (int c; (c = getchar()) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += char(c);
        }
    }
    if (!line.empty())
        lines.push_back(line);
    size_t columns = 0;
    for (const std::string &l : lines)
        columns = l.size() > columns ? l.size() : columns;
    const int width = int(columns + 2) * 12, height = int(lines.size() + 2) * 16;
    printf("P6\n%d %d\n255\n", width, height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const int row = y / 16 - 1, col = x / 12 - 1;
            bool lit = false;
            if (row >= 0 && row < int(lines.size()) && col >= 0 &&
                col < int(lines[size_t(row)].size())) {
                const unsigned char ch = (unsigned char)lines[size_t(row)][size_t(col)];
                lit = (ui_font_data[8 * ch + (y % 16) / 2] & (0x80 >> ((x % 12) / 2))) != 0;
            }
            const unsigned char v = lit ? 255 : 0;
            putchar(v);
            putchar(v);
            putchar(v);
        }
    return 0;
}
