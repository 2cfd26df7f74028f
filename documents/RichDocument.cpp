#include "documents/RichDocument.h"

#include <QTextCursor>
#include <QTextDocument>

// First cut: plain Qt HTML without pictures; the full reader and writer follow.
namespace RichDocument {

void load(QTextDocument &doc, const QString &stored)
{
    if (Qt::mightBeRichText(stored))
        doc.setHtml(stored);
    else
        doc.setPlainText(stored);
}

QString save(const QTextDocument &doc)
{
    return doc.toHtml();
}

QImage background(const QTextDocument &)
{
    return {};
}

void setBackground(QTextDocument &, const QImage &) {}

bool insertPicture(QTextCursor &, const QString &, QString *error)
{
    if (error)
        *error = QStringLiteral("not yet");
    return false;
}

void insertPageBreak(QTextCursor &) {}

bool exportOdt(const QTextDocument &, const QString &, QString *error)
{
    if (error)
        *error = QStringLiteral("not yet");
    return false;
}

bool exportHtml(const QTextDocument &, const QString &, QString *error)
{
    if (error)
        *error = QStringLiteral("not yet");
    return false;
}

std::optional<QString> importFile(const QString &, QString *error)
{
    if (error)
        *error = QStringLiteral("not yet");
    return std::nullopt;
}

bool converterAvailable()
{
    return false;
}

} // namespace RichDocument
