/*
 * Turns a worksheet of lots into rows of TRes, TResPara, TResFJ and, for consignors not yet known,
 * TBuy, and copies the pictures in Options whose names belong to a lot's code into the picture
 * folder under a time-stamped name. The caller checks its choices with checkBeforeImport, can
 * gather pictures with picturesIn and parameter names with parameterSetFor and parametersOf, then
 * calls importLots. importLots resolves every key column before writing anything; it then walks
 * the rows in order, skips rows with no code, a code already used or an amount that is no number,
 * and writes each remaining lot under its own savepoint inside a batch transaction. The Report
 * gathers the skip notes, the counts of committed lots and pictures, and the first error with its
 * row.
 */
#include "exchange/LotImport.h"

#include "app/Clock.h"
#include "app/FileUtil.h"
#include "app/Money.h"
#include "app/Pinyin.h"
#include "app/TDM.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace LotImport {
namespace {

// Natural order of names: runs of digits compare by value, the rest by
// letter, case ignored.
bool naturalLess(const QString &a, const QString &b)
{
    // i walks a and j walks b separately, because equal digit runs of different lengths ("01" and
    // "1") advance the two by different amounts.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const QChar ca = a.at(i), cb = b.at(j);
        if (ca.isDigit() && cb.isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            // Compare the runs by value without converting (runs may be long).
            QStringView ra = QStringView(a).mid(i, ei - i), rb = QStringView(b).mid(j, ej - j);
            // Leading zeros are stripped, keeping one digit so that "000" still compares as "0";
            // "007" and "7" then count as equal and the walk goes on.
            while (ra.size() > 1 && ra.front() == u'0')
                ra = ra.mid(1);
            while (rb.size() > 1 && rb.front() == u'0')
                rb = rb.mid(1);
            // Without leading zeros a longer run is the larger number: "2" against "10" gives 1 <
            // 2, so "A2" sorts before "A10".
            if (ra.size() != rb.size())
                return ra.size() < rb.size();
            // Runs of equal length compare digit by digit, which matches their numeric order.
            const int c = ra.compare(rb);
            if (c != 0)
                return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        // Everything that is not a pair of digits compares one character at a time after lowering,
        // so "a" and "A" are equal here.
        const QChar la = ca.toLower(), lb = cb.toLower();
        if (la != lb)
            return la < lb;
        ++i;
        ++j;
    }
    // When one name is used up, the one with fewer characters left is less; two names that
    // compared equal all the way give false both ways.
    return (a.size() - i) < (b.size() - j);
}

bool isSeparator(QChar c)
{
    // The fullwidth parenthesis is included alongside the ASCII one.
    static const QString separators = QStringLiteral("-_ (（#.");
    return separators.contains(c);
}

// The codes a picture name may belong to: every prefix that ends where the
// name does or at a separator, longest first.
QStringList ownerCandidates(const QString &pictureName)
{
    // completeBaseName drops only the last extension, so "A1-2.jpg" gives "A1-2".
    const QString base = QFileInfo(pictureName).completeBaseName();
    QStringList out;
    out << base;
    // The loop stops at i = 1, so a separator in the first position never yields an empty code;
    // for "A1-2" the result is "A1-2" then "A1".
    for (qsizetype i = base.size() - 1; i > 0; --i) {
        if (isSeparator(base.at(i)))
            out << base.left(i);
    }
    return out;
}

// A money or quantity cell in the lot's unit: empty is 0, a number is
// itself, a text must read as a number; anything else (a date, a word) is no
// number. A unit word typed in the cell counts: "5.2万" in a yuan lot is
// 52000, "52000元" in a 万元 lot is 5.2.
std::optional<double> numberIn(const CellValue &cell, int lotUnit)
{
    switch (cell.kind) {
    case CellValue::Kind::Empty: return 0.0;
    // An infinite or NaN number is refused rather than stored.
    case CellValue::Kind::Number: return std::isfinite(cell.number) ? std::optional<double>(cell.number) : std::nullopt;
    case CellValue::Kind::Text: {
        const QString t = cell.text.trimmed();
        if (t.isEmpty())
            return 0.0;
        // Money::parseAmountIn is tried first, for plain numbers and unit words; the quantity
        // passes lotUnit -1.
        if (const auto v = Money::parseAmountIn(t, lotUnit))
            return v;
        bool ok = false;
        const double v = t.toDouble(&ok); // scientific notation ("5.2E4")
        if (ok && std::isfinite(v))
            return v;
        return std::nullopt;
    }
    // A date or a true/false cell is refused even though it may hold a number inside.
    case CellValue::Kind::DateTime:
    case CellValue::Kind::Boolean: return std::nullopt;
    }
    // Reached only for a kind outside the listed ones.
    return std::nullopt;
}

int columnOf(const SheetTable &sheet, const QString &name)
{
    if (name.isEmpty())
        return -1;
    // A column named exactly as given wins; only otherwise is the looser lookup of columnIndex
    // used.
    const int exact = int(sheet.columns.indexOf(name));
    return exact >= 0 ? exact : sheet.columnIndex(name);
}

QString cellText(const SheetTable &sheet, int row, int column)
{
    // An unmapped column (-1) reads as an empty text instead of indexing the sheet.
    return column < 0 ? QString() : sheet.cell(row, column).toText();
}

// A free name for a copy in the picture folder: the stamped name, or with a
// number when a file of that name is there already.
QString freeTargetName(const QString &folder, const QString &stamp, const QString &name)
{
    // With stamp text T and name "A1.jpg" the tries are "TA1.jpg", then "T_2A1.jpg", "T_3A1.jpg"
    // and so on until no file of that name exists.
    QString candidate = stamp + name;
    for (int n = 2; QFileInfo::exists(folder + candidate); ++n)
        candidate = QStringLiteral("%1_%2%3").arg(stamp).arg(n).arg(name);
    return candidate;
}

} // namespace

