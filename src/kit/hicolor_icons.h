// The hicolor icon theme's PNG files of an .ico, made by icoutils' icotool.
#pragma once

#include <string>
#include <vector>

struct HicolorIcon {
    int size;         // 16, 32, 48, ...
    std::string path; // the PNG, in the work directory
};

// Extracts every square image of a size the theme lists into dir (largest colour depth
// first wins). 0 with an error reported when icotool fails.
int extractHicolorIcons(const std::string& ico, const std::string& dir,
                        std::vector<HicolorIcon>* icons);
