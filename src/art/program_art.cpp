/*
 * Builds the program's pictures as SVG strings. The tray icons are computed per target size:
 * coordinates on a 16-unit grid pass through Grid, which rounds them to whole pixels and moves
 * them to half pixels for odd line widths. The menu, button and about pictures are fixed drawings
 * in their own units and are scaled by whoever renders them. Every function returns a complete
 * standalone svg document.
 */
#include "program_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// Three colours per link state: fill for the box body, light for its top and label, dark for every
// outline and for the arrow.
struct Palette {
    const char* fill;
    const char* light;
    const char* dark;
};
// grey, yellow, green
constexpr Palette kStates[] = {
    {"#9aa0a6", "#c8ccd0", "#3c4043"},
    {"#f4c20d", "#fbe38a", "#6b5200"},
    {"#34a853", "#8fd4a2", "#145a28"},
};

// Coordinates are given on a 16-unit grid and snapped to whole pixels of the
// target size; lines of odd width sit on half pixels so that they stay sharp.
struct Grid {
    // Target pixels per grid unit, e.g. 24 / 16 = 1.5.
    double scale;
    // Outline width in pixels: the scale rounded, never below 1. For 16 px this gives 1, for 22 px
    // 1 (1.375 rounds down), for 24 and 32 px 2, for 48 px 3.
    int line;
    // For outlines: with an odd width the edge is centred on a pixel. At 16 px at(7) is 7.5; at 24
    // px round(10.5) is 11 and the width 2 is even, so it stays 11.0; at 48 px round(21) plus 0.5
    // gives 21.5.
    double at(double units) const { return std::round(units * scale) + (line % 2 ? 0.5 : 0.0); }
    // For filled shapes and even-width strokes, whose edges already fall on whole pixels when
    // their coordinates are whole.
    double fill(double units) const { return std::round(units * scale); }
};

// One decimal is enough here because every value passed in is whole or ends in .5.
std::string Num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// A 24 × 24 viewBox for the pictures drawn once; their 1-unit strokes sit on .5 coordinates, so
// they are sharp at 24 px, and RenderSvg scales them for the 16 and 32 px copies.
const char* const kHead24 = "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' "
                            "viewBox='0 0 24 24'>";
} // namespace

