/*
 * Shows the paddles of one lot in a grid and remembers which lot that is, so showEvent can read
 * them again. RreadyHPList sets the lot and loads PaddleStore's query; clear() forgets it.
 */
#include "registration/ui/LotPaddlePanel.h"

#include "app/TDM.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "registration/PaddleStore.h"

#include <QShowEvent>
#include <QVBoxLayout>

LotPaddlePanel::LotPaddlePanel(TDM &dm, QWidget *parent)
    : QGroupBox(QStringLiteral("参与竞拍号牌"), parent), m_dm(dm), m_grid(new ListGrid(this))
{
    setObjectName(QStringLiteral("grpLotPaddles"));
    m_grid->setObjectName(QStringLiteral("gridLotPaddles"));
    m_grid->setColumns(PaddleStore::lotPaddleColumns());
    m_grid->setFooterVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_grid);
}

void LotPaddlePanel::clear()
{
    // Both −1 keeps showEvent from reloading.
    m_pubId = m_lotId = -1;
    m_grid->clear();
}

void LotPaddlePanel::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    // Only a show from Qt itself reloads (not one the window system sends, such as restoring a
    // minimised window), and only when a lot is set.
    if (!event->spontaneous() && m_pubId >= 0 && m_lotId >= 0)
        RreadyHPList(m_pubId, m_lotId);
}

bool LotPaddlePanel::RreadyHPList(int pubId, int lotId)
{
    // Either id −1 means no lot: the grid empties and that is not a failure.
    if (pubId < 0 || lotId < 0) {
        clear();
        return true;
    }
    m_pubId = pubId;
    m_lotId = lotId;
    const PaddleStore::Query q = PaddleStore::RreadyHPList(pubId, lotId);
    if (!m_grid->load(m_dm, q.sql, q.params)) {
        // The paddles of the previous lot must not stay under this one.
        m_grid->clear();
        MsgBox::error(this, PaddleStore::msgDbReadFailed());
        return false;
    }
    return true;
}
