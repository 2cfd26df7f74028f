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
    auto items = TemplateItem::parseItems(text, &error);
    bool storable = items.has_value();
    if (items) {
        for (const TDisplayText &it : *items)
            storable = storable && TemplateItem::isStorableText(it.Text) && TemplateItem::isStorableText(it.FontName)
                       && TemplateItem::isStorableText(it.FieldName);
    }
    // A text holding "key=" is read by the first occurrence on purpose; only
    // items the designer would store must come back the same.
    if (storable) {
        const QString written = TemplateItem::formatItems(*items);
        auto again = TemplateItem::parseItems(written, &error);
        if (!again || again->size() != items->size())
            std::abort();
        for (qsizetype i = 0; i < items->size(); ++i) {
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
