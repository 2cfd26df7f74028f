#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class ListGrid;
class TDM;

// The announcement chosen in the picker.
struct PubChoice
{
    int id = -1;
    QString pubCode;
    QString pubTitle;
};

// "选择公告": every announcement, newest first; the operator picks one.
class TfrmPubSelect : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPubSelect(TDM &dm, QWidget *parent = nullptr);

    // Reads the list; false (after saying so) when it cannot be read.
    bool ReadyData();
    std::optional<PubChoice> choice() const { return m_choice; }
    ListGrid *grid() const { return m_grid; }

public slots:
    // Takes the current row; nothing happens on an empty list.
    void choose();

private:
    TDM &m_dm;
    ListGrid *m_grid;
    std::optional<PubChoice> m_choice;
};

// Opens the picker; the chosen announcement, or nothing when the operator
// left without choosing or the list could not be read.
std::optional<PubChoice> SelectPub(QWidget *parent, TDM &dm);
