#pragma once

#include "catalogue/ProviderStore.h"

#include <QDialog>

#include <optional>

class ListGrid;
class QLineEdit;
class QPushButton;
class TDM;

// The consignor list "拍品提供方(委托人)信息管理"; in picking mode
// ("选择拍品提供方信息") it also offers "选中(&S)" and hands back a choice.
class TfrmProviderList : public QDialog
{
    Q_OBJECT
public:
    TfrmProviderList(TDM &dm, bool picking, QWidget *parent = nullptr);

    // Runs the list query with the filter box; false (after telling the
    // operator) when it fails.
    bool ReadyData();
    std::optional<ProviderChoice> choice() const { return m_choice; }

    ListGrid *m_grid;
    QLineEdit *m_filter;
    QPushButton *m_query;
    QPushButton *m_select;
    QPushButton *m_add;
    QPushButton *m_edit;
    QPushButton *m_delete;
    QPushButton *m_import;
    QPushButton *m_exit;

public slots:
    void addProvider();
    void editProvider();
    void deleteProvider();
    void selectCurrent();


private:
    void rowActivated();
    // After a save the list shows every consignor again, the saved one current.
    void reloadAll(int currentId);

    TDM &m_dm;
    bool m_picking;
    std::optional<ProviderChoice> m_choice;
};

// The consignor list in management mode.
void ShowProviderList(QWidget *parent, TDM &dm);
// The consignor list in picking mode: the chosen consignor, or nothing when
// the list was left without a choice.
std::optional<ProviderChoice> SelectProvider(QWidget *parent, TDM &dm);
