#pragma once

#include "catalogue/ExdParaStore.h"

#include <QTableWidget>

#include <vector>

class TDM;

// The lot editor's grid of extended parameters: "指标名称", "指标类型",
// "指标数值", "单位". Only the value column is editable; its editor depends on
// the row: a masked number field, a date field in the row's format, a list
// of the fixed choices or of the values used before, or a plain text field.
// A changed number recomputes every formula that names it.
class LotParamGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit LotParamGrid(TDM &dm, QWidget *parent = nullptr);

    void setRows(const std::vector<ResParaRow> &rows);
    const std::vector<ResParaRow> &rows() const { return m_rows; }
    bool hasRows() const { return !m_rows.empty(); }

    // Stores a value typed for a row as the editor would: numbers cleaned by
    // NormalizeNumberText, then the formulas depending on the row are run.
    void setValue(int row, const QString &text);

    // The choices the value editor of a text row offers.
    QStringList choicesFor(int row) const;
    // The validator pattern of a number row's mask.
    static QString numberPattern(const QString &formatStr);

    TDM &dm() const { return m_dm; }

signals:
    void valuesChanged();

private:
    void refreshRow(int row);

    TDM &m_dm;
    std::vector<ResParaRow> m_rows;
    bool m_filling = false;
};
