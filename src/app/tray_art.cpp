/*
 * Turns the SVG text from program_art into Qt pictures: each icon gets one pixmap per size, each
 * rendered from SVG drawn or scaled for that size, so Qt picks a matching pixmap instead of
 * scaling a bitmap.
 */
#include "tray_art.h"

#include <QPainter>
#include <QSvgRenderer>

QString TrayStateSvg(int index, int pixels) {
    return QString::fromStdString(art::TrayStateSvg(index, pixels));
}

QPixmap RenderSvg(const QString& svg, int pixels) {
    // The pixmap is filled transparent first, so whatever the SVG leaves unpainted stays
    // see-through in the tray and on buttons.
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(svg.toUtf8());
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    return pixmap;
}

QIcon TrayStateIcon(int index) {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48})
        icon.addPixmap(RenderSvg(TrayStateSvg(index, size), size));
    return icon;
}

QString MenuImageSvg(int index) {
    return QString::fromStdString(art::MenuImageSvg(index));
}

QIcon MenuImage(int index) {
    QIcon icon;
    for (int size : {16, 24, 32})
        icon.addPixmap(RenderSvg(MenuImageSvg(index), size));
    return icon;
}

QString ButtonImageSvg(TButtonArt picture) {
    return QString::fromStdString(art::ButtonImageSvg(picture));
}

QIcon ButtonImage(TButtonArt picture) {
    QIcon icon;
    // The :: keeps argument-dependent lookup from also finding art::ButtonImageSvg, which takes
    // the same art::TButtonArt and would make the call ambiguous.
    for (int size : {16, 24, 32})
        icon.addPixmap(RenderSvg(::ButtonImageSvg(picture), size));
    return icon;
}

QPixmap AboutPicture() {
    return RenderSvg(QString::fromStdString(art::AboutPictureSvg()), 48);
}
