#pragma once

#include <QGroupBox>

class ListGrid;
class TDM;

// The group "参与竞拍号牌" under the lot list: the paddles that may bid on
// the current lot, with their bidders' names.
class LotPaddlePanel : public QGroupBox
{
    Q_OBJECT
public:
    explicit LotPaddlePanel(TDM &dm, QWidget *parent = nullptr);

    // Shows the paddles of this lot of the announcement; a lot or an
    // announcement of -1 empties the grid. False (after saying so) when they
    // cannot be read; the grid is then empty.
    bool RreadyHPList(int pubId, int lotId);
    void clear();
    ListGrid *grid() const { return m_grid; }

protected:
    // Registrations are made on another page (and in editors that stay
    // open beside it); coming back to the lots reads the current lot's
    // paddles again, so the grid never shows a list from before them.
    void showEvent(QShowEvent *event) override;

private:
    TDM &m_dm;
    ListGrid *m_grid;
    int m_pubId = -1;   // the lot shown, -1 when none
    int m_lotId = -1;
};
