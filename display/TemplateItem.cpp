/*
 * Converts display-template items to and from their stored text form, and Windows colour values to
 * and from Qt colours. Each item is one line of key=value fields, each ended by a TAB, in the
 * order fieldKeys gives. GetContentFromItem writes such a line, and ReadyAField reads one back
 * through GetAItemInContent and toInt. parseItems and formatItems do the same for a whole file,
 * one item per line. isStorableText tells the designer which texts would not survive that round
 * trip.
 */
#include "display/TemplateItem.h"

#include <limits>

namespace {

// The field terminator for both writing and reading; a value with no TAB after it reads as empty.
const QLatin1Char kTab('\t');

// Decimal with one optional sign and surrounding blanks; empty reads as 0 (a
// last field whose TAB was lost comes back empty and must not fail the load).
std::optional<int> toInt(const QString &value)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return 0;
    qsizetype i = 0;
    bool negative = false;
    if (v.at(0) == QLatin1Char('+') || v.at(0) == QLatin1Char('-')) {
        negative = v.at(0) == QLatin1Char('-');
        i = 1;
    }
    // A lone "+" or "-" has no digits and fails, and so do inner blanks or a decimal point below,
    // since only ASCII digits are accepted.
    if (i == v.size())
        return std::nullopt;
    qint64 n = 0;
    for (; i < v.size(); ++i) {
        const char16_t c = v.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c - u'0');
        // The running value may reach INT_MAX + 1 so that "-2147483648" passes and becomes INT_MIN
        // after negation. "2147483648" also passes this check but fails the range check after the
        // loop. The check also stops the 64-bit value from growing without bound on long digit
        // strings.
        if (n > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        n = -n;
    if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(n);
}

QString flag(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

// Each such character becomes one blank, so the text keeps its length.
QString cleanText(QString s)
{
    for (QChar &c : s) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return s;
}

} // namespace

// The default designer item is 173 by 44 pixels from the drop point: left 100, top 50 gives Right
// 273, Bottom 94. Its FontColor 255 reads through colorFromWin as pure red, and it starts
// selected.
TDisplayText TDisplayText::newDesignerItem(int left, int top)
{
    TDisplayText t;
    t.ID = 0;
    t.Text = QStringLiteral("文本标签");
    t.Left = left;
    t.Top = top;
    t.Right = left + 173;
    t.Bottom = top + 44;
    t.FontName = QStringLiteral("宋体");
    t.FontSize = 32;
    t.FontColor = 255;
    t.ShadowColor = 0;
    t.LabelType = 0;
    t.DataType = 0;
    t.WorWarp = 0;
    t.WorWarpWZCount = 10;
    t.Selected = true;
    return t;
}

namespace TemplateItem {

const QStringList &fieldKeys()
{
    // Built once on first call. GetContentFromItem pairs its values with these keys by index, and
    // isStorableText relies on Text coming directly before FontName.
    static const QStringList keys = {
        QStringLiteral("ID"),          QStringLiteral("Left"),          QStringLiteral("Top"),
        QStringLiteral("Right"),       QStringLiteral("Bottom"),        QStringLiteral("WorWarp"),
        QStringLiteral("WorWarpWZCount"), QStringLiteral("Text"),       QStringLiteral("FontName"),
        QStringLiteral("FontSize"),    QStringLiteral("FontColor"),     QStringLiteral("FontBold"),
        QStringLiteral("FontItalic"),  QStringLiteral("FontUnderline"), QStringLiteral("UseShadow"),
        QStringLiteral("ShadowColor"), QStringLiteral("LabelType"),     QStringLiteral("FieldName"),
        QStringLiteral("DataType"),    QStringLiteral("HShowCenter"),   QStringLiteral("HAlign")};
    return keys;
}

QString GetAItemInContent(const QString &key, const QString &line)
{
    const QString probe = key + QLatin1Char('=');
    const qsizetype at = line.indexOf(probe);
    if (at < 0)
        return QStringLiteral("0");
    // For "ID=3\tLeft=120\tTop=…" and key "Left", start is just after "Left=" and the next TAB
    // ends the value, giving "120".
    const qsizetype start = at + probe.size();
    const qsizetype tab = line.indexOf(kTab, start);
    if (tab < 0)
        return QString();
    return line.mid(start, tab - start);
}

std::optional<TDisplayText> ReadyAField(const QString &line, QString *error)
{
    TDisplayText t;
    bool ok = true;
    // Once a field has failed, later integer fields are skipped, so *error keeps the first bad
    // key; the value is cut to 40 characters in the message.
    auto integer = [&](const QString &key, int &target) {
        if (!ok)
            return;
        const QString raw = GetAItemInContent(key, line);
        if (const auto n = toInt(raw)) {
            target = *n;
        } else {
            ok = false;
            if (error)
                *error = QStringLiteral("%1 不是整数：%2").arg(key, raw.left(40));
        }
    };
    // A missing key reads as "0" and so as false; anything other than exactly "1", such as "true",
    // is false.
    auto boolean = [&](const QString &key, bool &target) { target = GetAItemInContent(key, line) == QLatin1String("1"); };

    integer(QStringLiteral("ID"), t.ID);
    integer(QStringLiteral("Left"), t.Left);
    integer(QStringLiteral("Top"), t.Top);
    integer(QStringLiteral("Right"), t.Right);
    integer(QStringLiteral("Bottom"), t.Bottom);
    integer(QStringLiteral("WorWarp"), t.WorWarp);
    integer(QStringLiteral("WorWarpWZCount"), t.WorWarpWZCount);
    // Texts are taken as they stand; an absent Text key yields "0".
    t.Text = GetAItemInContent(QStringLiteral("Text"), line);
    t.FontName = GetAItemInContent(QStringLiteral("FontName"), line);
    integer(QStringLiteral("FontSize"), t.FontSize);
    integer(QStringLiteral("FontColor"), t.FontColor);
    boolean(QStringLiteral("FontBold"), t.FontBold);
    boolean(QStringLiteral("FontItalic"), t.FontItalic);
    boolean(QStringLiteral("FontUnderline"), t.FontUnderline);
    boolean(QStringLiteral("UseShadow"), t.UseShadow);
    integer(QStringLiteral("ShadowColor"), t.ShadowColor);
    integer(QStringLiteral("LabelType"), t.LabelType);
    t.FieldName = GetAItemInContent(QStringLiteral("FieldName"), line);
    integer(QStringLiteral("DataType"), t.DataType);
    boolean(QStringLiteral("HShowCenter"), t.HShowCenter);
    boolean(QStringLiteral("HAlign"), t.HAlign);
    if (!ok)
        return std::nullopt;
    // Selection is designer state and is never read from a line.
    t.Selected = false;
    return t;
}

QString GetContentFromItem(const TDisplayText &t)
{
    // The order here must match fieldKeys index by index: 21 values for 21 keys.
    const QString values[] = {QString::number(t.ID),
                              QString::number(t.Left),
                              QString::number(t.Top),
                              QString::number(t.Right),
                              QString::number(t.Bottom),
                              QString::number(t.WorWarp),
                              QString::number(t.WorWarpWZCount),
                              cleanText(t.Text),
                              cleanText(t.FontName),
                              QString::number(t.FontSize),
                              QString::number(t.FontColor),
                              flag(t.FontBold),
                              flag(t.FontItalic),
                              flag(t.FontUnderline),
                              flag(t.UseShadow),
                              QString::number(t.ShadowColor),
                              QString::number(t.LabelType),
                              cleanText(t.FieldName),
                              QString::number(t.DataType),
                              flag(t.HShowCenter),
                              flag(t.HAlign)};
    const QStringList &keys = fieldKeys();
    QString line;
    for (int i = 0; i < keys.size(); ++i)
        line += keys.at(i) + QLatin1Char('=') + values[i] + kTab;
    return line;
}

bool isStorableText(const QString &text, QString *why)
{
    if (text.contains(QLatin1Char('\t')) || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
        if (why)
            *why = QStringLiteral("文本中不能包含制表符或换行符。");
        return false;
    }
    // Keys written before Text are found ahead of it; the ones after are not.
    const QStringList &keys = fieldKeys();
    // Scanning starts at FontName, the key right after Text. A text such as "FontSize=5" is
    // refused, while "Left=5" is not, since the real Left field is found first.
    for (qsizetype i = keys.indexOf(QStringLiteral("FontName")); i < keys.size(); ++i) {
        const QString &key = keys.at(i);
        if (text.contains(key + QLatin1Char('='))) {
            if (why)
                *why = QStringLiteral("文本中不能包含“%1=”。").arg(key);
            return false;
        }
    }
    return true;
}

std::optional<QList<TDisplayText>> parseItems(const QString &text, QString *error)
{
    QList<TDisplayText> items;
    // CR, LF and CR LF all end a line.
    QString normalized = text;
    // CR LF is folded first. Replacing lone CRs first would turn each CR LF into two line ends and
    // an extra blank line, shifting the line numbers in error messages.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A final CR LF leaves an empty last piece, which the blank check skips.
    const QStringList lines = normalized.split(QLatin1Char('\n'));
    int lineNo = 0;
    for (const QString &line : lines) {
        // Counted before the blank check, so lineNo is the line's number in the file, blank lines
        // included.
        ++lineNo;
        // A blank line carries no item; reading it would invent a "0" text.
        if (line.trimmed().isEmpty())
            continue;
        QString why;
        auto item = ReadyAField(line, &why);
        if (!item) {
            if (error)
                *error = QStringLiteral("第%1行：%2").arg(lineNo).arg(why);
            // One bad line discards every item read so far.
            return std::nullopt;
        }
        items.append(*item);
    }
    return items;
}

QString formatItems(const QList<TDisplayText> &items)
{
    QString text;
    // An empty list gives an empty text.
    for (const TDisplayText &t : items)
        text += GetContentFromItem(t) + QStringLiteral("\r\n");
    return text;
}

QString readErrorMessage()
{
    return QStringLiteral("读取数据库发生错误！");
}

QColor colorFromWin(int value)
{
    const quint32 v = quint32(value);
    // The high byte is masked away; 0x00FF8000 gives QColor(0, 128, 255).
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

int winColor(const QColor &color)
{
    // Alpha is dropped, so colorFromWin(winColor(c)) returns c's RGB with full opacity.
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

} // namespace TemplateItem
