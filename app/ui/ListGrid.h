#pragma once

#include "app/GridColumn.h"
#include "app/RecordTableModel.h"

#include <QHash>
#include <QVariant>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QTableView;
class TDM;
class GridFooter;

// The list grid every list window uses: columns bound to fields with
// captions and formats, code columns shown by their captions, hidden columns,
// a footer row, whole-row selection, title-click sorting in memory with the
// shared direction flag, and activation by double click or Enter.
//
// Columns are as wide as their caption and their content (measured on a
// bounded sample of rows), within the grid's width; the last visible column
// takes what is left; a text still cut short shows whole as a tooltip. A
// column the operator resized keeps its width through reloads, sorting and
// resizing of the grid.
class ListGrid : public QWidget
{
    Q_OBJECT
public:
    explicit ListGrid(QWidget *parent = nullptr);
    ~ListGrid() override;

    void setColumns(const QList<GridColumn> &columns);
    RecordTableModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }

    // Runs the query; keeps the current record (by ID) current when it is
    // still there. On failure the rows stay and false is returned.
    bool load(TDM &dm, const QString &sql, const QVariantList &params = {}, QString *error = nullptr);
    void clear();

    bool isEmpty() const;
    int rowCount() const;
    int currentRow() const;
    void setCurrentRow(int row);
    // Makes the row with this ID current; false when it is not shown.
    bool selectId(int id);
    // Field of the current row (invalid when the grid is empty).
    QVariant currentValue(const QString &field) const;
    // ID of the current row, -1 when the grid is empty.
    int currentId() const;
    void removeCurrentRow();
    // Flips the row's check (the first check column); false without one.
    bool toggleCheck(int row);

    // Off for grids that sort on their own terms (the shared flag is not flipped).
    void setSortable(bool on) { m_sortable = on; }
    // On (the default), Enter on the grid activates the current row, also in
    // a dialog, and does nothing on an empty grid; off, Enter is left to the
    // dialog, which moves on to the next field.
    void setEnterActivates(bool on);
    void setFooterVisible(bool on);
    QString footerText(int column) const { return m_model->footerText(column); }

    // Title of the workbook "发送Excel" writes and of the printed table; the
    // window's title when empty.
    void setExportTitle(const QString &title) { m_exportTitle = title; }
    QString exportTitle() const;
    // The grid's context menu: "发送Excel" and "打印". Windows may add their
    // own entries to it.
    QMenu *contextMenu() const { return m_menu; }
    // Prints the grid as shown (the table preview installs this once).
    using PrintHook = std::function<void(const QString &title, QTableView *view)>;
    static void setPrintHook(PrintHook hook);

public slots:
    // "发送Excel": the grid as shown into a new workbook, opened at once.
    bool sendToExcel();
    void print();

signals:
    // Double click or Enter on a row.
    void activated(int row);
    void currentRowChanged(int row);
    // The operator flipped a row's check (click in its cell or Space).
    void checkToggled(int row, bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyColumnLayout();
    // Caption and content widths of every column, from a sample of rows.
    void measureColumns();
    int widestText(const GridColumn &col, const QList<int> &rows);
    // Shares the viewport's width out among the visible columns.
    void fitColumns();
    void fitColumnsTo(int room);
    void sectionResizedByOperator(int column, int newSize);
    QList<int> sampleRows() const;
    void sortByTitle(int column);

    RecordTableModel *m_model;
    QTableView *m_view;
    GridFooter *m_footer;
    bool m_sortable = true;
    bool m_enterActivates = true;
    bool m_shownOnce = false;
    bool m_footerOn = true;
    bool m_fitting = false;
    bool m_headerPressed = false;
    QList<int> m_minimumWidths; // per column: the caption, a number or date whole
    QList<int> m_contentWidths; // per column: caption, sampled texts, footer, set width
    int m_readableWidth = 0;    // a long column is not cut below this
    int m_textExtra = 0;        // a cell's margins around its text
    QHash<char16_t, qreal> m_charWidths; // in the view's font
    // Widths the operator gave columns by dragging, by field (lower case).
    QHash<QString, int> m_operatorWidths;
    QString m_exportTitle;
    QMenu *m_menu;
    QAction *m_printAction;
};
