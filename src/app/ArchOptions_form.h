#pragma once
// The settings dialog ("Ustawienia"): a view over TArchOptionsModel, which
// holds what the controls show and what "Ok" saves.
#include "settings/ArchOptions_model.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TfrmOptions : public QDialog {
    Q_OBJECT
  public:
    // Shows the dialog modally for `aParams`. Returns true after "Ok" (the
    // settings are then changed in memory and saved), false after "Anuluj",
    // Esc or the close box (nothing changed). A failed save throws, after the
    // dialog is gone; the values stay assigned in memory. What `sources`
    // leaves empty is the system's own (SystemOptionsSources).
    static bool ShowEditor(TQor_Params& aParams, const TOptionsSources& sources = {},
                           QWidget* parent = nullptr);

    TfrmOptions(TQor_Params& aParams, const TOptionsSources& sources, QWidget* parent = nullptr);

    // The members keep the names of the dialog's controls.
    QLineEdit* edDir;       // the archive folder (read-only)
    QComboBox* cbxCom;      // the port choice
    QPushButton* Button1;   // "Ok"
    QPushButton* Button2;   // "Anuluj"
    QLineEdit* edFreeSpace; // the minimal free space in MB
    QCheckBox* cbxAutoRun;  // "Uruchom przy starcie systemu"
    QPushButton* BitBtn1;   // "Pomoc"
    QToolButton* spbDir;    // "...", disabled
    QLabel* lbError;        // the port hint or the last port error, in red
    QLabel* Label4;         // the version

    // After "Ok": the controls' values go into the model, which saves them.
    void ApplyToModel();
    TArchOptionsModel& Model() { return fModel; }

  private:
    void FormCreate();
    void BitBtn1Click();

    TArchOptionsModel fModel;
};
