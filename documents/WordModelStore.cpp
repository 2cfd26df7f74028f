#include "documents/WordModelStore.h"

#include "app/TDM.h"
#include "documents/DocGenerator.h"

#include <QSqlQuery>
#include <QVariant>

namespace WordModelStore {

QStringList kindCaptions()
{
    return {QStringLiteral("最高报价确认书"), QStringLiteral("成交确认书"), QStringLiteral("竞买资格确认书"),
            QStringLiteral("服务费收缴核算单")};
}

std::optional<QString> templateText(TDM &dm, int id, QString *error)
{
    auto q = dm.select(QStringLiteral("Select ModelContent from TWordModel where ID=?"), {id}, error);
    if (!q)
        return std::nullopt;
    if (!q->next()) {
        if (error)
            *error = TDM::noSuchRowText();
        return std::nullopt;
    }
    const QByteArray content = q->value(0).toByteArray();
    if (content.size() <= 100)
        return QString();
    return DocGenerator::templateHtml(content);
}

} // namespace WordModelStore
