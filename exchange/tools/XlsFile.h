#pragma once

#include "exchange/XlsReadStream.h"

#include <QStringList>

#include <vector>

// An .xls workbook read through FreeXL. Only quillon-xlsread and the .xls
// fuzzer use it: FreeXL has over-read its buffers on crafted files, so it
// never runs inside the program.
class XlsFile
{
public:
    XlsFile() = default;
    XlsFile(const XlsFile &) = delete;
    XlsFile &operator=(const XlsFile &) = delete;
    ~XlsFile();

    enum class Contents { Cells, NamesOnly };
    // Opens the workbook and reads its sheet names; with NamesOnly no sheet
    // can be read.
    XlsRead::Failure open(const char *path, Contents contents = Contents::Cells);
    // The sheet names as FreeXL gives them (without "$").
    const QStringList &names() const { return m_names; }
    // The non-empty cells of a sheet, at most WorkbookLimits::kMaxCells of
    // them, texts cut to WorkbookLimits::kMaxCellChars (those cells go to
    // *cut). A sheet past Excel's row or column limits is refused.
    XlsRead::Failure readCells(int sheet, std::vector<SheetCell> *cells, std::vector<XlsRead::CellPos> *cut);

private:
    const void *m_handle = nullptr;
    Contents m_contents = Contents::Cells;
    QStringList m_names;
};
