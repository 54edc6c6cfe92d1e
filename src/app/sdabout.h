#pragma once
// The about box ("Informacje") and the version text of the program.
#include "host/about_texts.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>

class QLabel;
class QPushButton;

// The four numbers of a version, most significant first, joined by ".".
QString FormatVersionText(const std::array<std::uint16_t, 4>& parts);
// The version of this program (set in the build), e.g. 1.3.2.0.
QString GetVersionText();
// "Program archiwizujący do drukarki fiskalnej OBEL-ZALTRO 57DU ver." followed by the version.
QString ApplicationTitle();

class TAboutBox : public QDialog {
    Q_OBJECT
  public:
    // A fresh dialog; it frees itself when closed (WA_DeleteOnClose).
    explicit TAboutBox(QWidget* parent = nullptr);

    // Shows a new about box modally (the "Informacje" menu item).
    static void ShowModal(QWidget* parent = nullptr);

    QLabel* ProgramIcon;   // the 48 x 48 picture: a grey drive with a clock
    QLabel* ProductName;   // "Program archiwizujący do drukarki fiskalnej OBEL-ZALTRO 57DU"
    QLabel* Version;       // the version text, in bold
    QLabel* Copyright;     // kCopyrightLine
    QLabel* Comments;      // kWebAddress, as a link that opens it
    QPushButton* OKButton; // "Zamknij"

  private:
    void FormCreate();
};
