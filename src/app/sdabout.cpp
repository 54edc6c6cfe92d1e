/*
 * Builds the version text from four numbers the build defines and the title from the archiver
 * host, and builds the About box. The box places the program picture beside word-wrapped texts in
 * a sunken panel, with a close button below. Its layout fixes the dialog to its content's size.
 * FormCreate fills the texts once every label exists. ShowModal runs the box on the heap, and the
 * box deletes itself when closed.
 */
#include "sdabout.h"
#include "dialog_frame.h"

#include "host/archiver_host.h"
#include "tray_art.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#ifndef BRANTOVEL_VERSION_PARTS
// Without a build definition, the version reads 0.0.0.0.
#define BRANTOVEL_VERSION_PARTS 0, 0, 0, 0
#endif

QString FormatVersionText(const std::array<std::uint16_t, 4>& parts) {
    return QStringLiteral("%1.%2.%3.%4").arg(parts[0]).arg(parts[1]).arg(parts[2]).arg(parts[3]);
}

QString GetVersionText() {
    return FormatVersionText({BRANTOVEL_VERSION_PARTS});
}

QString ApplicationTitle() {
    return QString::fromStdString(TArchiverHost::Title());
}

namespace {
// The width of the wrapped texts beside the picture.
constexpr int kTextWidth = 240;
} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    // The box deletes itself when closed, so ShowModal never deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    SetFixedDialogFrame(*this, QStringLiteral("Informacje"));

    auto* Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFrameShadow(QFrame::Sunken);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setPixmap(AboutPicture());
    ProgramIcon->setFixedSize(48, 48);

    ProductName =
        new QLabel(QStringLiteral("Program archiwizujący do drukarki fiskalnej OBEL-ZALTRO 57DU"), Panel1);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    ProductName->setWordWrap(true);
    // A wrapped label in a fixed-size dialog gets the height of one line unless told.
    ProductName->setFixedWidth(kTextWidth);
    // The text is wrapped into kTextWidth inside a rectangle 1000 high, so the measured height
    // covers every wrapped line.
    ProductName->setMinimumHeight(
        QFontMetrics(ProductName->font())
            .boundingRect(QRect(0, 0, kTextWidth, 1000), Qt::TextWordWrap, ProductName->text())
            .height());

    Version = new QLabel(Panel1);
    Version->setObjectName(QStringLiteral("Version"));
    // A bold copy of the label's own font, so the face and size stay those of the dialog.
    QFont bold = Version->font();
    bold.setBold(true);
    Version->setFont(bold);

    Copyright = new QLabel(Panel1);
    Copyright->setObjectName(QStringLiteral("Copyright"));

    Comments = new QLabel(Panel1);
    Comments->setObjectName(QStringLiteral("Comments"));
    // An address breaks badly at its slashes: the box grows to fit it instead.
    Comments->setCursor(Qt::PointingHandCursor);
    // Links respond to mouse and keyboard, while the text itself cannot be selected.
    Comments->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label opens its own text: a click is CommentsClick.
    connect(Comments, &QLabel::linkActivated, this,
            [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });

    auto* texts = new QVBoxLayout;
    texts->addWidget(ProductName);
    texts->addWidget(Version);
    texts->addWidget(Copyright);
    texts->addWidget(Comments);
    texts->addStretch();
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->addWidget(ProgramIcon, 0, Qt::AlignTop);
    panelLayout->addLayout(texts, 1);

    OKButton = new QPushButton(QStringLiteral("Zamknij"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    // The dialog takes the layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FormCreate();
}

void TAboutBox::FormCreate() {
    Version->setText(GetVersionText());
    Copyright->setText(QString::fromUtf8(kCopyrightLine));
    const QString address = QString::fromLatin1(kWebAddress);
    // The address is escaped before it goes into the markup, where it serves as both the link
    // target and the visible text.
    Comments->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()));
}

void TAboutBox::ShowModal(QWidget* parent) {
    auto* box = new TAboutBox(parent);
    // exec returns after the box closes; the pointer is not used afterwards, since the box has
    // been deleted by then.
    box->exec(); // freed on close
}
