#pragma once
// The program's pictures, drawn from SVG at each size they are shown in so
// that their lines fall on whole pixels.
#include <QIcon>
#include <QPixmap>
#include <QString>

#include "program_art.h"

// The tray icon of a link state: 0 grey, 1 yellow, 2 green. A box with an
// arrow leaving it towards the upper right; sizes 16, 22, 24 and 32 px.
QIcon TrayStateIcon(int index);
// The SVG text of that icon drawn for `pixels` × `pixels`.
QString TrayStateSvg(int index, int pixels);

// The menu pictures (24 × 24, also 16): 0 an open door, 1 a question mark,
// 2 an "i" sign, 3 a document rising from a folder with a green arrow, 4 a
// folder with a document and a green arrow to the right, 5 a magnifier over a gear.
QIcon MenuImage(int index);
QString MenuImageSvg(int index);

// The pictures of buttons that have no menu item to share one with ("Pomoc"
// buttons use MenuImage(1), "Kopiuj" MenuImage(3)); 16, 24 and 32 px.
using TButtonArt = art::TButtonArt;
QIcon ButtonImage(TButtonArt picture);
QString ButtonImageSvg(TButtonArt picture);

// The about box's picture: a grey drive with a clock (48 × 48).
QPixmap AboutPicture();

// Renders SVG text into a transparent pixmap of the given size.
QPixmap RenderSvg(const QString& svg, int pixels);
