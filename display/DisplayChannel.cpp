/*
 * Holds the single per-run record that the desk writes and the display reads: the open flag, the
 * close request, the countdown, the progress lines and the capture request. Requests are taken
 * through methods that read a flag and clear it, so each request is seen once. startCountdown
 * checks the caption before it stores anything. countdownText works out the time left from the
 * stored target each time it is called, so no timer is kept here.
 */
#include "display/DisplayChannel.h"

#include "app/AppPaths.h"

#include <QFile>

DisplayChannel &DisplayChannel::instance()
{
    // Built on the first call; the constructor is private, so this is the only instance.
    static DisplayChannel channel;
    return channel;
}

void DisplayChannel::displayOpened()
{
    // A close request left over from an earlier window is dropped, so it cannot shut the window
    // that just opened.
    m_closeRequested = false;
    m_open = true;
}

void DisplayChannel::displayClosed()
{
    m_open = false;
    m_closeRequested = false;
}

void DisplayChannel::requestClose()
{
    // m_open goes false at once, so displayOpen() reads false even before the display has handled
    // the request.
    m_closeRequested = true;
    m_open = false;
}

bool DisplayChannel::takeCloseRequest()
{
    // The flag is read and then cleared: a second call without a new request returns false.
    const bool requested = m_closeRequested;
    m_closeRequested = false;
    return requested;
}

QString DisplayChannel::defaultCountdownCaption()
{
    return QStringLiteral("拍卖会开始倒计时");
}

QString DisplayChannel::countdownCaptionMessage()
{
    return QStringLiteral("提示信息必须包含 倒计时 3个字。");
}

QString DisplayChannel::countdownDialogTitle()
{
    return QStringLiteral("设置倒计时目标时间");
}

QString DisplayChannel::startCountdown(const QString &caption, const QTime &target, const QDate &today)
{
    if (!caption.contains(QStringLiteral("倒计时")))
        return countdownCaptionMessage();
    m_countdown.caption = caption;
    // An invalid target time falls back to midnight of today. That moment is already past, so the
    // text shows zero.
    m_countdown.target = QDateTime(today, target.isValid() ? target : QTime(0, 0));
    m_countdown.on = true;
    return QString();
}

QString DisplayChannel::countdownText(const QDateTime &now) const
{
    if (!m_countdown.on)
        return QString();
    // secsTo turns negative once now passes the target, so the result is clamped at 0. Example:
    // now 09:58:30 and target 10:00:00 give left = 90, shown as "00小时01分30秒".
    const qint64 left = qMax<qint64>(0, now.secsTo(m_countdown.target));
    // Hours past 99 still show whole; the target is a time of the same day.
    const QString hms = QStringLiteral("%1小时%2分%3秒")
                            .arg(left / 3600, 2, 10, QLatin1Char('0'))
                            .arg(left / 60 % 60, 2, 10, QLatin1Char('0'))
                            .arg(left % 60, 2, 10, QLatin1Char('0'));
    return m_countdown.caption + QLatin1Char(' ') + hms;
}

QStringList DisplayChannel::progressLines(const QVector<SaleLot> &saleList, int pmSort)
{
    QStringList lines;
    const int count = int(saleList.size());
    // n counts from 1 and is clamped to the list. With 20 lots, pmSort 3 gives lots 1..11 and
    // pmSort 18 gives lots 14..20. An empty list gives no lines.
    for (int n = qMax(1, pmSort - 4); n <= qMin(count, pmSort + 8); ++n) {
        const QString state = n < pmSort    ? QStringLiteral("已成交  ")
                              : n == pmSort ? QStringLiteral("拍卖中  ")
                                            : QStringLiteral("待交易  ");
        lines << QStringLiteral("第") + QString::number(n) + QStringLiteral("宗 ") + state
                     + saleList.at(n - 1).resName;
    }
    return lines;
}

void DisplayChannel::rebuildProgress(const QVector<SaleLot> &saleList, int pmSort)
{
    m_progress = progressLines(saleList, pmSort);
}

QString DisplayChannel::captureFile()
{
    return AppPaths::ExePath() + QStringLiteral("Catch.BMP");
}

void DisplayChannel::requestCapture()
{
    // The old capture is deleted before the flag is set, so no stale Catch.BMP remains where the
    // requested capture will be written.
    QFile::remove(captureFile());
    m_capture = true;
}

bool DisplayChannel::takeCaptureRequest()
{
    const bool requested = m_capture;
    m_capture = false;
    return requested;
}

void DisplayChannel::reset()
{
    m_open = false;
    m_closeRequested = false;
    // Countdown() brings back the off state and the default caption.
    m_countdown = Countdown();
    m_progress.clear();
    m_capture = false;
}
