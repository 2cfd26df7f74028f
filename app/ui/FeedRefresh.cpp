/*
 * Holds back a page's reload until a change-feed signal names one of its tables and the operator
 * is free. onChanged marks a reload as pending and calls tryNow, which either reloads at once or
 * starts a 300 ms timer that calls tryNow again until the page is visible and not busy. Changes
 * that arrive while a reload is pending lead to a single reload.
 */
#include "app/ui/FeedRefresh.h"

#include "app/ChangeFeed.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHash>
#include <QScrollBar>

FeedRefresh::FeedRefresh(QWidget *page, const QSet<QString> &tables, std::function<void()> reload,
                         std::function<bool()> busy)
    : QObject(page), m_page(page), m_tables(tables), m_reload(std::move(reload)), m_busy(std::move(busy))
{
    m_retry.setInterval(300);
    connect(&m_retry, &QTimer::timeout, this, &FeedRefresh::tryNow);
    if (ChangeFeed *feed = ChangeFeed::instance()) {
        feed->start();
        connect(feed, &ChangeFeed::changed, this, &FeedRefresh::onChanged);
    }
}

void FeedRefresh::onChanged(const QSet<QString> &tables)
{
    if (!tables.intersects(m_tables))
        return;
    m_pending = true;
    tryNow();
}

bool FeedRefresh::operatorBusy() const
{
    // A dialog over the page (not the page's own window, which may be a dialog itself).
    const QWidget *modal = QApplication::activeModalWidget();
    if ((modal && modal != m_page->window()) || QApplication::activePopupWidget())
        return true;
    // A cell being edited: its editor has the focus inside a grid.
    if (const QWidget *focus = QApplication::focusWidget()) {
        // Any focus inside a grid's viewport counts, since that is where item editors are placed.
        for (const QAbstractItemView *view : m_page->findChildren<QAbstractItemView *>()) {
            if (view->viewport()->isAncestorOf(focus))
                return true;
        }
    }
    return m_busy && m_busy();
}

void FeedRefresh::tryNow()
{
    // m_page is a QPointer, so once the page is deleted the reload is skipped.
    if (!m_pending || !m_page)
        return;
    if (!m_page->isVisible() || operatorBusy()) {
        if (!m_retry.isActive())
            m_retry.start();
        return;
    }
    m_retry.stop();
    m_pending = false;
    // Positions are saved before m_reload and restored after it, so a reload that resets the
    // models does not send the grids back to the top.
    QHash<QAbstractItemView *, int> scroll;
    for (QAbstractItemView *view : m_page->findChildren<QAbstractItemView *>())
        scroll.insert(view, view->verticalScrollBar()->value());
    m_reload();
    for (auto it = scroll.cbegin(); it != scroll.cend(); ++it)
        it.key()->verticalScrollBar()->setValue(it.value());
}
