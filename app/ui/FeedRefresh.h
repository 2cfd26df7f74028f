#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

// Reloads a list when another desk saved to one of its tables (the change
// feed of the program's connection). The reload waits while the operator
// is busy: a dialog open over the program, a cell being edited in one of
// the page's grids, or whatever `busy` says (a live lot, a half-typed
// field); it also waits while the page is hidden. The vertical scroll
// position of the page's grids stays where it was.
class FeedRefresh : public QObject
{
    Q_OBJECT
public:
    FeedRefresh(QWidget *page, const QSet<QString> &tables, std::function<void()> reload,
                std::function<bool()> busy = {});

    bool isPending() const { return m_pending; }
    // Feeds the change by hand (the feed's signal calls it).
    void onChanged(const QSet<QString> &tables);

private:
    void tryNow();
    bool operatorBusy() const;

    QPointer<QWidget> m_page;
    QSet<QString> m_tables;
    std::function<void()> m_reload;
    std::function<bool()> m_busy;
    bool m_pending = false;
    QTimer m_retry;
};
