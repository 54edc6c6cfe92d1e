/*
 * Builds the settings dialog's controls and fills them from a TArchOptionsModel made from the
 * settings and the option sources. "Ok" copies the controls back into the model, which saves them.
 * ShowEditor runs the dialog modally and applies the values only after acceptance.
 */
#include "ArchOptions_form.h"
#include "dialog_frame.h"

#include "help_files.h"
#include "host/system_options_sources.h"
#include "sdabout.h"
#include "tray_art.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

// fModel is built in the initializer list, before any control, so its values are ready for the
// fill at the end of the constructor.
TfrmOptions::TfrmOptions(TQor_Params& aParams, const TOptionsSources& sources, QWidget* parent)
    : QDialog(parent), fModel(aParams, sources) {
    setObjectName(QStringLiteral("frmOptions"));
    SetFixedDialogFrame(*this, QStringLiteral("Ustawienia"));

    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    QFont versionFont = Label4->font();
    versionFont.setBold(true);
    versionFont.setPointSize(10);
    Label4->setFont(versionFont);

    auto* Label1 = new QLabel(QStringLiteral("Folder magazynu:"), this);
    edDir = new QLineEdit(this);
    edDir->setObjectName(QStringLiteral("edDir"));
    edDir->setReadOnly(true);
    spbDir = new QToolButton(this);
    spbDir->setObjectName(QStringLiteral("spbDir"));
    spbDir->setText(QStringLiteral("..."));
    spbDir->setEnabled(false); // the archive folder comes from the stored settings only

    auto* Label2 = new QLabel(QStringLiteral("Com port do ZALTRO-7E:"), this);
    cbxCom = new QComboBox(this);
    cbxCom->setObjectName(QStringLiteral("cbxCom"));
    cbxCom->setEditable(false);
    cbxCom->setMinimumWidth(120);
    cbxCom->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lbError = new QLabel(this);
    lbError->setObjectName(QStringLiteral("lbError"));
    lbError->setStyleSheet(QStringLiteral("color: red;"));
    lbError->setWordWrap(true);

    auto* Label3 = new QLabel(QStringLiteral("Minimalne wolne miejsce na nośniku (w MB):"), this);
    edFreeSpace = new QLineEdit(QStringLiteral("10"), this);
    edFreeSpace->setObjectName(QStringLiteral("edFreeSpace"));
    edFreeSpace->setAlignment(Qt::AlignRight);
    edFreeSpace->setMaximumWidth(90);
    // The pattern allows only digits but also accepts an empty field, so FreeSpaceText can reach
    // the model empty.
    edFreeSpace->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));

    cbxAutoRun = new QCheckBox(QStringLiteral("Uruchom przy starcie systemu"), this);
    cbxAutoRun->setObjectName(QStringLiteral("cbxAutoRun"));

    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Anuluj"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    BitBtn1 = new QPushButton(MenuImage(1), QStringLiteral("Pomoc"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmOptions::BitBtn1Click);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label4, 0, Qt::AlignRight);
    layout->addWidget(Label1);
    auto* dirRow = new QHBoxLayout;
    dirRow->setSpacing(0);
    dirRow->addWidget(edDir, 1);
    dirRow->addWidget(spbDir);
    layout->addLayout(dirRow);
    layout->addWidget(Label2);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(cbxCom);
    portRow->addWidget(lbError, 1);
    layout->addLayout(portRow);
    layout->addWidget(Label3);
    layout->addWidget(edFreeSpace);
    layout->addWidget(cbxAutoRun);
    layout->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    // The tab order of the controls, as listed.
    setTabOrder(edDir, cbxCom);
    setTabOrder(cbxCom, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, edFreeSpace);
    setTabOrder(edFreeSpace, cbxAutoRun);
    setTabOrder(cbxAutoRun, BitBtn1);

    // This must come after Label4 is created, because it writes the version into it.
    FormCreate();

    // What the model read from the settings.
    edDir->setText(QString::fromStdString(fModel.ArchiveDir));
    edDir->setToolTip(edDir->text());
    for (const auto& port : fModel.Ports)
        cbxCom->addItem(QString::fromStdString(port));
    // SelectedPort indexes fModel.Ports in the order added above; -1 leaves the combo box with no
    // current item.
    cbxCom->setCurrentIndex(fModel.SelectedPort);
    edFreeSpace->setText(QString::fromStdString(fModel.FreeSpaceText));
    cbxAutoRun->setChecked(fModel.Autostart);
    cbxAutoRun->setEnabled(fModel.AutostartEnabled);
    lbError->setText(QString::fromStdString(fModel.ErrorText));
}

void TfrmOptions::FormCreate() {
    Label4->setText(QStringLiteral("Wersja ") + GetVersionText());
}

void TfrmOptions::BitBtn1Click() {
    ApplicationHelp().Show(kHelpSettings);
}

// The archive folder is not copied back, since its field is read-only. Accept does the saving.
void TfrmOptions::ApplyToModel() {
    fModel.SelectedPort = cbxCom->currentIndex();
    fModel.FreeSpaceText = edFreeSpace->text().toStdString();
    fModel.Autostart = cbxAutoRun->isChecked();
    fModel.Accept();
}

bool TfrmOptions::ShowEditor(TQor_Params& aParams, const TOptionsSources& sources, QWidget* parent) {
    // Freed when ShowEditor ends, whatever the outcome.
    auto dialog = std::make_unique<TfrmOptions>(aParams, SystemOptionsSources(sources), parent);
    if (dialog->exec() != QDialog::Accepted) return false;
    // exec has returned, so the dialog is already closed when the model saves. A save error leaves
    // ShowEditor while the unique_ptr frees the dialog.
    dialog->ApplyToModel();
    return true;
}
