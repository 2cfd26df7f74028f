#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// Answering the modal dialogs a window flow opens, without ever hanging:
//
//     ModalDialog<TfrmPubSelect> picker([](TfrmPubSelect *d) { /* press its keys and buttons */ });
//     QTest::mouseClick(chooseButton, Qt::LeftButton); // runs the picker's exec()
//     QVERIFY(picker.verify());                         // or let it go out of scope
//
// While any expectation lives, a timer looks at the active modal widget every
// few milliseconds. A new modal dialog goes to the newest expectation of its
// type, whose action then runs inside the dialog's own event loop. A modal
// dialog that nobody expects is closed at once and fails the running test, so
// a flow that opens the wrong window fails instead of waiting for a click
// that never comes. An expected dialog that does not come up within the wait
// fails the test at verify() or at the end of the scope. NoModalDialog
// expects none at all.
namespace ModalDialogs {

struct Expectation
{
    std::function<bool(QWidget *)> matches; // empty: expects no dialog
    std::function<void(QWidget *)> act;
    QByteArray typeName;
    bool seen = false;
    bool *seenFlag = nullptr;
    // onModal(): dropped once answered, when the test function changes, or
    // after its wait.
    bool loose = false;
    QByteArray testFunction;
    QByteArray dataTag;
    QDeadlineTimer deadline;
};

inline QByteArray currentTest()
{
    return QByteArray(QTest::currentTestFunction()) + '/' + QByteArray(QTest::currentDataTag());
}

class Registry
{
public:
    static Registry &instance()
    {
        static Registry registry;
        return registry;
    }

    void add(const std::shared_ptr<Expectation> &e)
    {
        // Dialogs already up (the one whose action registers this, say) are
        // not new.
        const auto tops = QApplication::topLevelWidgets();
        for (QWidget *w : tops) {
            if (w->isVisible() && w->isModal() && !isKnown(w))
                m_known << w;
        }
        m_list.push_back(e);
        if (!m_timer) {
            m_timer = new QTimer(qApp);
            m_timer->setInterval(5);
            QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { tick(); });
        }
        m_timer->start();
    }

    void remove(const Expectation *e)
    {
        m_list.erase(std::remove_if(m_list.begin(), m_list.end(), [e](const auto &p) { return p.get() == e; }),
                     m_list.end());
        if (m_list.empty() && m_timer)
            m_timer->stop();
    }

    static void close(QWidget *w)
    {
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
        else
            w->close();
    }

    // Unexpected dialogs met so far.
    int unexpectedCount() const { return m_unexpected; }

private:
    bool isKnown(QWidget *w)
    {
        // A dialog that was closed is new again when it is opened once more.
        m_known.removeIf([](const QPointer<QWidget> &k) { return !k || !k->isVisible(); });
        return std::any_of(m_known.cbegin(), m_known.cend(), [w](const QPointer<QWidget> &k) { return k == w; });
    }

    void tick()
    {
        const QByteArray test = currentTest();
        m_list.erase(std::remove_if(m_list.begin(), m_list.end(),
                                    [&test](const auto &e) {
                                        return e->loose && (e->testFunction + '/' + e->dataTag != test
                                                            || e->deadline.hasExpired());
                                    }),
                     m_list.end());
        if (m_list.empty()) {
            m_timer->stop();
            return;
        }
        QWidget *w = QApplication::activeModalWidget();
        if (!w || isKnown(w))
            return;
        m_known << w;
        for (auto it = m_list.rbegin(); it != m_list.rend(); ++it) {
            const std::shared_ptr<Expectation> e = *it;
            if (e->seen || !e->matches || !e->matches(w))
                continue;
            e->seen = true;
            if (e->seenFlag)
                *e->seenFlag = true;
            if (e->loose)
                remove(e.get());
            // Run outside this timer's slot: Qt does not fire a timer again
            // while its slot runs, and the action may open a further dialog.
            QPointer<QWidget> dialog(w);
            QTimer::singleShot(0, w, [e, dialog] {
                if (dialog)
                    e->act(dialog);
                // A check that failed inside the action left the dialog
                // waiting for a click that will not come.
                if (dialog && dialog->isVisible() && QTest::currentTestFailed())
                    close(dialog);
            });
            return;
        }
        ++m_unexpected;
        const QByteArray what = QByteArray("an unexpected modal dialog came up: ") + w->metaObject()->className()
                                + " \"" + w->windowTitle().toUtf8() + '"';
        close(w);
        QTest::qFail(what.constData(), __FILE__, __LINE__);
    }

