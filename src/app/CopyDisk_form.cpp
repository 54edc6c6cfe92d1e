/*
 * Shows the "Kopiuj dysk" dialog over TCopyDiskModel: the constructor builds the widgets, fills
 * both lists from the model and only then connects the signals, so the initial fill never calls
 * back into the model. Choosing a printer refills the disk list, and choosing a disk is passed
 * straight to the model. "..." asks fChooseFolder for a target and writes the model's Target into
 * edDo. "Ok" takes the edit's text back into Target and, if there is a source folder, runs the
 * model's Accept behind TCopyProgress before closing.
 */
#include "CopyDisk_form.h"
#include "dialog_frame.h"

#include "copy_progress.h"
#include "help_files.h"
#include "link/archiver_report_stream.h"
#include "qt_user_interface.h"
#include "tray_art.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The length is passed explicitly because a string_view need not end in a null character.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

TfrmCopyDisk::TfrmCopyDisk(QWidget* aOwner, TQor_Params& aParams, ReportStreamControl& aArch)
    : QDialog(aOwner), fModel(aParams, aArch) {
    setObjectName(QStringLiteral("frmCopyDisk"));
    SetFixedDialogFrame(*this, QStringLiteral("Kopiuj dysk"));
    SetSmallDialogFont(*this);

    // The default chooser; SetFolderChooser can replace it after construction.
    fChooseFolder = [](QWidget* parent, const QString& title) {
        return QFileDialog::getExistingDirectory(parent, title, QString(), QFileDialog::ShowDirsOnly);
    };

    // The lambda returns a plain QWidget*, so each caller casts it back to the concrete type it
    // created.
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    cbxFiscalDevice = static_cast<QComboBox*>(named(new QComboBox(this), "cbxFiscalDevice"));
    cbxFiscalDevice->setMinimumWidth(145);
    cbxDisc = static_cast<QComboBox*>(named(new QComboBox(this), "cbxDisc"));
    cbxDisc->setMinimumWidth(85);
    edDo = static_cast<QLineEdit*>(named(new QLineEdit(this), "edDo"));
    edDo->setPlaceholderText(FromUtf8(kCopyDiskTargetCue)); // grey while empty
    Button1 = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("Ok"), this), "Button1"));
    Button1->setAutoDefault(false);
    Button2 = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("Anuluj"), this), "Button2"));
    Button2->setAutoDefault(false);
    BitBtn1 = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("Pomoc"), this), "BitBtn1"));
    BitBtn1->setAutoDefault(false);
    BitBtn1->setIcon(MenuImage(1)); // the program's own art: a style may lack a help picture
    Label2 =
        static_cast<QLabel*>(named(new QLabel(QStringLiteral("Numer unikatowy drukarki:"), this), "Label2"));
    Label3 = static_cast<QLabel*>(named(new QLabel(QStringLiteral("Numer nośnika danych:"), this), "Label3"));
    Label1 = static_cast<QLabel*>(named(new QLabel(QStringLiteral("Do:"), this), "Label1"));
    SpeedButton1 = static_cast<QToolButton*>(named(new QToolButton(this), "SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));

    auto* lists = new QGridLayout;
    lists->addWidget(Label2, 0, 0);
    lists->addWidget(Label3, 0, 1);
    lists->addWidget(cbxFiscalDevice, 1, 0);
    lists->addWidget(cbxDisc, 1, 1);
    auto* targetRow = new QHBoxLayout;
    targetRow->addWidget(edDo, 1);
    targetRow->addWidget(SpeedButton1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addWidget(Label1);
    layout->addLayout(targetRow);
    layout->addStretch(1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumSize(280, 161);
    setTabOrder(cbxFiscalDevice, cbxDisc);
    setTabOrder(cbxDisc, edDo);
    setTabOrder(edDo, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, BitBtn1);

    // This runs before the connect calls below, so setting the index here does not reach
    // cbxFiscalDeviceChange.
    for (const std::string& printer : fModel.Printers())
        cbxFiscalDevice->addItem(QString::fromStdString(printer));
    cbxFiscalDevice->setCurrentIndex(fModel.SelectedPrinter());
    FillDisks();

    connect(cbxFiscalDevice, &QComboBox::currentIndexChanged, this, &TfrmCopyDisk::cbxFiscalDeviceChange);
    connect(cbxDisc, &QComboBox::currentIndexChanged, this, [this](int index) { fModel.SelectDisk(index); });
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmCopyDisk::SpeedButton1Click);
    connect(Button1, &QPushButton::clicked, this, &TfrmCopyDisk::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject); // also Esc
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmCopyDisk::BitBtn1Click);
}

TfrmCopyDisk::~TfrmCopyDisk() = default;

void TfrmCopyDisk::ShowModal(TQor_Params& aParams, TQor_Arhiver& aArch, QWidget* parent) {
    // The dialog holds a reference to this stream, so the stream is declared first and destroyed
    // after the dialog.
    ArchiverReportStream reportStream(aArch);
    TfrmCopyDisk dialog(parent, aParams, reportStream);
    connect(&dialog, &TfrmCopyDisk::HelpRequested, [](int context) { ApplicationHelp().Show(context); });
    dialog.exec();
}

void TfrmCopyDisk::FillDisks() {
    // Without the blocker, clear and addItem would emit currentIndexChanged and send SelectDisk
    // transient indexes such as -1; the combo instead takes its index from the model's
    // SelectedDisk.
    const QSignalBlocker blocker(cbxDisc);
    cbxDisc->setUpdatesEnabled(false);
    cbxDisc->clear();
    for (const std::string& disk : fModel.Disks())
        cbxDisc->addItem(QString::fromStdString(disk));
    cbxDisc->setCurrentIndex(fModel.SelectedDisk());
    cbxDisc->setUpdatesEnabled(true);
}

void TfrmCopyDisk::cbxFiscalDeviceChange(int index) {
    // This is read before SelectPrinter so it still names the printer the disk list was filled
    // for; re-choosing the same printer keeps the list and its disk.
    const int listedFor = fModel.SelectedPrinter();
    fModel.SelectPrinter(index);
    if (index != listedFor) FillDisks();
}

void TfrmCopyDisk::SpeedButton1Click() {
    const QString folder = fChooseFolder(this, FromUtf8(kCopyDiskBrowseTitle));
    if (folder.isEmpty()) return;
    // The edit shows the model's Target as set from the chosen folder, not the folder text itself.
    fModel.SetChosenFolder(folder.toStdString());
    edDo->setText(QString::fromStdString(fModel.Target));
}

void TfrmCopyDisk::Button1Click() {
    // The user may have typed into edDo, so its text replaces whatever Target the browse button
    // set.
    fModel.Target = edDo->text().toStdString();
    if (fModel.SourceFolder().empty()) return accept(); // nothing selected: nothing to copy
    // An exception from the copy is shown as a standard error and does not stop the dialog from
    // closing.
    TCopyProgress progress(this);
    try {
        progress.Run([this](UserInterface& ui) { return fModel.Accept(ui); });
    } catch (const std::exception& e) {
        ShowStandardError(QString::fromUtf8(e.what()), this);
    }
    accept(); // "Ok" closes after one copy attempt, whatever its outcome
}

void TfrmCopyDisk::BitBtn1Click() {
    emit HelpRequested(kHelpCopyDisk);
}