QList<KeyDatum> keyData()
{
    // The order of these pairs is the key index used by importLots and keyNotMappedText; the
    // second of each pair is the TRes column that importLots fills from that key.
    return {{QStringLiteral("拍品编号"), QStringLiteral("ResCode")},   {QStringLiteral("拍品名称"), QStringLiteral("ResName")},
            {QStringLiteral("委托人"), QStringLiteral("ProvID")},      {QStringLiteral("竞价方式"), QStringLiteral("PriceStyle")},
            {QStringLiteral("竞价单位"), QStringLiteral("MoneyUnit")}, {QStringLiteral("拍品数量"), QStringLiteral("Qty")},
            {QStringLiteral("拍品单位"), QStringLiteral("Unit")},      {QStringLiteral("起拍价"), QStringLiteral("MoneyStart")},
            {QStringLiteral("增价幅度"), QStringLiteral("MoneyStep")}, {QStringLiteral("保证金"), QStringLiteral("ErnMoney")},
            {QStringLiteral("保留价"), QStringLiteral("MoneyLimit")}};
}

QString parameterTypeCaption(int type)
{
    switch (type) {
    // 1 is a number, 2 a date, anything else text; importLots writes the same captions into
    // TResPara.ParaType.
    case 1: return QStringLiteral("数值");
    case 2: return QStringLiteral("日期");
    default: return QStringLiteral("文本");
    }
}

int parameterSetFor(TDM &dm, int lotType)
{
    // The set with the lowest ID for the lot type is chosen.
    auto q = dm.select(QStringLiteral("SELECT ID FROM TExdPara WHERE UseForType = ? ORDER BY ID"), {lotType});
    if (q && q->next())
        return q->value(0).toInt();
    // Set 1 is used when the type has no set or the query fails.
    return 1;
}

bool parametersOf(TDM &dm, int setId, QList<Parameter> *out, QString *error)
{
    // Cleared first, so on failure the list is left empty.
    out->clear();
    auto q = dm.select(
        QStringLiteral("SELECT PropertyName, PropertyType FROM TExdParaDetail WHERE MainID = ? ORDER BY SortIdx, ID"),
        {setId}, error);
    if (!q)
        return false;
    while (q->next())
        out->append({q->value(0).toString(), q->value(1).toInt()});
    return true;
}

QString autoMapped(const SheetTable &sheet, const QString &caption)
{
    // Gives the sheet's own spelling of the matched column, or an empty text when none matches.
    const int c = sheet.columnIndex(caption.trimmed());
    return c < 0 ? QString() : sheet.columns.at(c);
}