    std::vector<std::shared_ptr<Expectation>> m_list;
    QList<QPointer<QWidget>> m_known;
    QPointer<QTimer> m_timer;
    int m_unexpected = 0;
};

} // namespace ModalDialogs

// Expects one modal dialog of type T while it lives and runs `act` on it.
template <typename T>
class ModalDialog
{
public:
    explicit ModalDialog(std::function<void(T *)> act, int waitMs = 5000)
        : m_e(std::make_shared<ModalDialogs::Expectation>()), m_waitMs(waitMs)
    {
        m_e->matches = [](QWidget *w) { return qobject_cast<T *>(w) != nullptr; };
        m_e->act = [act](QWidget *w) { act(static_cast<T *>(w)); };
        m_e->typeName = T::staticMetaObject.className();
        ModalDialogs::Registry::instance().add(m_e);
    }
    ModalDialog(const ModalDialog &) = delete;
    ModalDialog &operator=(const ModalDialog &) = delete;

    ~ModalDialog()
    {
        if (m_done)
            return;
        // After a failed check the test has already stopped; do not add to it.
        if (QTest::currentTestFailed()) {
            ModalDialogs::Registry::instance().remove(m_e.get());
            return;
        }
        if (!verify())
            QTest::qFail(message().constData(), __FILE__, __LINE__);
    }

    // Waits a bounded time for the dialog, then stops watching; true when it
    // came up (the reason is logged otherwise).
    bool verify()
    {
        if (!m_done) {
            m_done = true;
            if (!m_e->seen)
                (void)QTest::qWaitFor([this] { return m_e->seen; }, m_waitMs);
            ModalDialogs::Registry::instance().remove(m_e.get());
            if (!m_e->seen)
                qWarning("%s", message().constData());
        }
        return m_e->seen;
    }

    bool seen() const { return m_e->seen; }

private:
    QByteArray message() const { return "the expected modal dialog " + m_e->typeName + " did not come up"; }

    std::shared_ptr<ModalDialogs::Expectation> m_e;
    int m_waitMs;
    bool m_done = false;
};

// Expects no modal dialog while it lives: any that comes up is closed and
// fails the test. verify() tells whether one came up.
class NoModalDialog
{
public:
    NoModalDialog()
        : m_e(std::make_shared<ModalDialogs::Expectation>()),
          m_before(ModalDialogs::Registry::instance().unexpectedCount())
    {
        ModalDialogs::Registry::instance().add(m_e);
    }
    NoModalDialog(const NoModalDialog &) = delete;
    NoModalDialog &operator=(const NoModalDialog &) = delete;
    ~NoModalDialog() { ModalDialogs::Registry::instance().remove(m_e.get()); }

    // Lets pending events run (a dialog opened through the event loop comes
    // up then), then tells whether none came up.
    bool verify()
    {
        QTest::qWait(20);
        return ModalDialogs::Registry::instance().unexpectedCount() == m_before;
    }

private:
    std::shared_ptr<ModalDialogs::Expectation> m_e;
    int m_before;
};

// The loose form, for callers that check *seen themselves: runs fn on the
// next modal dialog of type T within this test function; any other modal
// dialog that comes up meanwhile is closed and fails the test.
template <typename T>
void onModal(std::function<void(T *)> fn, bool *seen = nullptr, int waitMs = 5000)
{
    auto e = std::make_shared<ModalDialogs::Expectation>();
    e->matches = [](QWidget *w) { return qobject_cast<T *>(w) != nullptr; };
    e->act = [fn](QWidget *w) { fn(static_cast<T *>(w)); };
    e->typeName = T::staticMetaObject.className();
    e->seenFlag = seen;
    e->loose = true;
    e->testFunction = QTest::currentTestFunction();
    e->dataTag = QTest::currentDataTag();
    e->deadline = QDeadlineTimer(waitMs);
    ModalDialogs::Registry::instance().add(e);
}
