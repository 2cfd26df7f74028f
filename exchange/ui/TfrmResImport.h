#pragma once

#include "exchange/LotImport.h"
#include "exchange/Workbook.h"

#include <QDialog>

#include <memory>

class ColumnMapGrid;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;
class SheetGrid;
class TDM;

// "拍品导入": the lots of an announcement from a sheet. The operator chooses
// the workbook and sheet, the lot type and the three display templates, maps
// sheet columns to the key data and to the lot type's parameters (the grids
// map themselves where a column is named like the item), and imports; the
// pictures beside the workbook go with their lots.
class TfrmResImport : public QDialog
{
    Q_OBJECT
public:
    TfrmResImport(TDM &dm, int pubId, QWidget *parent = nullptr);
    ~TfrmResImport() override;

    int imported() const { return m_imported; }

    // For tests.
    QListWidget *sheetList() const { return m_sheets; }
    SheetGrid *grid() const { return m_grid; }
    ColumnMapGrid *keyGrid() const { return m_keyGrid; }
    ColumnMapGrid *paramGrid() const { return m_paramGrid; }
    QComboBox *typeBox() const { return m_type; }
    const QList<LotImport::Picture> &pictures() const { return m_pictures; }
    void setTemplate(int which, int id, const QString &name); // 0 bidding, 1 deal, 2 no-sale

private:
    void chooseWorkbook();
    void openSheet(const QString &name, bool first);
    void rebuildMaps();
    void chooseTemplate(int which);
    void runImport();
    bool eventFilter(QObject *watched, QEvent *event) override;

    TDM &m_dm;
    int m_pubId;
    std::unique_ptr<Workbook> m_book;
    bool m_sheetOpen = false;
    QList<LotImport::Picture> m_pictures;
    QList<LotImport::Parameter> m_parameters;

    QListWidget *m_sheets;
    QWidget *m_sheetPanel;
    SheetGrid *m_grid;
    ColumnMapGrid *m_keyGrid;
    ColumnMapGrid *m_paramGrid;
    QPushButton *m_btnKeyMap;
    QPushButton *m_btnParamMap;
    QComboBox *m_type;
    QLineEdit *m_models[3];
    int m_modelIds[3] = {-1, -1, -1};
    int m_imported = 0;
};

// Opens the window modally for the announcement; true when lots were written.
bool ShowResImport(QWidget *parent, TDM &dm, int pubId);
