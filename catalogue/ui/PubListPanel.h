#pragma once

#include <QGroupBox>
#include <QString>

class ListGrid;
class QCheckBox;
class QPushButton;
class TDM;

// The group "拍卖批次/公告" of the auction information page: the announcement
// list with its history switch and the add, edit and delete buttons.
class PubListPanel : public QGroupBox
{
    Q_OBJECT
public:
    explicit PubListPanel(TDM &dm, QWidget *parent = nullptr);

    // Whether the list has been read at least once.
    bool isLoaded() const { return m_loaded; }
    // Sets "含历史公告/批次"; reloads only a list already read.
    void setShowHistory(bool on);
    bool showHistory() const;

    // The current announcement (-1 and empty when the list is empty).
    int currentPubId() const;
    QString currentPubCode() const;
    ListGrid *grid() const { return m_grid; }
    QCheckBox *historyCheck() const { return m_history; }

public slots:
    // (Re)reads the list, keeping the current announcement when it is still
    // listed; false (after saying so) when it cannot be read.
    bool ReadyPubList();
    void addPub();
    void editPub();
    void deletePub();

signals:
    // The current announcement changed, or the list was re-read; -1 and an
    // empty code when the list is empty (the lot grids close then).
    void currentPubChanged(int id, const QString &pubCode);

private:
    void announceCurrent();

    TDM &m_dm;
    ListGrid *m_grid;
    QCheckBox *m_history;
    QPushButton *m_edit = nullptr;
    QPushButton *m_delete = nullptr;
    bool m_loaded = false;
    bool m_announced = false;
};
