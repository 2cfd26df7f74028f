#include "app/ui/QtTextsTranslator.h"

#include <cstring>

namespace {
struct Text
{
    const char *context;
    const char *source;
    const char *chinese; // UTF-8
};

// The file type texts of Qt's file icon provider on every platform (the
// file dialog's "类型" column); the words are those qtbase_zh_CN uses for
// the same texts elsewhere.
constexpr Text kTexts[] = {
    {"QAbstractFileIconProvider", "Folder", "文件夹"},
    {"QAbstractFileIconProvider", "File Folder", "文件夹"},
    {"QAbstractFileIconProvider", "Drive", "驱动器"},
    {"QAbstractFileIconProvider", "File", "文件"},
    {"QAbstractFileIconProvider", "%1 File", "%1 文件"},
    {"QAbstractFileIconProvider", "Shortcut", "快捷方式"},
    {"QAbstractFileIconProvider", "Alias", "别名"},
    {"QAbstractFileIconProvider", "Unknown", "未知"},
};
} // namespace

QString QtTextsTranslator::translate(const char *context, const char *sourceText, const char *, int) const
{
    if (!context || !sourceText)
        return {};
    for (const Text &t : kTexts) {
        if (std::strcmp(context, t.context) == 0 && std::strcmp(sourceText, t.source) == 0)
            return QString::fromUtf8(t.chinese);
    }
    return {};
}
