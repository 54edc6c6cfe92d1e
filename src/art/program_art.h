#pragma once
// The program's pictures as SVG text, drawn for each size they are shown in so
// that their lines fall on whole pixels. Plain C++ (no toolkit): the Qt tray
// renders them itself, and the Windows build turns them into .ico resources
// at build time (write_art.cpp).
#include <string>

namespace art {

// The tray icon of a link state: 0 grey, 1 yellow, 2 green. A box with an
// arrow leaving it towards the upper right, drawn for `pixels` × `pixels`.
std::string TrayStateSvg(int index, int pixels);

// The menu pictures (24 × 24 units): 0 an open door, 1 a question mark, 2 an
// "i" sign, 3 a document rising from a folder with a green arrow, 4 a folder
// with a document and a green arrow to the right, 5 a magnifier over a gear.
std::string MenuImageSvg(int index);

// The pictures of buttons that have no menu item to share one with ("Pomoc"
// buttons use menu image 1, "Kopiuj" menu image 3); 24 × 24 units.
enum class TButtonArt {
    Refresh,  // two arrows chasing each other round a circle ("Odśwież")
    Back,     // an arrow to the left
    Forward,  // an arrow to the right
    Contents, // an open book (the help's contents page)
};
std::string ButtonImageSvg(TButtonArt art);

// The about box's picture: a grey drive with a clock (48 × 48).
std::string AboutPictureSvg();

} // namespace art
