#pragma once

#include <QString>

#include <atomic>
#include <functional>

class QWidget;

// How far a long job has come, written by the job's thread and read by the
// progress window. bytes* drive the bar; items* (files, rows) the label.
struct WorkProgress
{
    std::atomic<qint64> bytesDone{0};
    std::atomic<qint64> bytesTotal{0};
    std::atomic<int> itemsDone{0};
    std::atomic<int> itemsTotal{0};
};

// Runs work on a worker thread and returns when it has returned. The windows
// keep painting but take no input meanwhile; when the work takes longer than
// a moment a modal progress window appears whose "取消" sets cancel (the job
// checks it and stops). In script mode (tests) no window appears.
void runLongWork(QWidget *parent, const QString &title, WorkProgress &progress, std::atomic<bool> &cancel,
                 const std::function<void()> &work);
