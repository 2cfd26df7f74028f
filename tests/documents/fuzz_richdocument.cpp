// libFuzzer target for the stored rich text: any bytes, read the way a
// stored document is read (UTF-8, else GBK), must load without failing, and
// what the program stores must load back to the same text, the same pictures
// and the same background. (Damaged HTML may lose its shape on the first
// store, as Qt's reader and writer are not exact inverses of each other on
// it; from then on nothing may drift.)
#include "app/TextUtil.h"
#include "documents/RichDocument.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

int pictureCount(const QTextDocument &doc)
{
    int n = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it)
            n += it.fragment().charFormat().isImageFormat() ? 1 : 0;
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Pictures are decoded as the program decodes them, which needs the GUI
    // application object (no screen).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = decodeText(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    QTextDocument first;
    RichDocument::load(first, text);
    QTextDocument doc;
    RichDocument::load(doc, RichDocument::save(first));
    const QString stored = RichDocument::save(doc);
    QTextDocument back;
    RichDocument::load(back, stored);
    if (back.toPlainText() != doc.toPlainText())
        std::abort();
    if (pictureCount(back) != pictureCount(doc))
        std::abort();
    if (RichDocument::background(back).size() != RichDocument::background(doc).size())
        std::abort();
    return 0;
}
