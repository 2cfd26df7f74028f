#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

class TDM;

// A consignor (拍品提供方): a TBuy row with UserType 1 that carries its one
// contact person and bank account in the row itself.
struct ProviderRecord
{
    int id = -1;
    QString name;
    QString code;
    QString address;
    QString postCode;
    QString linkName;
    QString tel;
    QString mobile;
    QString email;
    QString homePage;
    QString bank;
    QString bankNo;
    QString sfCode;
};

// What the consignor picker hands back.
struct ProviderChoice
{
    int id = -1;
    QString name;
};

// Reading, saving and deleting consignors; every text comes back for the
// window to show.
class ProviderStore
{
public:
    enum class Field { None, Name, LinkName };

    struct SaveResult
    {
        bool ok = false;
        QString message;            // empty when saved
        Field focus = Field::None;  // the field to put the cursor in after a refusal
    };

    struct DeleteResult
    {
        bool ok = false;
        QString message;  // empty when deleted
    };

    explicit ProviderStore(TDM &dm) : m_dm(dm) {}

    // The consignor list, ordered by code; a non-empty filter keeps the rows
    // whose name or code holds it literally, letter case ignored.
    static QString listSql(const QString &filter, QVariantList *params);

    // The code of a name: its pinyin initials.
    static QString codeFor(const QString &name);

    // The row with this ID; a record with id -1 when there is none (a new
    // consignor). nullopt when the query fails.
    std::optional<ProviderRecord> load(int id, QString *error = nullptr);

    // Checks and writes the record (inserting when rec.id is -1, then setting
    // rec.id). The code is always recomputed from the name.
    SaveResult save(ProviderRecord &rec);

    // Deletes a consignor that no lot names.
    DeleteResult remove(int id);

    static QString readErrorText();

private:
    TDM &m_dm;
};
