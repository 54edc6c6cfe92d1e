#pragma once
// "Kopiowanie zawartości nośnika do folderu archiwizacji": copies the disk
// folder of an SD card into the archive. A thin view over TCopyFromSDModel;
// the copy runs off the GUI thread behind a modal progress dialog.
#include "tools/CopyFromSD_model.h"

#include <QDialog>

#include <memory>

class ReportStreamControl;
class QComboBox;
class QLabel;
class QPushButton;
class TQor_Arhiver;
class TQor_Params;
class VolumeSource;
class VolumeWatch;

class TfrmCopyFromSD : public QDialog {
    Q_OBJECT
  public:
    // Lists the removable volumes of `aVolumes` and evaluates the first; the
    // list renews itself whenever volumes are mounted or unmounted.
    TfrmCopyFromSD(QWidget* aOwner, TQor_Params& aParams, ReportStreamControl& aArch, VolumeSource& aVolumes);
    ~TfrmCopyFromSD() override;

    // The tray menu's "Skopiuj kartę SD na dysk...": a new dialog over the
    // archiver's report stream and the volumes, shown modally, with "Pomoc"
    // opening the help.
    static void ShowModal(TQor_Params& aParams, TQor_Arhiver& aArch, VolumeSource& aVolumes,
                          QWidget* parent = nullptr);

    const TCopyFromSDModel& Model() const { return fModel; }

    QComboBox* cbxDrives; // the removable volumes, by mount point
    QPushButton* BitBtn1; // "Odśwież": lists the volumes again
    QPushButton* BitBtn2; // "Kopiuj": enabled only for a card that passed every check
    QPushButton* BitBtn3; // "Pomoc"
    QLabel* Label1;       // "Nośnik:", left of cbxDrives
    QLabel* lbSize;       // the card's details, or why it cannot be copied

  signals:
    // "Pomoc": the help topic of this dialog (context 5).
    void HelpRequested(int context);

  private slots:
    void cbxDrivesChange(int index);
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();

  private:
    // Shows the model's drive list, label and button state.
    void ShowDrives();
    void ShowEvaluation();
    // Volumes came or went: the list is renewed, keeping the selected card
    // (after the copy, when one runs).
    void VolumesChanged();

    TCopyFromSDModel fModel;
    std::unique_ptr<VolumeWatch> fWatch; // ended first when the dialog goes
    bool fCopying = false;
    bool fChangedWhileCopying = false;
};
