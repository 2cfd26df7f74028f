#include "app/FileUtil.h"

#include <QFile>

bool CopyFileStream(const QString &source, const QString &target, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    char buf[64 * 1024];
    while (true) {
        const qint64 n = in.read(buf, sizeof buf);
        if (n < 0 || (n > 0 && out.write(buf, n) != n)) {
            if (error)
                *error = n < 0 ? in.errorString() : out.errorString();
            out.close();
            out.remove();
            return false;
        }
        if (n == 0)
            break;
    }
    if (!out.flush()) {
        if (error)
            *error = out.errorString();
        out.close();
        out.remove();
        return false;
    }
    return true;
}
