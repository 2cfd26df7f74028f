#include "app/ui/FileDialogLocale.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace {
// The dialog's files as Qt lists them, with the size (column 1) and the date
// (column 3) written in the program's locale.
class LocaleFileProxy : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && (index.column() == 1 || index.column() == 3)) {
            if (const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel())) {
                const QModelIndex source = mapToSource(index);
                if (index.column() == 3) {
                    const QDateTime modified = files->lastModified(source);
                    if (modified.isValid())
                        return QLocale().toString(modified, QLocale::ShortFormat);
                } else if (!files->isDir(source)) {
                    return QLocale().formattedDataSize(files->size(source));
                }
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};
} // namespace

bool FileDialogLocale::eventFilter(QObject *watched, QEvent *event)
{
    // Cheap first test: this filter sees every event of the program.
    if (event->type() == QEvent::Show) {
        auto *dialog = qobject_cast<QFileDialog *>(watched);
        // Only Qt's own dialog has a file list to show; a desktop's native one does not.
        if (dialog && !dialog->proxyModel() && dialog->findChild<QTreeView *>())
            dialog->setProxyModel(new LocaleFileProxy(dialog));
    }
    return QObject::eventFilter(watched, event);
}
