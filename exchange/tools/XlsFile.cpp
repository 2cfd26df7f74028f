/*
 * Opens an .xls workbook through FreeXL and turns its contents into the Failure, name and cell
 * values that XlsReadStream writes. open() loads either only the workbook info or the full cell
 * data, maps FreeXL error codes to Failure statuses and collects the sheet names. readCells()
 * needs the full load and walks every row and column of one sheet. The destructor closes the
 * handle open() kept.
 */
#include "exchange/tools/XlsFile.h"

#include <QDateTime>

#include <freexl.h>

#include <cmath>

using namespace WorkbookLimits;
using XlsRead::Failure;
using XlsRead::Status;

namespace {

QString freexlErrorText(int code)
{
    return QStringLiteral("FreeXL 错误 %1").arg(code);
}

Failure damaged(const QString &detail)
{
    return Failure{Status::Damaged, detail};
}

Failure tooLarge(const QString &detail)
{
    return Failure{Status::TooLarge, detail};
}

bool isObfuscated(const char *path)
{
    const void *h = nullptr;
    unsigned int info = 0;
    // The chain stops at the first call that fails, so info is only compared once FreeXL has
    // filled it.
    const bool yes = freexl_open_info(path, &h) == FREEXL_OK
                     && freexl_get_info(h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK
                     && info == FREEXL_BIFF_OBFUSCATED;
    if (h)
        freexl_close(h);
    return yes;
}

} // namespace

XlsFile::~XlsFile()
{
    if (m_handle)
        freexl_close(m_handle);
}

Failure XlsFile::open(const char *path, Contents contents)
{
    // For the names FreeXL need not load the cells, which takes most of
    // the time of a large sheet.
    const int rc = contents == Contents::NamesOnly ? freexl_open_info(path, &m_handle) : freexl_open(path, &m_handle);
    // FreeXL may leave a handle behind on failure, so it is closed and cleared before the status
    // is chosen; the tests run in order, so "not a workbook" wins over the encryption check, and
    // only an unrecognised code becomes Damaged.
    if (rc != FREEXL_OK) {
        if (m_handle)
            freexl_close(m_handle);
        m_handle = nullptr;
        if (rc == FREEXL_BIFF_WORKBOOK_NOT_FOUND)
            return Failure{Status::NotWorkbook, {}};
        if (isObfuscated(path))
            return Failure{Status::Encrypted, {}};
        if (rc == FREEXL_INSUFFICIENT_MEMORY)
            return tooLarge(freexlErrorText(rc));
        return damaged(freexlErrorText(rc));
    }
    m_contents = contents;
    unsigned int info = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return Failure{Status::Encrypted, {}};
    unsigned int count = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return damaged(QStringLiteral("无法读取工作表数"));
    // Sheets past kMaxSheets are left out rather than refused, which keeps the names within the
    // stream's count bound.
    for (unsigned int i = 0; i < count && i < unsigned(XlsRead::kMaxSheets); ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name) != FREEXL_OK || !name)
            return damaged(QStringLiteral("无法读取第 %1 个工作表的名称").arg(i + 1));
        m_names << QString::fromUtf8(name);
        // The length is checked in UTF-16 units after conversion, the same unit the stream's name
        // bound uses.
        if (m_names.last().size() > XlsRead::kMaxNameChars)
            return damaged(QStringLiteral("第 %1 个工作表的名称过长").arg(i + 1));
    }
    return {};
}

Failure XlsFile::readCells(int sheet, std::vector<SheetCell> *cells, std::vector<XlsRead::CellPos> *cut)
{
    // A NamesOnly open has no cells loaded, so reading is refused; the sheet number in the message
    // counts from 1.
    if (!m_handle || m_contents != Contents::Cells || sheet < 0 || sheet >= m_names.size())
        return damaged(QStringLiteral("没有第 %1 个工作表").arg(sheet + 1));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(sheet)) != FREEXL_OK
        || freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK)
        return damaged(QStringLiteral("无法读取工作表 %1").arg(m_names.at(sheet)));
    // Dimensions are checked before the walk, so an oversized sheet fails without reading a cell.
    if (rows > unsigned(kMaxRows) || columns > kMaxColumns)
        return tooLarge(QStringLiteral("%1 行 × %2 列").arg(rows).arg(columns));
    // Every position in rows × columns is asked for, empty or not; empty values are dropped below.
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cv;
            const int rc = freexl_get_cell_value(m_handle, r, c, &cv);
            if (rc != FREEXL_OK)
                return damaged(QStringLiteral("单元格 %1：%2").arg(workbookCellName(int(r), c), freexlErrorText(rc)));
            CellValue value;
            bool wasCut = false;
            switch (cv.type) {
            case FREEXL_CELL_INT:
                value = CellValue::fromNumber(cv.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                // A NaN or infinite double leaves the cell empty, so the reader's finite-number
                // check always holds.
                if (std::isfinite(cv.value.double_value))
                    value = CellValue::fromNumber(cv.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT: {
                QString text;
                // wasCut is true only when FreeXL gave text and appendCappedCellText reported
                // cutting it; a null pointer gives fromText of an empty string.
                wasCut = cv.value.text_value && appendCappedCellText(text, QString::fromUtf8(cv.value.text_value));
                value = CellValue::fromText(text);
                break;
            }
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                const QString text = cv.value.text_value ? QString::fromUtf8(cv.value.text_value) : QString();
                QDateTime dt;
                // FreeXL gives dates and times as text, parsed with the matching format; a DATE
                // gets midnight, and a bare TIME is placed on 1899-12-30 so it becomes a
                // date-time.
                if (cv.type == FREEXL_CELL_DATE)
                    dt = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
                else if (cv.type == FREEXL_CELL_DATETIME)
                    dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                else
                    dt = QDateTime(QDate(1899, 12, 30), QTime::fromString(text, QStringLiteral("HH:mm:ss")));
                // Text that does not parse is kept as text, cut to kMaxCellChars, without an entry
                // in the cut list.
                value = dt.isValid() ? CellValue::fromDateTime(dt) : CellValue::fromText(text.left(kMaxCellChars));
                break;
            }
            default:
                break;
            }
            // The cut position is recorded before, and regardless of, whether the cell is stored.
            if (wasCut)
                cut->push_back(XlsRead::CellPos{int(r), c});
            if (!value.isEmpty()) {
                // The limit is checked before the push, so the sheet is refused on the first cell
                // beyond kMaxCells.
                if (qint64(cells->size()) >= kMaxCells)
                    return tooLarge(QStringLiteral("超过 %1 个单元格").arg(kMaxCells));
                cells->push_back(SheetCell{int(r), c, std::move(value)});
            }
        }
    }
    return {};
}
