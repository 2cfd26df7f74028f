#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One positioned text of a display template, as the display draws it and the
// designer edits it.
struct TDisplayText
{
    int ID = 0;
    QString Text;
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    QString FontName;
    int FontSize = 0;
    int FontColor = 0; // Windows colour value 0x00BBGGRR
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    bool UseShadow = false;
    int ShadowColor = 0;
    bool Selected = false; // designer state, never stored
    int LabelType = 0;     // items with another value than 0 are not drawn
    QString FieldName;
    int DataType = 0;
    int WorWarp = 0;
    int WorWarpWZCount = 0; // characters per wrapped line, 0 meaning 10
    bool HShowCenter = false;
    bool HAlign = false;

    // The item the designer drops at a mouse position.
    static TDisplayText newDesignerItem(int left, int top);

    bool operator==(const TDisplayText &other) const = default;
};

namespace TemplateItem {

// The 21 keys of an item line, in the order they are written.
const QStringList &fieldKeys();

// The value of the first "key=" anywhere in the line, up to the next TAB:
// empty when no TAB follows, "0" when the key does not occur at all.
QString GetAItemInContent(const QString &key, const QString &line);

// One item from one line. Integers are plain decimals (an empty value reads
// as 0); booleans are true exactly for "1". A value that is not an integer
// where one is expected gives nullopt and a description in *error.
std::optional<TDisplayText> ReadyAField(const QString &line, QString *error = nullptr);

// The line of an item: all 21 fields as key=value, each followed by a TAB.
// TABs and line breaks inside texts become blanks, since they would end the
// field or the line.
QString GetContentFromItem(const TDisplayText &item);

// Whether a text survives a write and read back unchanged: no TAB, no line
// break, and no key written after Text followed by "=" (keys are looked up
// by their first occurrence, so such a text would be read as that key's
// value, and a non-number there makes the whole file unreadable). The
// designer refuses other texts when they are typed or pasted; *why says
// what is wrong.
bool isStorableText(const QString &text, QString *why = nullptr);

// Every item of an item file's text; blank lines are skipped. On the first
// bad line the whole text fails (nullopt, *error names the line).
std::optional<QList<TDisplayText>> parseItems(const QString &text, QString *error = nullptr);
// The item file's text: one line per item, each ended by CR LF.
QString formatItems(const QList<TDisplayText> &items);

// What the caller shows when an item file cannot be read.
QString readErrorMessage();

// Windows colour values (0x00BBGGRR) to and from Qt colours. System colour
// values (high byte set) have no meaning here and read as their low 24 bits.
QColor colorFromWin(int value);
int winColor(const QColor &color);

} // namespace TemplateItem