QList<Picture> picturesIn(const QString &folder)
{
    QList<Picture> out;
    QSet<QString> seen;
    // Folder by folder, breadth first, so the workbook's own folder comes first.
    QStringList folders{QDir(folder).absolutePath()};
    // Indexed rather than iterated because subfolders are appended to folders during the loop.
    for (qsizetype f = 0; f < folders.size(); ++f) {
        QDir dir(folders.at(f));
        QStringList files = dir.entryList({QStringLiteral("*.jpg")}, QDir::Files | QDir::Readable);
        // Sorted by natural order of base names, so "2.jpg" comes before "10.jpg"; names that
        // differ only in case fall back to plain comparison.
        std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
            const QString ba = QFileInfo(a).completeBaseName(), bb = QFileInfo(b).completeBaseName();
            if (ba.compare(bb, Qt::CaseInsensitive) != 0)
                return naturalLess(ba, bb);
            return a < b;
        });
        for (const QString &name : files) {
            // The pattern filter may depend on the platform's case rules, so the extension is
            // checked again, case ignored.
            if (!name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
                continue;
            const QString key = name.toLower();
            // Names are deduplicated case-insensitively across all folders: the copy in the
            // shallowest folder, first in order, is kept.
            if (seen.contains(key))
                continue;
            seen.insert(key);
            out.append({name, dir.filePath(name)});
        }
        // Linked folders are not followed, so a link back to a parent cannot make the walk
        // endless.
        QStringList subs = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        std::sort(subs.begin(), subs.end(), naturalLess);
        for (const QString &s : subs)
            folders << dir.filePath(s);
    }
    return out;
}

bool pictureBelongsTo(const QString &pictureName, const QString &lotCode)
{
    if (lotCode.isEmpty())
        return false;
    // The name must be longer than the code: "A1.jpg" belongs to A1 because '.' follows the code,
    // "A10-1.jpg" does not because '0' follows.
    if (!pictureName.startsWith(lotCode, Qt::CaseInsensitive) || pictureName.size() == lotCode.size())
        return false;
    return isSeparator(pictureName.at(lotCode.size()));
}

QString keyNotMappedText(int index)
{
    // The shown number counts from 1 while index counts from 0.
    return QStringLiteral("第%1个关键数据 %2 没有指定对应列！\n关键数据必须指定对应列，即便是空列或0数值列！")
        .arg(index + 1)
        .arg(keyData().value(index).caption);
}

QString checkBeforeImport(bool sheetOpen, const Options &options)
{
    // Only the first problem found is returned, in this order; an empty text means the import may
    // start.
    if (!sheetOpen)
        return QStringLiteral("请选择要导入的拍品数据表！");
    // A negative type or template means nothing was chosen.
    if (options.lotType < 0)
        return QStringLiteral("请首先选择拍品类型，以便软件进行资料对应！");
    if (options.bidTemplate < 0)
        return QStringLiteral("请选择用于交易的竞价模板！");
    if (options.dealTemplate < 0)
        return QStringLiteral("请选择用于成交的竞价模板！");
    if (options.noSaleTemplate < 0)
        return QStringLiteral("请选择用于流拍的竞价模板！");
    for (int i = 0; i < KeyCount; ++i) {
        if (options.keyColumns.value(i).trimmed().isEmpty())
            return keyNotMappedText(i);
    }
    return {};
}

