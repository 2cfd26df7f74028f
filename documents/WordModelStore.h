#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class TDM;

// The document templates (TWordModel): one row per template, its body in
// ModelContent as stored rich text (RichDocument).
namespace WordModelStore {

// The document kinds (UseType) in order: 0 highest-bid confirmation, 1 deal
// confirmation, 2 qualification notice, 3 service fee bill.
QStringList kindCaptions();

struct Row
{
    int id = -1;
    QString name;
    int useType = 0;
    int resType = 0;  // 13 serves every lot type
    bool enabled = true;
    QByteArray content;  // empty when 100 bytes or fewer are stored
};

// The stored body of template `id` as text (empty for a body of 100 bytes or
// fewer); nullopt and *error when it cannot be read or the row is gone.
std::optional<QString> templateText(TDM &dm, int id, QString *error = nullptr);

} // namespace WordModelStore
