#pragma once

#include "display/ui/TfrmGGShow.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QLineEdit;
class QListView;
class QPushButton;
class QSpinBox;
class QStringListModel;

// "广告轮播设置": the folder of advertising pictures (remembered across runs),
// its pictures, the interval, and the show started on the second screen or
// on this one. The show runs on after the dialog is closed. Children carry
// object names for the tests: "pathEdit", "chooseButton", "fileList",
// "intervalSpin", "bigScreenButton", "thisScreenButton", "closeButton".
class TfrmGGSetup : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmGGSetup(QWidget *parent = nullptr);

    QString path() const { return m_path; }
    QStringList files() const { return m_files; }
    // The show started last, while it runs; nullptr otherwise.
    TfrmGGShow *runningShow() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // "选择路径": the folder browser, then the list; the folder is remembered
    // when it holds pictures.
    void choosePath();
    // Lists the pictures of the folder (with its trailing "/").
    void setPath(const QString &folder);
    void startShow(bool secondScreen);

    QString m_path;
    QStringList m_files;
    QLineEdit *m_pathEdit;
    QListView *m_list;
    QStringListModel *m_model;
    QSpinBox *m_interval;
    QPushButton *m_choose;
    QPushButton *m_bigScreen;
    QPushButton *m_thisScreen;
    QPushButton *m_close;
    QPointer<TfrmGGShow> m_show;
};

// Opens "广告轮播设置" (not modal, so the show it starts can be clicked away
// while it is open); returns the dialog, which deletes itself on close.
TfrmGGSetup *ShowGGSetup(QWidget *parent);
