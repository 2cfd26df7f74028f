#pragma once

#include "exchange/Workbook.h"

#include <QDialog>

#include <memory>

class ColumnMapGrid;
class QListWidget;
class QPushButton;
class SheetGrid;
class TDM;

// "Excel数据导入工具": paddle numbers from any sheet of a workbook, the
// column chosen through the mapping of "广告牌编码".
class TfrmHPImport : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmHPImport(TDM &dm, QWidget *parent = nullptr);
    ~TfrmHPImport() override;

    int imported() const { return m_imported; }
    ColumnMapGrid *mapGrid() const { return m_map; }
    QListWidget *sheetList() const { return m_sheets; }
    SheetGrid *grid() const { return m_grid; }

private:
    void chooseWorkbook();
    void openSheet(const QString &name);
    void runImport();

    TDM &m_dm;
    std::unique_ptr<Workbook> m_book;
    QListWidget *m_sheets;
    SheetGrid *m_grid;
    ColumnMapGrid *m_map;
    QPushButton *m_btnMap;
    QPushButton *m_btnImport;
    int m_imported = 0;
};

// Opens the window modally; true when paddles were written.
bool ShowHPImport(QWidget *parent, TDM &dm);
