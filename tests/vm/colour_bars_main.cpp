// fulgrenix-colour-bars PHOTO.jpeg: exit 0 when the photo shows the 75 %
// colour bars in full range, 1 when not; prints each bar's colour.

#include "colour_bars.h"

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fulgrenix-colour-bars PHOTO.jpeg\n";
        return 2;
    }
    const colour_bars::Image image = colour_bars::read_jpeg(argv[1]);
    const colour_bars::Verdict v = colour_bars::check(image);
    std::cout << image.width << "x" << image.height << (v.pass ? " bars right\n" : " bars WRONG\n") << v.report;
    return v.pass ? 0 : 1;
}