Report importLots(TDM &dm, const SheetTable &sheet, const Options &options, const Progress &progress)
{
    Report report;
    report.lines = sheet.notes; // cells whose text was cut when read
    const QList<KeyDatum> keys = keyData();
    int col[KeyCount];
    // Every key must resolve before anything is written; a missing one returns with no rows
    // touched and no folder created.
    for (int i = 0; i < KeyCount; ++i) {
        col[i] = columnOf(sheet, options.keyColumns.value(i));
        if (col[i] < 0) {
            report.error = keyNotMappedText(i);
            return report;
        }
    }
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(options.pictureFolder)) {
        report.error = QStringLiteral("无法建立图片文件夹 %1").arg(options.pictureFolder);
        return report;
    }

    // Each parameter is typed by its sheet column.
    struct MappedParameter
    {
        QString name;
        int column;
        QString type;
        QString format;
    };
    QList<MappedParameter> params;
    // Parameters whose column is not found in the sheet are dropped without a note.
    for (const auto &[name, column] : options.parameters) {
        const int c = columnOf(sheet, column);
        if (c < 0)
            continue;
        switch (sheet.types.at(c)) {
        case SheetTable::ColumnType::Number:
            params.append({name, c, QStringLiteral("数值"), QStringLiteral("0.0000")});
            break;
        case SheetTable::ColumnType::DateTime:
            params.append({name, c, QStringLiteral("日期"), QStringLiteral("yyyy年MM月dd日")});
            break;
        case SheetTable::ColumnType::Text: params.append({name, c, QStringLiteral("文本"), QString()}); break;
        }
    }

    // Each picture goes to the longest code of the sheet it belongs to, so
    // that "A1-2.jpg" is A1-2's when the sheet has both A1 and A1-2.
    QSet<QString> sheetCodes;
    // Codes are gathered from every row, including rows later skipped, so a picture of a skipped
    // lot is not handed to a shorter code.
    for (int r = 0; r < sheet.rowCount(); ++r) {
        const QString code = cellText(sheet, r, col[Code]).trimmed();
        if (!code.isEmpty())
            sheetCodes.insert(code.toLower());
    }
    QHash<QString, QList<Picture>> picturesOf; // lower-case code → pictures in list order
    for (const Picture &p : options.pictures) {
        // Candidates come longest first and the first code found takes the picture, so each
        // picture goes to at most one lot.
        for (const QString &candidate : ownerCandidates(p.name)) {
            if (sheetCodes.contains(candidate.toLower())) {
                picturesOf[candidate.toLower()].append(p);
                break;
            }
        }
    }

    const QDateTime stamp = options.stamp.isValid() ? options.stamp : Clock::now();
    // The stamp is formatted once so that every picture of this import shares the same prefix.
    const QString stampText = stamp.toString(QStringLiteral("yyyyMMddhhmmss"));
    // The sale order goes on from the announcement's highest; a number that
    // cannot be read stops the import before a row is numbered.
    int counter = 0;
    {
        QString error;
        QVariant highest;
        if (!dm.scalar(QStringLiteral("SELECT MAX(PMSort) FROM TRes WHERE PubID = ?"), {options.pubId}, &highest,
                       &error)) {
            report.error = error;
            return report;
        }
        // A NULL maximum (no lots yet) reads as 0, so numbering starts at 1.
        counter = highest.toInt();
    }
    // Holds only IDs known to be committed: found in the database, or created in a batch that has
    // since committed.
    QHash<QString, int> consignors; // name → ID, committed ones only

    // Lots are written in batches: each lot under a savepoint of its own
    // (it is written whole or not at all), the batch committed every second
    // (or 5,000 lots), at a cancel and at the end. A crash
    // loses at most the open batch, never part of a lot; the lots already
    // imported are found again by their codes and skipped.
    constexpr int kBatchLots = 5000;
    constexpr qint64 kBatchMs = 1000;
    std::unique_ptr<DbTransaction> batch;
    QElapsedTimer batchClock;
    QStringList batchFiles;
    int batchLots = 0, batchPictures = 0;
    QHash<QString, int> batchConsignors;
    // stoppedAtRow counts from 1; the row index counts from 0.
    auto stop = [&](int row, const QString &why) {
        report.error = why;
        report.stoppedAtRow = row + 1;
    };
    // row is used only for the error report; with no open batch there is nothing to commit and it
    // succeeds.
    auto commitBatch = [&](int row) {
        if (!batch)
            return true;
        const bool ok = batch->commit();
        batch.reset();
        // On a failed commit the pictures copied for the batch are deleted, and its lots, pictures
        // and new consignors are not counted; an error already set is kept.
        if (!ok) {
            for (const QString &f : std::as_const(batchFiles))
                QFile::remove(f);
            if (report.error.isEmpty())
                stop(row, dm.lastError());
        } else {
            report.imported += batchLots;
            report.pictures += batchPictures;
            // New consignors become visible to later batches only once their rows are committed,
            // so a rolled-back ID is never reused.
            consignors.insert(batchConsignors);
        }
        batchFiles.clear();
        batchConsignors.clear();
        batchLots = batchPictures = 0;
        return ok;
    };

    // The codes of every announcement's lots, read once: a code may be used once.
    QSet<QString> usedCodes;
    {
        QString error;
        // Codes are matched exactly, case included, against every announcement's lots.
        auto q = dm.select(QStringLiteral("SELECT ResCode FROM TRes"), {}, &error);
        if (!q) {
            report.error = error;
            return report;
        }
        while (q->next())
            usedCodes.insert(q->value(0).toString());
    }

    const int total = sheet.rowCount();
    int r = 0;
    for (; r < total; ++r) {
        // A progress callback that returns false stops the loop; the lots already written in the
        // open batch are still committed after it.
        if (progress && !progress(r, total)) {
            report.cancelled = true;
            break;
        }
        ++counter; // a skipped row uses up its number too
        const QString code = cellText(sheet, r, col[Code]).trimmed();
        if (code.isEmpty()) {
            report.lines << QStringLiteral("第%1行没有拍品编号，该行已经跳过！").arg(r + 1);
            continue;
        }
        QString error;
        // Codes written earlier in this same import are in the set too, so a second row with the
        // same code is skipped.
        if (usedCodes.contains(code)) {
            report.lines << QStringLiteral("编号为：%1的拍品已经存在，该拍品资料已经跳过！").arg(code);
            continue;
        }

        // Only the exact texts "万元" and "总价" select 0; any other text, empty included, selects 1.
        const int moneyUnit = cellText(sheet, r, col[MoneyUnit]).trimmed() == QStringLiteral("万元") ? 0 : 1;
        const int priceStyle = cellText(sheet, r, col[PriceStyle]).trimmed() == QStringLiteral("总价") ? 0 : 1;
        double number[KeyCount] = {};
        QString refused;
        // Only these five keys are numbers; the first cell that is no number refuses the row,
        // quoting at most 40 characters of it.
        for (int k : {Qty, Start, Step, Deposit, Limit}) {
            const CellValue &cell = sheet.cell(r, col[k]);
            const auto v = numberIn(cell, k == Qty ? -1 : moneyUnit);
            if (!v) {
                refused = QStringLiteral("编号为：%1的拍品%2“%3”不是数值，该拍品资料已经跳过！")
                              .arg(code, keys.at(k).caption, cell.toText().left(40));
                break;
            }
            number[k] = *v;
            // Money is stored in 万元: a yuan cell of 52000 gives 52000 and is stored as 5.2.
            if (k != Qty && moneyUnit == Money::Yuan)
                number[k] /= 10000.0;
        }
        if (!refused.isEmpty()) {
            report.lines << refused;
            continue;
        }

        // The batch transaction is opened lazily at the first lot that will be written, and its
        // clock starts then.
        if (!batch) {
            batch = std::make_unique<DbTransaction>(dm);
            batchClock.start();
            if (!batch->isActive()) {
                batch.reset();
                stop(r, dm.lastError());
                break;
            }
        }
        DbSavepoint lot(dm);
        if (!lot.isActive()) {
            stop(r, dm.lastError());
            break;
        }
        QStringList copied; // this lot's files, removed again if it is not written
        // Removes this lot's copies and undoes the lot; the break after each call leaves the loop,
        // and the earlier lots of the batch are committed after it unless the batch had to go.
        auto failed = [&](const QString &why) {
            for (const QString &f : std::as_const(copied))
                QFile::remove(f);
            // When the savepoint cannot be undone, the whole batch is rolled back and dropped, so
            // the final commit finds no batch and those lots stay uncounted.
            if (!lot.rollback()) {
                // The engine could not undo the lot alone: the whole batch goes.
                batch->rollback();
                batch.reset();
                for (const QString &f : std::as_const(batchFiles))
                    QFile::remove(f);
            }
            stop(r, why);
        };

        const QString consignorName = cellText(sheet, r, col[Consignor]).trimmed();
        int provId = -1;
        bool newConsignor = false;
        if (!consignorName.isEmpty()) {
            // The committed cache is looked up first, then this batch's new consignors; -1 means
            // neither knows the name.
            provId = consignors.value(consignorName, batchConsignors.value(consignorName, -1));
            if (provId < 0) {
                QVariant id;
                if (!dm.scalar(QStringLiteral("SELECT MIN(ID) FROM TBuy WHERE UserType = 1 AND Name = ?"),
                               {consignorName}, &id, &error)) {
                    failed(error);
                    break;
                }
                // A consignor found in the database is already committed, so it goes straight into
                // the committed cache.
                if (!id.isNull()) {
                    provId = id.toInt();
                    consignors.insert(consignorName, provId);
                } else {
                    // A new consignor is a party with UserType 1, named and linked by the same
                    // text, with the name's pinyin initials as its code.
                    provId = dm.insert(QStringLiteral("TBuy"), {{QStringLiteral("Name"), consignorName},
                                                                {QStringLiteral("LinkName"), consignorName},
                                                                {QStringLiteral("Code"), PinyinInitials(consignorName)},
                                                                {QStringLiteral("UserType"), 1}},
                                       &error);
                    if (provId < 0) {
                        failed(error);
                        break;
                    }
                    newConsignor = true;
                }
            }
        }

        // PMSort takes the counter, so skipped rows leave gaps in the sale order.
        const int lotId = dm.insert(QStringLiteral("TRes"),
                                    {{QStringLiteral("PubID"), options.pubId},
                                     {QStringLiteral("PMSort"), counter},
                                     {QStringLiteral("JJModelID"), options.bidTemplate},
                                     {QStringLiteral("CJModelID"), options.dealTemplate},
                                     {QStringLiteral("LPModelID"), options.noSaleTemplate},
                                     {QStringLiteral("ResType"), options.lotType},
                                     {QStringLiteral("ResCode"), code},
                                     {QStringLiteral("ResName"), cellText(sheet, r, col[Name]).trimmed()},
                                     {QStringLiteral("ProvID"), provId},
                                     {QStringLiteral("PriceStyle"), priceStyle},
                                     {QStringLiteral("MoneyUnit"), moneyUnit},
                                     {QStringLiteral("Qty"), number[Qty]},
                                     {QStringLiteral("Unit"), cellText(sheet, r, col[Unit]).trimmed()},
                                     {QStringLiteral("MoneyStart"), number[Start]},
                                     {QStringLiteral("MoneyStep"), number[Step]},
                                     {QStringLiteral("ErnMoney"), number[Deposit]},
                                     {QStringLiteral("MoneyLimit"), number[Limit]}},
                                    &error);
        if (lotId < 0) {
            failed(error);
            break;
        }

        QList<QVariantList> paramRows;
        paramRows.reserve(params.size());
        // Every mapped parameter gets a row, with the cell's text as its value whatever the column
        // type.
        for (const MappedParameter &p : params)
            paramRows.append({lotId, p.name, p.type, sheet.cell(r, p.column).toText(), p.format});
        if (!dm.insertRows(QStringLiteral("TResPara"),
                           {QStringLiteral("ResID"), QStringLiteral("ParaName"), QStringLiteral("ParaType"),
                            QStringLiteral("ParaValue"), QStringLiteral("FormatStr")},
                           paramRows, &error)) {
            failed(error);
            break;
        }

        bool ok = true;
        int attached = 0;
        for (const Picture &p : picturesOf.value(code.toLower())) {
            const QString target = freeTargetName(options.pictureFolder, stampText, p.name);
            QString copyError;
            // A picture that cannot be copied is noted and skipped; the lot is still written.
            if (!CopyFileStream(p.path, options.pictureFolder + target, &copyError)) {
                report.lines << QStringLiteral("编号为：%1的拍品图片%2无法复制（%3），该图片已经跳过！")
                                    .arg(code, p.name, copyError);
                continue;
            }
            copied << options.pictureFolder + target;
            if (dm.insert(QStringLiteral("TResFJ"), {{QStringLiteral("MainID"), lotId},
                                                     {QStringLiteral("FJType"), 0},
                                                     {QStringLiteral("FJName"), p.name},
                                                     {QStringLiteral("FileName"), target},
                                                     {QStringLiteral("AsMainMap"), attached == 0 ? 1 : 0}},
                          &error) < 0) {
                ok = false;
                break;
            }
            ++attached;
        }
        if (!ok) {
            failed(error);
            break;
        }
        // Releasing the savepoint keeps the lot inside the batch; it is not committed yet.
        if (!lot.release()) {
            failed(dm.lastError());
            break;
        }
        // Only now do the lot's files and counts join the batch, so a lot that failed never adds
        // to them.
        batchFiles << copied;
        usedCodes.insert(code);
        ++batchLots;
        batchPictures += attached;
        if (newConsignor)
            batchConsignors.insert(consignorName, provId);
        // A commit is due after 5,000 lots or one second since the batch opened; a failed commit
        // stops the import.
        if ((batchLots >= kBatchLots || batchClock.elapsed() >= kBatchMs) && !commitBatch(r))
            break;
    }
    // After a full loop r equals total, so the row reported for a failed final commit is capped at
    // the last row.
    commitBatch(std::min(r, total - 1));
    // The closing progress call is made only when the import ran to the end without cancel or
    // error.
    if (progress && !report.cancelled && report.error.isEmpty())
        progress(total, total);
    return report;
}

} // namespace LotImport
