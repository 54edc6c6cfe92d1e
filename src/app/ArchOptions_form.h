#pragma once
// The settings dialog ("Ustawienia"): a view over TArchOptionsModel, which
// holds what the controls show and what "Ok" saves.
#include "settings/ArchOptions_model.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// Where the dialog learns what it offers: the ports present and whether this
// user may change the autostart entry.
struct TOptionsSources {
    std::function<std::vector<std::string>()> ListPorts; // default: EnumComPorts
    std::function<bool(const TSettingsEnv&)> IsAdmin;    // default: IsAdmin
};

class TfrmOptions : public QDialog {
    Q_OBJECT
  public:
    // Shows the dialog modally for `aParams`. Returns true after "Ok" (the
    // settings are then changed in memory and saved), false after "Anuluj",
    // Esc or the close box (nothing changed). A failed save throws, after the
    // dialog is gone; the values stay assigned in memory.
    static bool ShowEditor(TQor_Params& aParams, const TOptionsSources& sources = {},
                           QWidget* parent = nullptr);

    TfrmOptions(TQor_Params& aParams, bool aIsAdmin, std::vector<std::string> ports,
                QWidget* parent = nullptr);

    QLineEdit* edDir;
    QComboBox* cbxCom;
    QPushButton* Button1; // "Ok"
    QPushButton* Button2; // "Anuluj"
    QLineEdit* edFreeSpace;
    QCheckBox* cbxAutoRun;
    QPushButton* BitBtn1; // "Pomoc"
    QToolButton* spbDir;
    QLabel* lbError;
    QLabel* Label4; // the version

    // After "Ok": the controls' values go into the model, which saves them.
    void ApplyToModel();
    TArchOptionsModel& Model() { return fModel; }

  private:
    void FormCreate();
    void BitBtn1Click();

    TArchOptionsModel fModel;
};
