/*
 * Fills rich-text templates with placeholder values and keeps one generated document per record,
 * as a file named after the record's ID. templateHtml decodes the stored template bytes. generate
 * loads the HTML into a QTextDocument, substitutes the values and serialises the result again.
 * documentPath gives the single file name that documentExists, saveDocument and loadDocument all
 * use. saveDocument writes a temporary file in the target's folder and renames it over the target,
 * so an interrupted save leaves the former file in place.
 */
#include "documents/DocGenerator.h"

#include "app/FileUtil.h"
#include "app/TextUtil.h"
#include "documents/RichDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTextDocument>

namespace DocGenerator {

QString templateHtml(const QByteArray &modelContent) { return decodeText(modelContent); }

QString generate(const QString &templateHtml, const PlaceholderValues &values)
{
    // Through RichDocument, so the template's pictures and background stay.
    QTextDocument doc;
    RichDocument::load(doc, templateHtml);
    Placeholders::substitute(doc, values);
    return RichDocument::save(doc);
}

QString documentPath(const QString &folder, int id)
{
    QString dir = folder;
    // An empty folder adds no slash, so the path becomes relative: ("docs", 7) gives "docs/7.RVF",
    // ("docs/", 7) gives the same, and ("", 7) gives "7.RVF".
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QString::number(id) + QStringLiteral(".RVF");
}

bool documentExists(const QString &folder, int id) { return QFileInfo(documentPath(folder, id)).isFile(); }

bool saveDocument(const QString &folder, int id, const QString &html, QString *error)
{
    const QString target = documentPath(folder, id);
    const QString dir = QFileInfo(target).absolutePath();
    // mkpath also succeeds when the folder already exists, so only a folder that cannot be created
    // stops the save.
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(dir);
        return false;
    }
    // The temporary file sits in the target's own folder under a hidden, unique name; while
    // auto-remove is on, every early return below deletes it.
    QTemporaryFile temp(dir + QStringLiteral("/.doc-XXXXXX"));
    temp.setAutoRemove(true);
    if (!temp.open()) {
        if (error)
            *error = temp.errorString();
        return false;
    }
    const QByteArray bytes = html.toUtf8();
    // A short write or a failed flush counts as a failure, so a partly written temporary file
    // never takes the document's name.
    if (temp.write(bytes) != bytes.size() || !temp.flush()) {
        if (error)
            *error = temp.errorString();
        return false;
    }
    temp.close();
    // QTemporaryFile creates its file readable by the owner only, so permissions are set before
    // the rename makes it the document.
    SetUsualPermissions(temp.fileName());
    if (!RenameOver(temp.fileName(), target, error))
        return false;
    temp.setAutoRemove(false); // it is the document now
    return true;
}

std::optional<QString> loadDocument(const QString &folder, int id, QString *error)
{
    const QString path = documentPath(folder, id);
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("%1 does not exist").arg(path);
        return std::nullopt;
    }
    bool ok = false;
    // Existence is checked first so that a missing document gets its own message; a file that
    // exists but cannot be read fails through ok.
    QString text = readTextFile(path, &ok, error);
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace DocGenerator
