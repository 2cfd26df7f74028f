/*
 * Builds the about box. The logo sits on the left; on the right are the house's title, its name
 * and address shown as links, and the version, all read from the system parameters through Para().
 * Both links share one slot that opens the maker's web site through OpenInBrowser. The box has a
 * fixed size and deletes itself when closed. The pointer that showAbout returns is therefore valid
 * only until the box is closed.
 */
#include "app/ui/TfrmAbout.h"

#include "app/AppPaths.h"
#include "app/MakerInfo.h"
#include "app/SplashArt.h"
#include "app/SysParams.h"
#include "app/ui/Shell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Links take the label's own text colour, so they read on light and dark
// skins alike.
void setLink(QLabel *label, const QString &text)
{
    // Polishing first applies the current skin's style sheet, so the palette read on the next line
    // holds the colour the label will actually show.
    label->ensurePolished();
    // name() gives the colour as "#rrggbb", which goes into the link's inline style.
    const QString color = label->palette().color(QPalette::WindowText).name();
    // The texts come from the parameters table: escape them before they meet rich text.
    label->setText(QStringLiteral("<a href=\"maker\" style=\"color:%1\">%2</a>").arg(color, text.toHtmlEscaped()));
}
} // namespace

TfrmAbout::TfrmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("关于") + Para().entName);

    auto *logoLabel = new QLabel(this);
    logoLabel->setObjectName(QStringLiteral("imgLogo"));
    logoLabel->setPixmap(logo(96));
    logoLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    m_title = new QLabel(Para().entName + QStringLiteral("拍卖系统"), this);
    m_title->setObjectName(QStringLiteral("lblAboutTitle"));
    // Plain text, so an enterprise name containing "<" or "&" is shown exactly as entered.
    m_title->setTextFormat(Qt::PlainText);
    QFont big = m_title->font();
    // Doubles the point size. A font set in pixels reports a point size of -1, and in that case
    // the title gets 20 points instead.
    big.setPointSize(big.pointSize() > 0 ? big.pointSize() * 2 : 20);
    big.setBold(true);
    m_title->setFont(big);

    m_nameLink = new QLabel(this);
    m_addressLink = new QLabel(this);
    setLink(m_nameLink, Para().entName);
    setLink(m_addressLink, Para().entAddress);
    for (QLabel *l : {m_nameLink, m_addressLink}) {
        l->setTextFormat(Qt::RichText);
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        l->setCursor(Qt::PointingHandCursor);
        // The href "maker" is never read: activating either link calls the same slot and opens the
        // same site.
        connect(l, &QLabel::linkActivated, this, &TfrmAbout::openMakerSite);
    }

    // A house that has not entered its address yet gets no empty line.
    m_addressLink->setVisible(!Para().entAddress.trimmed().isEmpty());

    m_version = new QLabel(QStringLiteral("版本 V ") + Para().clientVerExd, this);
    m_version->setObjectName(QStringLiteral("lblVersion"));

    m_close = new QPushButton(QStringLiteral("关闭(&X)"), this);
    m_close->setDefault(true);
    // Because of WA_DeleteOnClose, closing through this button also deletes the box.
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);

    auto *texts = new QVBoxLayout;
    texts->addWidget(m_title);
    texts->addSpacing(8);
    texts->addWidget(m_nameLink);
    texts->addWidget(m_addressLink);
    texts->addSpacing(8);
    texts->addWidget(m_version);
    texts->addStretch();

    auto *body = new QHBoxLayout;
    body->addWidget(logoLabel);
    body->addSpacing(16);
    body->addLayout(texts, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->addLayout(body);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    // SetFixedSize pins the dialog to its layout's size hint. The box follows the length of the
    // texts and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TfrmAbout *TfrmAbout::showAbout(QWidget *parent)
{
    auto *box = new TfrmAbout(parent);
    // Application modality combined with show() instead of exec() blocks input to the other
    // windows, yet showAbout returns to its caller at once.
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    return box;
}

QPixmap TfrmAbout::logo(int size)
{
    // A readable Img/quillon.png is scaled to fit a size × size square, keeping its proportions.
    // For example, a 200×100 picture at size 96 becomes 96×48.
    QPixmap icon(AppPaths::imgDir() + QStringLiteral("quillon.png"));
    if (!icon.isNull())
        return icon.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    // Without the file, a painted emblem of the same size is used.
    return QPixmap::fromImage(quillonEmblem(size));
}

void TfrmAbout::openMakerSite()
{
    OpenInBrowser(MakerInfo::webSite());
}
