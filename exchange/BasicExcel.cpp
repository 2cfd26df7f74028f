#include "exchange/BasicExcel.h"

#include "exchange/LotImport.h"
#include "exchange/PartyImport.h"

#include <QFile>
#include <QHash>

#include <xlsxwriter.h>

namespace BasicExcel {
namespace {

constexpr uint8_t kTextFormat = 49;

// Headings whose cells hold codes rather than amounts or words.
bool isCodeHeading(const QString &h)
{
    static const QStringList codes{
        QStringLiteral("拍品编号"), QStringLiteral("委托人编码"), QStringLiteral("竞买人编码"),
        QStringLiteral("邮政编码"), QStringLiteral("帐号"),       QStringLiteral("身份证号"),
        QStringLiteral("联系电话"), QStringLiteral("手机号码"),   QStringLiteral("报名编号"),
        QStringLiteral("公告号"),   QStringLiteral("竞价号牌")};
    return codes.contains(h);
}

// Room for what is typed under the heading: names, addresses and long
// numbers get more than their heading needs.
double widthFor(const QString &h)
{
    static const QHash<QString, double> wide{
        {QStringLiteral("拍品名称"), 30},   {QStringLiteral("委托人"), 20},     {QStringLiteral("委托人名称"), 24},
        {QStringLiteral("竞买人名称"), 24}, {QStringLiteral("联系地址"), 36},   {QStringLiteral("开户银行"), 24},
        {QStringLiteral("帐号"), 24},       {QStringLiteral("网站"), 24},       {QStringLiteral("身份证号"), 22},
        {QStringLiteral("联系电话"), 16},   {QStringLiteral("手机号码"), 14},   {QStringLiteral("电子邮件"), 24},
        {QStringLiteral("报名编号"), 16}};
    const auto it = wide.constFind(h);
    if (it != wide.constEnd())
        return *it;
    // A Chinese character takes about two character widths.
    return qMax(10.0, 2.0 * h.size() + 2);
}

QList<Column> columnsOf(const QStringList &headings)
{
    QList<Column> out;
    for (const QString &h : headings)
        out.append(Column{h, isCodeHeading(h), widthFor(h)});
    return out;
}

QString withoutDollar(QString sheet)
{
    if (sheet.endsWith(QLatin1Char('$')))
        sheet.chop(1);
    return sheet;
}

} // namespace

QStringList templateNames()
{
    return {QStringLiteral("拍品表"), withoutDollar(PartyImport::sheetName(PartyImport::Kind::Consignors)),
            withoutDollar(PartyImport::sheetName(PartyImport::Kind::Bidders)),
            withoutDollar(PartyImport::registrationSheetName())};
}

QStringList lotKeyCaptions()
{
    QStringList out;
    for (const LotImport::KeyDatum &k : LotImport::keyData())
        out << k.caption;
    return out;
}

QList<Column> templateColumns(const QString &name)
{
    const QStringList names = templateNames();
    // A fresh database holds no extended parameter sets, so the lot sheet
    // carries the key data only; the parameters of a lot type are columns
    // the operator adds and maps in the import window.
    if (name == names.at(0))
        return columnsOf(lotKeyCaptions());
    // The party imports read exactly the headings they check for.
    if (name == names.at(1))
        return columnsOf(PartyImport::requiredHeadings(PartyImport::Kind::Consignors));
    if (name == names.at(2))
        return columnsOf(PartyImport::requiredHeadings(PartyImport::Kind::Bidders));
    if (name == names.at(3))
        return columnsOf(PartyImport::registrationHeadings());
    return {};
}

QStringList templateHeadings(const QString &name)
{
    QStringList out;
    for (const Column &c : templateColumns(name))
        out << c.heading;
    return out;
}

bool writeXlsx(const QString &name, const QString &file, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QList<Column> columns = templateColumns(name);
    if (columns.isEmpty())
        return fail(QStringLiteral("没有名为%1的模板").arg(name));

    // Written beside the target and renamed at the end, so a failure never
    // leaves half a workbook under the template's name.
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    lxw_workbook *book = workbook_new(QFile::encodeName(part).constData());
    if (!book)
        return fail(QStringLiteral("无法创建工作簿：") + file);
    lxw_worksheet *sheet = workbook_add_worksheet(book, name.toUtf8().constData());
    lxw_format *heading = workbook_add_format(book);
    lxw_format *codeHeading = workbook_add_format(book);
    lxw_format *code = workbook_add_format(book);
    if (!sheet || !heading || !codeHeading || !code) {
        workbook_close(book);
        QFile::remove(part);
        return fail(QStringLiteral("无法创建工作表：") + name);
    }
    format_set_bold(heading);
    format_set_bold(codeHeading);
    // Excel's built-in "@" (a custom "@" would work too but shows up as a
    // user format in the format dialog).
    format_set_num_format_index(codeHeading, kTextFormat);
    format_set_num_format_index(code, kTextFormat);

    lxw_error rc = LXW_NO_ERROR;
    for (qsizetype c = 0; rc == LXW_NO_ERROR && c < columns.size(); ++c) {
        const Column &col = columns.at(c);
        const auto at = lxw_col_t(c);
        rc = worksheet_set_column(sheet, at, at, col.width, col.text ? code : nullptr);
        if (rc == LXW_NO_ERROR)
            rc = worksheet_write_string(sheet, 0, at, col.heading.toUtf8().constData(),
                                        col.text ? codeHeading : heading);
    }
    worksheet_freeze_panes(sheet, 1, 0);

    // The workbook is only written out on close, which also frees it.
    const lxw_error closeRc = workbook_close(book);
    if (rc == LXW_NO_ERROR)
        rc = closeRc;
    if (rc != LXW_NO_ERROR) {
        QFile::remove(part);
        return fail(QString::fromUtf8(lxw_strerror(rc)));
    }
    if (QFile::exists(file) && !QFile::remove(file)) {
        QFile::remove(part);
        return fail(QStringLiteral("无法替换：") + file);
    }
    if (!QFile::rename(part, file)) {
        QFile::remove(part);
        return fail(QStringLiteral("无法写入：") + file);
    }
    return true;
}

} // namespace BasicExcel
