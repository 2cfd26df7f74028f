#pragma once

#include <QObject>

// Qt's own file dialog writes file sizes and dates in the locale of the
// desktop session (QLocale::system()), which a program cannot change once it
// runs: under an English or a "C" session the dialog says "1 bytes" and
// "13 Dec 2024 09:30" however Chinese the program is. Installed on the
// application, this gives every file dialog, as it opens, a view of its files
// that writes sizes and dates in the program's locale (QLocale()).
class FileDialogLocale : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