namespace art {

std::string TrayStateSvg(int index, int pixels) {
    // An index outside 0 to 2 falls back to grey instead of reading past the table.
    const Palette& c = kStates[index < 0 || index > 2 ? 0 : index];
    // The outline width is fixed here once, so every outline of the icon and the arrow shaft,
    // drawn twice as wide, scale together.
    const Grid g{pixels / 16.0, std::max(1, static_cast<int>(std::round(pixels / 16.0)))};
    // The width as text for stroke-width; the arrow shaft uses 2 × line instead.
    const std::string lw = std::to_string(g.line);
    const std::string size = std::to_string(pixels);
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='" + size + "' height='" + size +
                      "' viewBox='0 0 " + size + " " + size + "'>";
    // The box: its body and its open top.
    svg += "<path d='M" + Num(g.at(1)) + " " + Num(g.at(7)) + " L" + Num(g.at(12)) + " " + Num(g.at(7)) +
           " L" + Num(g.at(12)) + " " + Num(g.at(15)) + " L" + Num(g.at(1)) + " " + Num(g.at(15)) +
           " Z' fill='" + c.fill + "' stroke='" + c.dark + "' stroke-width='" + lw +
           "' stroke-linejoin='round'/>";
    // The lid is a trapezium from the body's top corners at row 7 up to a narrower edge at row 4;
    // it repeats the body's top edge, so the two outlines meet there.
    svg += "<path d='M" + Num(g.at(1)) + " " + Num(g.at(7)) + " L" + Num(g.at(3)) + " " + Num(g.at(4)) +
           " L" + Num(g.at(10)) + " " + Num(g.at(4)) + " L" + Num(g.at(12)) + " " + Num(g.at(7)) +
           " Z' fill='" + c.light + "' stroke='" + c.dark + "' stroke-width='" + lw +
           "' stroke-linejoin='round'/>";
    // A label on its front.
    svg += "<rect x='" + Num(g.fill(4)) + "' y='" + Num(g.fill(9)) + "' width='" +
           Num(std::max(1.0, g.fill(5))) + "' height='" + Num(std::max(1.0, g.fill(2))) + "' fill='" +
           c.light + "'/>";
    // The arrow leaving it towards the upper right.
    svg += "<path d='M" + Num(g.fill(6.5)) + " " + Num(g.fill(9.5)) + " L" + Num(g.fill(12)) + " " +
           Num(g.fill(4)) + "' stroke='" + c.dark + "' stroke-width='" + std::to_string(2 * g.line) +
           "' stroke-linecap='square'/>";
    // The label above is kept at least one pixel wide and high, so that it does not vanish at
    // small sizes. The shaft is stroked 2 × line wide, which is always even, so it uses fill()
    // coordinates. This triangle is the arrow head in the top right corner, filled dark with no
    // stroke.
    svg += "<path d='M" + Num(g.fill(8.5)) + " " + Num(g.fill(1)) + " L" + Num(g.fill(15)) + " " +
           Num(g.fill(1)) + " L" + Num(g.fill(15)) + " " + Num(g.fill(7.5)) + " Z' fill='" + c.dark + "'/>";
    // The string is closed last, so the parts appear in the order they were added and later parts,
    // such as the arrow, paint over the box.
    svg += "</svg>";
    return svg;
}

// Fixed drawings for the 24-unit header. kFolder is shared by pictures 3 and 4 and is inserted
// first, so the document and the arrow are drawn on top of it.
std::string MenuImageSvg(int index) {
    // Shared parts: a yellow folder and a green arrow.
    static const char* const kFolder =
        "<path d='M2.5 8.5 L2.5 20.5 L21.5 20.5 L21.5 9.5 L11.5 9.5 L9.5 7.5 L3.5 7.5 Z' fill='#f6c35b' "
        "stroke='#8a5a00' stroke-linejoin='round'/>";
    switch (index) {
    case 0: // an open door
        return std::string(kHead24) +
               "<rect x='5.5' y='2.5' width='13' height='19' fill='#3c4043' stroke='#202124'/>"
               "<path d='M5.5 2.5 L14.5 5.5 L14.5 23.5 L5.5 21.5 Z' fill='#b5733a' stroke='#5b3410' "
               "stroke-linejoin='round'/>"
               "<circle cx='12.5' cy='13.5' r='1' fill='#f4c20d'/>"
               "<path d='M16 12 L21 12 M19 10 L21 12 L19 14' stroke='#34a853' stroke-width='1.5' "
               "fill='none'/></svg>";
    case 1: // a question mark
        return std::string(kHead24) +
               "<circle cx='12' cy='12' r='10.5' fill='#1a73e8' stroke='#0b4aa2'/>"
               "<path d='M8.5 9 C8.5 5 15.5 5 15.5 9 C15.5 11.5 12 11.5 12 14.5' stroke='#ffffff' "
               "stroke-width='2.5' fill='none' stroke-linecap='round'/>"
               "<circle cx='12' cy='18.5' r='1.6' fill='#ffffff'/></svg>";
    case 2: // an "i" sign
        return std::string(kHead24) +
               "<circle cx='12' cy='12' r='10.5' fill='#1a73e8' stroke='#0b4aa2'/>"
               "<circle cx='12' cy='6.5' r='1.8' fill='#ffffff'/>"
               "<rect x='10.5' y='9.5' width='3' height='9' rx='1' fill='#ffffff'/></svg>";
    // The document rect rises above the folder's top edge (y 1.5 against 7.5), so it looks as if
    // it is being lifted out.
    case 3: // a document rising from a folder, with a green arrow
        return std::string(kHead24) + kFolder +
               "<rect x='6.5' y='1.5' width='9' height='12' fill='#ffffff' stroke='#5f6368'/>"
               "<path d='M8 5 L14 5 M8 7 L14 7 M8 9 L12 9' stroke='#9aa0a6'/>"
               "<path d='M19 17 L19 5 M16 8 L19 4.5 L22 8' stroke='#1e8e3e' stroke-width='2' fill='none' "
               "stroke-linejoin='round'/></svg>";
    case 4: // a folder with a document and a green arrow to the right
        return std::string(kHead24) + kFolder +
               "<rect x='5.5' y='4.5' width='8' height='10' fill='#ffffff' stroke='#5f6368'/>"
               "<path d='M7 7 L12 7 M7 9 L12 9 M7 11 L11 11' stroke='#9aa0a6'/>"
               "<path d='M11 15 L22 15 M18.5 11.5 L22.5 15 L18.5 18.5' stroke='#1e8e3e' stroke-width='2' "
               "fill='none' stroke-linejoin='round'/></svg>";
    // Covers 5 and every other index, negatives included, so no index ever goes without a picture.
    default: // a magnifier over a gear
        return std::string(kHead24) +
               "<circle cx='10' cy='10' r='6' fill='none' stroke='#5f6368' stroke-width='3.5' "
               "stroke-dasharray='2.4 2.3'/>"
               "<circle cx='10' cy='10' r='5' fill='#9aa0a6' stroke='#3c4043'/>"
               "<circle cx='10' cy='10' r='1.8' fill='#ffffff'/>"
               "<circle cx='14.5' cy='14.5' r='4.5' fill='#d2e3fc' fill-opacity='0.8' stroke='#174ea6' "
               "stroke-width='1.5'/>"
               "<path d='M17.8 17.8 L22 22' stroke='#174ea6' stroke-width='2.5' stroke-linecap='round'/>"
               "</svg>";
    }
}

std::string ButtonImageSvg(TButtonArt art) {
    switch (art) {
    // Two arcs of one 8-unit circle, each with a filled triangle at its end, green above and blue
    // below.
    case TButtonArt::Refresh:
        return std::string(kHead24) +
               "<path d='M19.5 10 A8 8 0 0 0 5 7.5' fill='none' stroke='#1e8e3e' stroke-width='2.5' "
               "stroke-linecap='round'/>"
               "<path d='M2.5 3.5 L4.5 10 L10.5 8 Z' fill='#1e8e3e'/>"
               "<path d='M4.5 14 A8 8 0 0 0 19 16.5' fill='none' stroke='#1a73e8' stroke-width='2.5' "
               "stroke-linecap='round'/>"
               "<path d='M21.5 20.5 L19.5 14 L13.5 16 Z' fill='#1a73e8'/></svg>";
    case TButtonArt::Back:
        return std::string(kHead24) +
               "<path d='M20.5 12 L5 12 M11 5.5 L4 12 L11 18.5' fill='none' stroke='#1a73e8' "
               "stroke-width='3' stroke-linecap='round' stroke-linejoin='round'/></svg>";
    case TButtonArt::Forward:
        return std::string(kHead24) +
               "<path d='M3.5 12 L19 12 M13 5.5 L20 12 L13 18.5' fill='none' stroke='#1a73e8' "
               "stroke-width='3' stroke-linecap='round' stroke-linejoin='round'/></svg>";
    case TButtonArt::Contents:
    // Contents and any value outside the enum give the open book.
    default:
        return std::string(kHead24) +
               "<path d='M12 6.5 C9 4.5 5 4.5 1.5 5.5 L1.5 19.5 C5 18.5 9 18.5 12 20.5 Z' fill='#ffffff' "
               "stroke='#174ea6' stroke-linejoin='round'/>"
               "<path d='M12 6.5 C15 4.5 19 4.5 22.5 5.5 L22.5 19.5 C19 18.5 15 18.5 12 20.5 Z' "
               "fill='#d2e3fc' stroke='#174ea6' stroke-linejoin='round'/>"
               "<path d='M4 9 L9.5 9.5 M4 12 L9.5 12.5 M4 15 L9.5 15.5 M14.5 9.5 L20 9 M14.5 12.5 L20 12' "
               "stroke='#5f6368'/></svg>";
    }
}

// Has its own 48-unit header. The clock is drawn after the drive, so its face (y 4.5 to 27.5)
// covers the drive's top edge at 14.5.
std::string AboutPictureSvg() {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48' viewBox='0 0 48 48'>"
           "<rect x='3.5' y='14.5' width='41' height='24' rx='3' fill='#bdc1c6' stroke='#3c4043'/>"
           "<rect x='6.5' y='30.5' width='35' height='5' rx='1' fill='#80868b'/>"
           "<circle cx='37' cy='33' r='1.5' fill='#34a853'/>"
           "<circle cx='24' cy='16' r='11.5' fill='#ffffff' stroke='#3c4043' stroke-width='2'/>"
           "<path d='M24 8.5 L24 16 L29.5 19' stroke='#202124' stroke-width='2' fill='none' "
           "stroke-linecap='round'/>"
           "</svg>";
}

} // namespace art
