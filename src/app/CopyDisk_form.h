#pragma once
// "Kopiuj dysk": copies one stored disk (a printer's disk folder in the
// archive) to a drive or folder the user chooses. A thin view over
// TCopyDiskModel; the copy runs off the GUI thread behind a modal progress
// dialog.
#include "tools/CopyDisk_model.h"

#include <QDialog>
#include <QString>

#include <functional>

class ReportStreamControl;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TQor_Arhiver;
class TQor_Params;

class TfrmCopyDisk : public QDialog {
    Q_OBJECT
  public:
    // Lists the archive's disk folders once, at creation.
    TfrmCopyDisk(QWidget* aOwner, TQor_Params& aParams, ReportStreamControl& aArch);
    ~TfrmCopyDisk() override;

    // The tray menu's "Skopiuj dysk do...": a new dialog over the archiver's
    // report stream, shown modally, with "Pomoc" opening the help.
    static void ShowModal(TQor_Params& aParams, TQor_Arhiver& aArch, QWidget* parent = nullptr);

    // The folder chooser: returns the chosen folder, or an empty text when
    // the user cancels. By default a directory chooser titled
    // "Wybierz napęd lub folder".
    using FolderChooser = std::function<QString(QWidget* parent, const QString& title)>;
    void SetFolderChooser(FolderChooser chooser) { fChooseFolder = std::move(chooser); }

    const TCopyDiskModel& Model() const { return fModel; }

    QComboBox* cbxFiscalDevice; // the printer, "ABC 12345678"
    QComboBox* cbxDisc;         // its disk number, "007"
    QLineEdit* edDo;            // the target drive or folder
    QPushButton* Button1;       // "Ok": starts the copy
    QPushButton* Button2;       // "Anuluj"
    QPushButton* BitBtn1;       // "Pomoc"
    QLabel* Label1;             // "Do:", above edDo
    QLabel* Label2;             // "Numer unikatowy drukarki:", above cbxFiscalDevice
    QLabel* Label3;             // "Numer nośnika danych:", above cbxDisc
    QToolButton* SpeedButton1;  // "...": browses for the target

  signals:
    // "Pomoc": the help topic of this dialog (context 4).
    void HelpRequested(int context);

  private slots:
    void cbxFiscalDeviceChange(int index);
    void SpeedButton1Click();
    void Button1Click();
    void BitBtn1Click();

  private:
    void FillDisks();

    TCopyDiskModel fModel;
    FolderChooser fChooseFolder;
};
