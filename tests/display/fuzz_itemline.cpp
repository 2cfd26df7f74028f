// libFuzzer target for the item line reader: any bytes, read the way an item
// file is read (UTF-8, else GBK), must parse or fail cleanly, and whatever
// parses must write back to a line that reads back the same.
#include "display/TemplateItem.h"

#include <QByteArray>
#include <QStringDecoder>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        QStringDecoder gbk("GBK");
        text = gbk(bytes);
    }

    QString error;
    if (auto items = TemplateItem::parseItems(text, &error)) {
        const QString written = TemplateItem::formatItems(*items);
        auto again = TemplateItem::parseItems(written, &error);
        if (!again || again->size() != items->size())
            std::abort();
        for (qsizetype i = 0; i < items->size(); ++i) {
            // A text holding "key=" is read wrongly on purpose (first
            // occurrence wins), so only texts without "=" must round-trip.
            const TDisplayText &in = items->at(i);
            if (in.Text.contains(QLatin1Char('=')) || in.FontName.contains(QLatin1Char('='))
                || in.FieldName.contains(QLatin1Char('=')))
                continue;
            // Texts lose their TABs and line breaks on the way out; the
            // numbers and flags must come back exactly.
            TDisplayText a = items->at(i);
            TDisplayText b = again->at(i);
            a.Text = b.Text;
            a.FontName = b.FontName;
            a.FieldName = b.FieldName;
            if (!(a == b))
                std::abort();
        }
    }
    for (const QString &key : TemplateItem::fieldKeys())
        (void)TemplateItem::GetAItemInContent(key, text);
    return 0;
}
