#pragma once

#include "display/FaceModelList.h"

#include <QDialog>

class ListGrid;
class PubModelSet;
class QPushButton;
class TDM;

// "选择需要应用的模板": every display template with a check the operator
// toggles; confirming turns the checks into the announcement's template rows
// (in the editor's unsaved copy). The checks live in the grid only.
class TfrmPubModelSelect : public QDialog
{
    Q_OBJECT
public:
    TfrmPubModelSelect(TDM &dm, PubModelSet &set, QWidget *parent = nullptr);

    // Lists the templates, checking those the set has; false (after telling
    // the operator) when the list cannot be read.
    bool ReadyData();
    // The listed templates with their checks, in list order.
    QList<FaceModelList::Check> checks() const;

    ListGrid *m_grid;
    QPushButton *m_default;
    QPushButton *m_view;
    QPushButton *m_ok;
    QPushButton *m_cancel;

public slots:
    // "默认选择"
    void defaultSelection();
    // "查看选定模板": the designer in view mode on the current row.
    void viewModel();
    // "确认(&E)"
    void confirm();

private:
    void setChecks(const QList<FaceModelList::Check> &checks);

    TDM &m_dm;
    PubModelSet &m_set;
};

// Lets the operator choose the announcement's templates; true when confirmed
// (the set then holds the new choice), false when cancelled (set untouched).
bool SelectPubModels(QWidget *parent, TDM &dm, PubModelSet &set);
