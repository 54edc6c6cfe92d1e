#pragma once
// The frame every dialog of the program shares: a fixed-size dialog with a
// title and a close box, no minimise or maximise buttons.
#include <QDialog>
#include <QFont>
#include <QString>

inline void SetFixedDialogFrame(QDialog& dialog, const QString& title) {
    dialog.setWindowTitle(title);
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
}

// The small dialog font of the copy tools (Tahoma 8 point where installed;
// Qt falls back to a similar face elsewhere).
inline void SetSmallDialogFont(QDialog& dialog) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    dialog.setFont(font);
}
