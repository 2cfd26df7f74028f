#pragma once

#include <QColor>
#include <QString>

class TDM;

// The auction house's own data and the switches kept in the one row of TPara.
struct ParaRow
{
    int id = -1; // -1 while the table has no row
    QString entName;
    QString entAddress;
    QString orderCity;
    QString orderCitySmp;
    QString bankName;
    QString bankNo;
    int serverCustStyle = 0;
    double defaultTLCust = 0;
    bool checkZCRInfo = false;
    bool showHisPubOnStart = true;
    bool canUseDec = false;
    bool jjHPNoReg = false;
    bool hintAutoBakOnClose = true;
    // Backups while the program runs: every autoBakMinutes (0: never), the
    // newest autoBakKeep of them kept.
    int autoBakMinutes = 0;
    int autoBakKeep = 12;
    bool useCJZS = false;
    int hpSelectGridColor = 5951908;
    QString clientVerExd;
    QString managerPass; // stored form (hash)
    // The room screen as the shared row held it when it was one setting for
    // every desk. Each desk now keeps its own (WebSettings::forThisDesk);
    // these are read as the starting point of a desk that has none yet and
    // never written.
    bool webServe = false;
    QString webHost = QStringLiteral("0.0.0.0");
    int webPort = 8090;
};

// Process-wide settings, loaded at start and after the parameters dialog:
// the row as last read. managerPass is the stored form; compare it with
// checkManagerPassword().
struct SysParams : ParaRow
{
    // The banner and application title: enterprise name + "拍卖管理系统".
    QString bannerText() const { return entName + QStringLiteral("拍卖管理系统"); }
};

// The settings every part of the program reads.
SysParams &Para();

// Colours are stored as the desk has always stored them: 0x00BBGGRR.
QColor colorFromStored(int stored);
int colorToStored(const QColor &color);

// The background picture of the bidders' own paddle choice.
QString paddleSelectBackgroundFile();

namespace SysParamsStore {

// Reads the first TPara row. Returns false when it cannot be read, and
// leaves row with id -1 when the table is empty.
bool readRow(TDM &dm, ParaRow &row, QString *error = nullptr);
// Writes every dialog column of the row (the room screen's are the desk's
// own and not written here); appends it when row.id is -1.
bool saveRow(TDM &dm, ParaRow &row, QString *error = nullptr);

// Fills Para() from the first row; on any error the settings keep their
// values and false is returned (the caller stays silent).
bool ReadyPara(TDM &dm);

// The manager password demand: true when the text is the manager password.
bool checkManagerPassword(const QString &typed);

enum class PassChange { Done, WrongOld, Mismatch, Failed };
// Changes the manager password of every TPara row and of Para().
PassChange changeManagerPassword(TDM &dm, const QString &oldPass, const QString &newPass,
                                 const QString &confirm);

QString message(PassChange result);

} // namespace SysParamsStore
