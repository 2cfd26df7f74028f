/*
 * Holds the process-wide settings and moves them to and from the single TPara row through TDM.
 * readRow and saveRow map columns to ParaRow fields, and ReadyPara copies a successful read into
 * Para(), which every other function here reads. The manager password is kept only in hashed form:
 * it is verified against Para() and rewritten in both the table and Para(). Small helpers convert
 * the table's packed colour integers and build the paddle background path.
 */
#include "app/SysParams.h"

#include "app/AppPaths.h"
#include "app/ManagerPassword.h"
#include "app/TDM.h"

#include <QSqlRecord>

#include <algorithm>

// A function-local static, created on the first call and shared by every caller for the life of
// the process.
SysParams &Para()
{
    static SysParams p;
    return p;
}

namespace SysParamsStore {
namespace {
// Flag columns hold integers, and only exactly 1 counts as true, so 2, -1, NULL or text all read
// as false.
bool flag(const QSqlRecord &r, const char *name)
{
    return r.value(QString::fromLatin1(name)).toInt() == 1;
}
QString text(const QSqlRecord &r, const char *name)
{
    return r.value(QString::fromLatin1(name)).toString();
}
} // namespace

bool readRow(TDM &dm, ParaRow &row, QString *error)
{
    // Reset first, so an empty table leaves every default in place with id -1.
    row = ParaRow{};
    auto q = dm.select(QStringLiteral("SELECT * FROM TPara ORDER BY ID LIMIT 1"), {}, error);
    if (!q)
        return false;
    // No row is not an error: true is returned with id still -1, and the caller tells the two
    // cases apart by id.
    if (!q->next())
        return true;
    const QSqlRecord r = q->record();
    row.id = r.value(QStringLiteral("ID")).toInt();
    row.entName = text(r, "EntName");
    row.entAddress = text(r, "EntAddress");
    row.orderCity = text(r, "OrderCity");
    row.orderCitySmp = text(r, "OrderCitySmp");
    row.bankName = text(r, "BankName");
    row.bankNo = text(r, "BankNo");
    row.serverCustStyle = r.value(QStringLiteral("ServerCustStyle")).toInt();
    row.defaultTLCust = r.value(QStringLiteral("DefaultTLCust")).toDouble();
    row.checkZCRInfo = flag(r, "CheckZCRInfo");
    row.showHisPubOnStart = flag(r, "SHowHisPubOnStart");
    row.canUseDec = flag(r, "CanUseDec");
    row.jjHPNoReg = flag(r, "JJHPNoReg");
    row.hintAutoBakOnClose = flag(r, "HintAutoBakOnClose");
    row.useCJZS = flag(r, "UseCJZS");
    // The clamps make negative minutes mean never, and a keep count below 1 (NULL reads as 0)
    // become 1, so at least one backup is kept.
    row.autoBakMinutes = std::max(0, r.value(QStringLiteral("AutoBakMinutes")).toInt());
    row.autoBakKeep = std::max(1, r.value(QStringLiteral("AutoBakKeep")).toInt());
    row.hpSelectGridColor = r.value(QStringLiteral("HPSelectGridColor")).toInt();
    row.clientVerExd = text(r, "ClientVerExd");
    row.managerPass = text(r, "ManagerPass");
    row.webServe = flag(r, "WebServe");
    // A blank or whitespace-only host keeps the default; otherwise the trimmed text is used.
    if (const QString host = text(r, "WebHost").trimmed(); !host.isEmpty())
        row.webHost = host;
    bool portOk = false;
    // The port is taken only when it parses and lies in 1..65535; 70000, 0 or NULL keeps 8090.
    if (const int port = r.value(QStringLiteral("WebPort")).toInt(&portOk); portOk && port > 0 && port <= 65535)
        row.webPort = port;
    return true;
}

bool saveRow(TDM &dm, ParaRow &row, QString *error)
{
    // ManagerPass, ClientVerExd and the web columns are left out, so an update from the dialog
    // never overwrites them.
    const TDM::Values values = {
        {QStringLiteral("EntName"), row.entName},
        {QStringLiteral("EntAddress"), row.entAddress},
        {QStringLiteral("OrderCity"), row.orderCity},
        {QStringLiteral("OrderCitySmp"), row.orderCitySmp},
        {QStringLiteral("BankName"), row.bankName},
        {QStringLiteral("BankNo"), row.bankNo},
        {QStringLiteral("ServerCustStyle"), row.serverCustStyle},
        {QStringLiteral("DefaultTLCust"), row.defaultTLCust},
        {QStringLiteral("CheckZCRInfo"), row.checkZCRInfo ? 1 : 0},
        {QStringLiteral("SHowHisPubOnStart"), row.showHisPubOnStart ? 1 : 0},
        {QStringLiteral("CanUseDec"), row.canUseDec ? 1 : 0},
        {QStringLiteral("JJHPNoReg"), row.jjHPNoReg ? 1 : 0},
        {QStringLiteral("HintAutoBakOnClose"), row.hintAutoBakOnClose ? 1 : 0},
        {QStringLiteral("UseCJZS"), row.useCJZS ? 1 : 0},
        {QStringLiteral("HPSelectGridColor"), row.hpSelectGridColor},
        {QStringLiteral("AutoBakMinutes"), row.autoBakMinutes},
        {QStringLiteral("AutoBakKeep"), row.autoBakKeep},
    };
    // An existing row is changed by its id; through TDM::update this fails when another desk has
    // deleted the row.
    if (row.id >= 0)
        return dm.update(QStringLiteral("TPara"), row.id, values, error);

    // A row appended by the dialog still needs a manager password to compare with.
    TDM::Values withPass = values;
    // An empty password field stores the hash of empty text rather than leaving the column blank.
    withPass.emplace_back(QStringLiteral("ManagerPass"), row.managerPass.isEmpty()
                                                             ? ManagerPassword::hash(QString())
                                                             : row.managerPass);
    withPass.emplace_back(QStringLiteral("ClientVerExd"), QStringLiteral(QUILLON_VERSION));
    const int id = dm.insert(QStringLiteral("TPara"), withPass, error);
    if (id < 0)
        return false;
    // The new id is written back, so a second save of the same row updates it instead of appending
    // again.
    row.id = id;
    return true;
}

bool ReadyPara(TDM &dm)
{
    ParaRow row;
    // Here an empty table counts as failure, so Para() keeps whatever it held before.
    if (!readRow(dm, row) || row.id < 0)
        return false;
    // Assigning through the base reference copies only the ParaRow part; SysParams adds a method
    // but no data.
    static_cast<ParaRow &>(Para()) = row;
    return true;
}

bool checkManagerPassword(const QString &typed)
{
    return ManagerPassword::verify(typed, Para().managerPass);
}

PassChange changeManagerPassword(TDM &dm, const QString &oldPass, const QString &newPass, const QString &confirm)
{
    // The old password is checked before the confirmation, so a wrong old password is reported
    // even when the new texts also differ.
    if (!checkManagerPassword(oldPass))
        return PassChange::WrongOld;
    if (newPass != confirm)
        return PassChange::Mismatch;
    const QString stored = ManagerPassword::hash(newPass);
    // The statement has no WHERE, so every row is set. Para() changes only after the write
    // succeeds, so a failed write leaves the in-memory password as it was.
    if (!dm.exec(QStringLiteral("UPDATE TPara SET ManagerPass=?"), {stored}))
        return PassChange::Failed;
    Para().managerPass = stored;
    return PassChange::Done;
}

QString message(PassChange result)
{
    switch (result) {
    case PassChange::Done: return QStringLiteral("密码修改成功。");
    case PassChange::WrongOld: return QStringLiteral("原密码输入错误！");
    case PassChange::Mismatch: return QStringLiteral("新密码与确认新密码不一致！");
    case PassChange::Failed: return QStringLiteral("密码修改失败！");
    }
    // Reached only for a value outside the four enumerators, which yields empty text.
    return {};
}

} // namespace SysParamsStore

// Low byte is red. For example, stored 0x563412 gives red 0x12, green 0x34 and blue 0x56; bits
// above 23 are ignored.
QColor colorFromStored(int stored)
{
    return QColor(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF);
}

// The inverse of colorFromStored, with alpha dropped: red 0x12, green 0x34 and blue 0x56 give
// 0x563412.
int colorToStored(const QColor &color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

QString paddleSelectBackgroundFile()
{
    // The relative path is appended directly to ExePath(), with no separator added here.
    return AppPaths::ExePath() + QStringLiteral("DB/HPSelectBack/HPSelectBack.JPG");
}
