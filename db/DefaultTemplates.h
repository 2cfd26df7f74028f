#pragma once

#include <QList>
#include <QString>

// The document templates every new database starts with: one of each kind,
// for every lot type, enabled. The bodies are rich-text HTML with the
// placeholders their documents fill.
namespace DefaultTemplates {

struct Template
{
    QString name;
    int useType = 0; // the document kind (TWordModel.UseType)
    QString html;
};

// In the order of the kinds: highest-bid confirmation, deal confirmation,
// qualification notice, service fee bill.
QList<Template> all();

// The lot type that makes a template serve every lot type.
constexpr int EveryLotType = 13;

} // namespace DefaultTemplates
