#pragma once

#include <QString>
#include <QStringList>

// The nine kinds of display template (TFaceModel.ModelType, TPubModel.UseStep)
// and the captions every list and chooser shows for them, in code order.
namespace TemplateKinds {

enum Kind : int {
    SystemName = 0,    // title page; the display opens with the lowest kind
    Organiser = 1,
    Discipline = 2,
    Rules = 3,
    LotInfo = 4,
    Bidding = 5,       // the lot's JJModelID
    NoSale = 6,        // the lot's LPModelID
    Deal = 7,          // the lot's CJModelID
    Intermission = 8,
};

inline constexpr int Count = 9;

inline QStringList captions()
{
    return {QStringLiteral("0:系统名称"), QStringLiteral("1:承办信息"), QStringLiteral("2:拍卖纪律"),
            QStringLiteral("3:拍卖规则"), QStringLiteral("4:拍品资料"), QStringLiteral("5:竞价显示"),
            QStringLiteral("6:流拍显示"), QStringLiteral("7:交易成功"), QStringLiteral("8:中场提示")};
}

// The caption of a kind; an unknown code shows as the bare number, so a row
// written by a newer version still has something readable in a list.
inline QString caption(int kind)
{
    if (kind < 0 || kind >= Count)
        return QString::number(kind);
    return captions().at(kind);
}

// Kinds the operator shows on demand; the others follow the bidding desk.
inline bool shownOnDemand(int kind)
{
    return kind < Bidding || kind >= Intermission;
}

} // namespace TemplateKinds
