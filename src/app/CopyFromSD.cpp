/*
 * Shows a dialog that lists the mounted volumes and copies the chosen volume's contents through
 * TCopyFromSDModel. The label shows the model's InfoText, in red when InfoIsError is set, and
 * "Kopiuj" is enabled only as CopyEnabled allows. Volume changes arrive from the watch's thread
 * and are queued to the GUI thread. While a copy runs they are only recorded in
 * fChangedWhileCopying, and they are replayed once it ends.
 */
#include "CopyFromSD.h"
#include "dialog_frame.h"

#include "copy_progress.h"
#include "help_files.h"
#include "link/archiver_report_stream.h"
#include "platform/volumes.h"
#include "qt_user_interface.h"
#include "tray_art.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <iostream>

TfrmCopyFromSD::TfrmCopyFromSD(QWidget* aOwner, TQor_Params& aParams, ReportStreamControl& aArch,
                               VolumeSource& aVolumes)
    : QDialog(aOwner), fModel(aParams, aArch, aVolumes, QLocale().decimalPoint().toStdString()) {
    setObjectName(QStringLiteral("frmCopyFromSD"));
    SetFixedDialogFrame(*this, QStringLiteral("Kopiowanie zawartości nośnika do folderu archiwizacji"));
    SetSmallDialogFont(*this);

    Label1 = new QLabel(QStringLiteral("Nośnik:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cbxDrives = new QComboBox(this);
    cbxDrives->setObjectName(QStringLiteral("cbxDrives"));
    cbxDrives->setMinimumWidth(60);
    cbxDrives->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Pictures from the program's own art: a style or theme may lack them.
    BitBtn1 = new QPushButton(ButtonImage(TButtonArt::Refresh), QStringLiteral("Odśwież"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(MenuImage(3), QStringLiteral("Kopiuj"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(MenuImage(1), QStringLiteral("Pomoc"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3})
        b->setAutoDefault(false);
    lbSize = new QLabel(this);
    lbSize->setObjectName(QStringLiteral("lbSize"));
    lbSize->setWordWrap(true);
    lbSize->setMinimumSize(320, 31);
    lbSize->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* row = new QHBoxLayout;
    row->addWidget(Label1);
    row->addWidget(cbxDrives);
    row->addWidget(BitBtn1);
    row->addWidget(BitBtn2);
    row->addWidget(BitBtn3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(lbSize);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumSize(389, 93);
    setTabOrder(cbxDrives, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);

    // This runs before the connect calls, so filling the list does not reach cbxDrivesChange.
    ShowDrives();
    connect(cbxDrives, &QComboBox::currentIndexChanged, this, &TfrmCopyFromSD::cbxDrivesChange);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmCopyFromSD::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmCopyFromSD::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmCopyFromSD::BitBtn3Click);

    try {
        // Called on the watch's thread: handed to this one without waiting.
        fWatch = aVolumes.WatchChanges([this] {
            QMetaObject::invokeMethod(this, &TfrmCopyFromSD::VolumesChanged, Qt::QueuedConnection);
        });
    } catch (const std::exception& e) {
        // The dialog still works; "Odśwież" renews the list.
        std::cerr << "brantovel: no watch on the volumes: " << e.what() << std::endl;
    }
}

TfrmCopyFromSD::~TfrmCopyFromSD() {
    // Resetting the watch first keeps its callback from running against a dialog that is partly
    // destroyed.
    fWatch.reset(); // no call from the watch's thread after this
}

void TfrmCopyFromSD::VolumesChanged() {
    // fCopying is set only by BitBtn2Click around progress.Run, so this branch is taken only for
    // changes delivered while that copy is in progress.
    if (fCopying) {
        // The copy reads the model from its own thread.
        fChangedWhileCopying = true;
        return;
    }
    fModel.VolumesChanged();
    ShowDrives();
}

void TfrmCopyFromSD::ShowModal(TQor_Params& aParams, TQor_Arhiver& aArch, VolumeSource& aVolumes,
                               QWidget* parent) {
    ArchiverReportStream reportStream(aArch);
    TfrmCopyFromSD dialog(parent, aParams, reportStream, aVolumes);
    connect(&dialog, &TfrmCopyFromSD::HelpRequested, [](int context) { ApplicationHelp().Show(context); });
    dialog.exec();
}

void TfrmCopyFromSD::ShowDrives() {
    // Signals are blocked so that refilling does not call SelectDrive with transient indexes;
    // ShowEvaluation is called directly instead.
    const QSignalBlocker blocker(cbxDrives);
    cbxDrives->clear();
    for (const std::string& root : fModel.Drives())
        cbxDrives->addItem(QString::fromStdString(root));
    cbxDrives->setCurrentIndex(fModel.SelectedDrive());
    ShowEvaluation();
}

void TfrmCopyFromSD::ShowEvaluation() {
    lbSize->setText(QString::fromStdString(fModel.InfoText()));
    // Red for a message that blocks the copy, the normal text colour otherwise.
    QPalette palette = this->palette();
    if (fModel.InfoIsError()) palette.setColor(QPalette::WindowText, Qt::red);
    lbSize->setPalette(palette);
    BitBtn2->setEnabled(fModel.CopyEnabled());
}

void TfrmCopyFromSD::cbxDrivesChange(int index) {
    fModel.SelectDrive(index);
    ShowEvaluation();
}

void TfrmCopyFromSD::BitBtn1Click() {
    fModel.RefreshDrives();
    ShowDrives();
}

void TfrmCopyFromSD::BitBtn2Click() {
    TCopyProgress progress(this);
    fCopying = true;
    // Clearing the flag here means only changes that arrive during this copy are replayed
    // afterwards.
    fChangedWhileCopying = false;
    try {
        progress.Run([this](UserInterface& ui) { return fModel.Copy(ui); });
    } catch (const std::exception& e) {
        ShowStandardError(QString::fromUtf8(e.what()), this);
    }
    // fCopying is cleared before the replay so that VolumesChanged updates the model instead of
    // deferring again.
    fCopying = false;
    // The dialog stays open; the label and "Kopiuj" stay as they were unless
    // a volume came or went meanwhile.
    if (fChangedWhileCopying) VolumesChanged();
}

void TfrmCopyFromSD::BitBtn3Click() {
    emit HelpRequested(kHelpCopySd);
}
