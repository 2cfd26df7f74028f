#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

class TDM;

// One contact person of a bidder as the editor holds it until the bidder is
// saved. ID is -1 for a contact not yet written.
struct BidderLinker
{
    int id = -1;
    QString name;
    QString duty;
    QString workTel;
    QString mobile;
    QString email;
    QString fax;
    QString sfCode;
};

// A bidder (TBuy row with UserType 0) with its contacts. ID is -1 for a
// bidder not yet written.
struct Bidder
{
    int id = -1;
    QString name;
    QString code;
    QString city;
    int areaClass = 0;
    QString address;
    QString postCode;
    QString homePage;
    // Not edited here; an existing value (the Excel import writes one) is
    // written back unchanged, and a new bidder gets a single space.
    QString sfCode;
    QList<BidderLinker> linkers;
};

// The picker's answer: the chosen bidder's ID and name.
struct BidderChoice
{
    int id = -1;
    QString name;
};

// Queries, rules and writes of the bidder list and editor.
namespace BidderStore {

// Region class captions of the list and its filter (the index is AreaClass).
QStringList listAreaCaptions();
// Region class captions of the editor (the index is AreaClass).
QStringList editorAreaCaptions();

struct ListQuery
{
    QString sql;
    QVariantList params;
};
// The bidder list: name or code containing filterText literally (any letter
// case), and of the given region class unless areaClass is negative.
ListQuery listQuery(const QString &filterText, int areaClass);

// Reads the bidder with its contacts; a missing ID gives a new bidder with
// no contacts. nullopt and *error when the database cannot be read.
std::optional<Bidder> load(TDM &dm, int id, QString *error = nullptr);

struct SaveResult
{
    enum class Problem { None, NameEmpty, NoLinkers, Database };
    Problem problem = Problem::None;
    QString message;    // the text to show, empty on success
    QString detail;     // the engine's error text on a database failure
    bool ok() const { return problem == Problem::None; }
};
// Writes the bidder and its contacts in one transaction: contacts dropped
// from the list are deleted, the others updated or appended. On failure
// nothing is written and the bidder is left exactly as it was given; on
// success its ID and the new contacts' IDs are filled in.
SaveResult save(TDM &dm, Bidder &bidder);

// Deletes the bidder with its contacts unless a registration or a deal uses
// it. Returns the message to show, empty when the bidder was deleted.
QString remove(TDM &dm, int id);

// Messages.
QString msgNameEmpty();
QString msgNoLinkers();
QString msgSaveFailed();
QString msgReadFailed();
QString msgUsedByRegistration();
QString msgUsedByDeal();
QString msgCountFailed();
QString msgDeleteFailed();

} // namespace BidderStore
