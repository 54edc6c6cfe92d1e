// Writes the program's pictures as SVG files into a folder, for a build that
// turns them into images of its own (the Windows build makes .ico resources
// of them). Built for the machine that runs the build.
//
//   write_art FOLDER
//
// tray-<state>-<px>.svg  the tray icon of each link state drawn for each size
// menu-<n>.svg           the menu pictures
// button-refresh.svg     the "Odśwież" picture
// about.svg              the about box's picture
#include "program_art.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {
bool Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) std::fprintf(stderr, "write_art: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_art FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    bool ok = true;
    for (int state = 0; state < 3; ++state)
        for (int pixels : {16, 20, 24, 32, 48})
            ok &= Write(folder + "tray-" + std::to_string(state) + "-" + std::to_string(pixels) + ".svg",
                        art::TrayStateSvg(state, pixels));
    for (int image = 0; image < 6; ++image)
        ok &= Write(folder + "menu-" + std::to_string(image) + ".svg", art::MenuImageSvg(image));
    ok &= Write(folder + "button-refresh.svg", art::ButtonImageSvg(art::TButtonArt::Refresh));
    ok &= Write(folder + "about.svg", art::AboutPictureSvg());
    return ok ? 0 : 1;
}
