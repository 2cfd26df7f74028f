/*
 * Builds the main window's unfinished pages. caption and titleText map a page index to its two
 * Chinese strings. makePlaceholder puts a bold, centred title label above the pending note. An
 * index outside 0..3 gets empty strings, so that page still builds but shows a blank title.
 */
#include "app/ui/MainPages.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace MainPages {

QString caption(int index)
{
    switch (index) {
    case AuctionEntry: return QStringLiteral("拍卖信息录入");
    case BiddingDesk: return QStringLiteral("拍卖现场录入");
    case DealResults: return QStringLiteral("成交结果统计");
    case Registrations: return QStringLiteral("报名管理");
    }
    return {};
}

QString titleText(int index)
{
    switch (index) {
    case AuctionEntry: return QStringLiteral("拍 卖 信 息 录 入");
    case BiddingDesk: return QStringLiteral("拍 卖 现 场 竞 价");
    case DealResults: return QStringLiteral("成交结果查询统计");
    case Registrations: return QStringLiteral("报名信息维护");
    }
    return {};
}

QString pendingNote()
{
    return QStringLiteral("本页功能将在后续版本中提供。");
}

QWidget *makePlaceholder(int index, QWidget *parent)
{
    auto *page = new QWidget(parent);
    // The object names carry the index (page2, lblPageTitle2, …) so each page and its labels can
    // be found by name. The pageTitle property lets a style sheet pick out the title label.
    page->setObjectName(QStringLiteral("page%1").arg(index));
    page->setAccessibleName(caption(index));
    page->setAttribute(Qt::WA_StyledBackground);

    auto *title = new QLabel(titleText(index), page);
    title->setObjectName(QStringLiteral("lblPageTitle%1").arg(index));
    title->setProperty("pageTitle", true);
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setBold(true);
    // pointSizeF() is not positive when the font size was set in pixels, so the title then uses 14
    // points instead of scaling. For example, a 10 pt font becomes 14 pt.
    f.setPointSizeF(f.pointSizeF() > 0 ? f.pointSizeF() * 1.4 : 14);
    title->setFont(f);
    title->setMinimumHeight(30);

    auto *note = new QLabel(pendingNote(), page);
    note->setObjectName(QStringLiteral("lblPageNote%1").arg(index));
    note->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title);
    // The two equal stretches keep the note centred in the space below the title.
    layout->addStretch(1);
    layout->addWidget(note);
    layout->addStretch(1);
    return page;
}

} // namespace MainPages
