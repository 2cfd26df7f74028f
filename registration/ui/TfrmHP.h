#pragma once

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;
class ListGrid;
class TDM;

// The paddle pool "竞价牌号信息管理", for management or for picking a paddle
// free in one announcement.
class TfrmHP : public QDialog
{
    Q_OBJECT
public:
    // pubId -1: management (add, edit, delete); otherwise the picker of the
    // paddles free in that announcement.
    TfrmHP(TDM &dm, int pubId, QWidget *parent = nullptr);

    // False when the first query failed (the message was shown; do not exec()).
    bool isReady() const { return m_ready; }
    bool isPicker() const { return m_pubId >= 0; }
    // The paddle number picked with "选中(&S)" (valid after Accepted).
    int chosenHPCode() const { return m_chosen; }

public slots:
    bool query();
    // Makes the row of the number in the find box current; false when absent.
    bool findNumber();
    void addPaddle();
    void editPaddle();
    void deletePaddle();
    void choose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void activateRow();
    void sortAscending(int column);

    friend class TestGuiPaddles;
    TDM &m_dm;
    int m_pubId;
    bool m_ready = false;
    int m_chosen = -1;
    QLineEdit *m_find;
    ListGrid *m_grid;
    QPushButton *m_btnFind, *m_btnAdd, *m_btnEdit, *m_btnDelete, *m_btnImport, *m_btnSelect, *m_btnExit;
};

// The pool in management mode (base data menu "号牌基本信息").
void ShowHPManager(QWidget *parent, TDM &dm);
// Picks a paddle free in the announcement; its number, or nullopt when the
// operator leaves without choosing.
std::optional<int> SelectHP(QWidget *parent, TDM &dm, int pubId);
