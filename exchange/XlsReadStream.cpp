/*
 * Encodes workbook reading results as a little-endian byte stream and decodes them again with
 * checks. Each write function pairs a Writer, which buffers bytes and flushes them to a QIODevice,
 * with header() at the start and the end marker written by finish(). Each read function wraps the
 * bytes in a Reader, calls open() to learn the body kind, reads that body, then calls close() to
 * demand the end marker with nothing after it. A Reader fault is sticky, so the read functions
 * keep going after an error and test failed() once. They replace the caller's outputs only when
 * the whole stream checked out.
 */
#include "exchange/XlsReadStream.h"

#include <QIODevice>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

using namespace WorkbookLimits;

namespace XlsRead {

namespace {

// Four bytes with no terminating zero, so every use passes the length 4 explicitly.
constexpr char kMagic[4] = {'Q', 'X', 'L', 'R'};
constexpr char kEnd[4] = {'E', 'N', 'D', '.'};
constexpr quint8 kVersion = 1;
// The byte after the version names the body; -1 from a failed open() matches none of these values.
enum What : quint8 { WhatFailure = 0, WhatNames = 1, WhatCells = 2 };
// Kind codes start at 1, so a zero byte in the kind position falls to readCells' default case and
// is refused.
enum Kind : quint8 { KindText = 1, KindNumber = 2, KindDateTime = 3, KindBoolean = 4 };

// Collects the stream and hands it to the device in blocks of a megabyte.
class Writer
{
public:
    // Reserves a full block plus slack, so the small append that crosses the megabyte mark needs
    // no reallocation.
    explicit Writer(QIODevice *out) : m_out(out) { m_buf.reserve(kBlock + 64); }

    void bytes(const char *data, qsizetype n)
    {
        m_buf.append(data, n);
        // Flushes once the buffer reaches 1 MiB, so memory stays near one block whatever the
        // stream size, apart from a single append larger than that.
        if (m_buf.size() >= kBlock)
            flush();
    }
    template<typename T> void number(T v)
    {
        char b[sizeof(T)];
        qToLittleEndian(v, b);
        bytes(b, sizeof(T));
    }
    void u8(quint8 v) { bytes(reinterpret_cast<const char *>(&v), 1); }
    // The bit pattern is written unchanged, so NaN and infinities would pass through; readCells
    // refuses non-finite numbers.
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        number(bits);
    }
    // The length counts UTF-16 units, not characters; "ab" is written as 4 length bytes plus 4
    // unit bytes.
    void string(const QString &s)
    {
        number(quint32(s.size()));
        for (QChar c : s)
            number(c.unicode());
    }
    // The end marker goes through bytes() like the rest, then the last partial block is flushed;
    // the result is false if any write fell short.
    bool finish()
    {
        bytes(kEnd, 4);
        flush();
        return m_ok;
    }

private:
    static constexpr qsizetype kBlock = 1 << 20;
    // After the first short write m_ok stays false, and later blocks are cleared without being
    // written.
    void flush()
    {
        if (m_ok && !m_buf.isEmpty())
            m_ok = m_out->write(m_buf) == m_buf.size();
        m_buf.clear();
    }
    QIODevice *m_out;
    QByteArray m_buf;
    bool m_ok = true;
};

// Six bytes: the 4-byte magic, the version and the body kind; cellsStreamSize counts them as 4 +
// 2.
void header(Writer &w, What what)
{
    w.bytes(kMagic, 4);
    w.u8(kVersion);
    w.u8(what);
}

// Takes the stream apart; every read is bounds-checked and the first fault
// sticks, so that the callers can read on and check once.
class Reader
{
public:
    explicit Reader(const QByteArray &data) : m_data(data) {}

    bool failed() const { return !m_fault.isEmpty(); }
    const QString &fault() const { return m_fault; }
    void fail(const QString &why)
    {
        if (m_fault.isEmpty())
            m_fault = why;
    }
    qint64 left() const { return m_data.size() - m_pos; }

    // Once a fault is recorded this returns false at once, so after an error every number reads as
    // zero and every string as empty without touching the buffer.
    bool take(char *out, qint64 n)
    {
        if (failed())
            return false;
        if (left() < n) {
            fail(QStringLiteral("输出在第 %1 字节处中断").arg(m_data.size()));
            return false;
        }
        std::memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return true;
    }
    template<typename T> T number()
    {
        char b[sizeof(T)];
        return take(b, sizeof(T)) ? qFromLittleEndian<T>(b) : T(0);
    }
    quint8 u8() { return number<quint8>(); }
    double f64()
    {
        const quint64 bits = number<quint64>();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // The declared length is checked against the bounds and then against the bytes left before
    // anything is allocated, so a huge length in a short stream fails instead of allocating; a
    // length of 3 needs 6 bytes left.
    QString string(qsizetype minChars, qsizetype maxChars, const char *what)
    {
        const quint32 n = number<quint32>();
        if (failed())
            return {};
        if (n < quint32(minChars) || n > quint32(maxChars)) {
            fail(QStringLiteral("%1的长度 %2 无效").arg(QLatin1String(what)).arg(n));
            return {};
        }
        if (left() < qint64(n) * 2) {
            fail(QStringLiteral("输出在第 %1 字节处中断").arg(m_data.size()));
            return {};
        }
        // Every unit is overwritten in the loop below, so the string needs no initial fill.
        QString s(qsizetype(n), Qt::Uninitialized);
        char16_t *d = reinterpret_cast<char16_t *>(s.data());
        const char *src = m_data.constData() + m_pos;
        for (quint32 i = 0; i < n; ++i)
            d[i] = qFromLittleEndian<quint16>(src + 2 * i);
        m_pos += qint64(n) * 2;
        return s;
    }
    // The declared count of items of at least minBytes each, refused when
    // above max or when the rest of the stream cannot hold that many.
    quint32 count(quint32 max, qint64 minBytes, const char *what)
    {
        const quint32 n = number<quint32>();
        // Example: 1000 cells at 10 bytes each need 10,000 bytes left; with 500 left the count is
        // refused before readCells reserves anything. The product is taken in 64 bits, so no count
        // can overflow it.
        if (!failed() && (n > max || qint64(n) * minBytes > left()))
            fail(QStringLiteral("%1数 %2 无效").arg(QLatin1String(what)).arg(n));
        // A refused count returns 0, so the loops that follow run no iterations.
        return failed() ? 0 : n;
    }
    // The header; returns what the stream holds, or -1.
    int open()
    {
        char magic[4];
        if (!take(magic, 4) || std::memcmp(magic, kMagic, 4) != 0) {
            fail(QStringLiteral("输出不是读取结果"));
            return -1;
        }
        if (u8() != kVersion) {
            fail(QStringLiteral("输出的版本不符"));
            return -1;
        }
        // The kind byte comes back as 0..255; a stream cut short here gives -1, which the callers
        // turn into a garbled result carrying the fault.
        return failed() ? -1 : int(u8());
    }
    void close()
    {
        char end[4];
        // If take fails, the fault is already set and the marker is not compared; memcmp only sees
        // four bytes that were actually read.
        if (take(end, 4) && std::memcmp(end, kEnd, 4) != 0)
            fail(QStringLiteral("输出的结尾无效"));
        // Trailing bytes are only reported when the stream is otherwise whole, so an earlier fault
        // stays the reported one.
        if (!failed() && left() != 0)
            fail(QStringLiteral("输出结尾后还有 %1 字节").arg(left()));
    }

private:
    // Holds a reference, so the QByteArray must outlive the Reader; readNames and readCells use
    // their own parameter, which does.
    const QByteArray &m_data;
    qint64 m_pos = 0;
    QString m_fault;
};

Failure garbled(const QString &why)
{
    return Failure{Status::Garbled, why};
}

// A failure body, once the header said there is one.
Failure readFailure(Reader &r)
{
    // Status and detail are read and close() is run before the status is checked, so a truncated
    // body reports the truncation rather than a bad code.
    const quint8 status = r.u8();
    const QString detail = r.string(0, kMaxDetailChars, "说明");
    r.close();
    if (r.failed())
        return garbled(r.fault());
    // Only codes 1 to 4, NotWorkbook through TooLarge, are accepted from the child; Ok (0) or
    // Garbled (255) in a failure body count as garbled.
    if (status < quint8(Status::NotWorkbook) || status > quint8(Status::TooLarge))
        return garbled(QStringLiteral("错误码 %1 无效").arg(status));
    return Failure{Status(status), detail};
}

} // namespace

bool writeFailure(QIODevice *out, const Failure &failure)
{
    Writer w(out);
    header(w, WhatFailure);
    w.u8(quint8(failure.status));
    // The detail is cut to kMaxDetailChars so that it fits the reader's length bound.
    w.string(failure.detail.left(kMaxDetailChars));
    return w.finish();
}

bool writeNames(QIODevice *out, const QStringList &names)
{
    Writer w(out);
    header(w, WhatNames);
    w.number(quint32(names.size()));
    for (const QString &n : names)
        w.string(n);
    return w.finish();
}

qint64 cellsStreamSize(const std::vector<SheetCell> &cells, const std::vector<CellPos> &cut)
{
    // Fixed part: 4 magic, 2 version and kind, 4 cell count, 4 cut count, 4 end marker, plus 8 per
    // cut position. Example: one number cell and no cut gives 18 + 9 + 8 = 35, which matches what
    // writeCells emits.
    qint64 size = 4 + 2 + 4 + 4 + 4 + qint64(cut.size()) * 8;
    for (const SheetCell &c : cells) {
        // Each cell counts 4 row + 4 column + 1 kind bytes before its value.
        size += 9;
        switch (c.value.kind) {
        case CellValue::Kind::Text:
            size += 4 + 2 * qint64(c.value.text.size());
            break;
        case CellValue::Kind::Number:
            size += 8;
            break;
        case CellValue::Kind::DateTime:
            // An 8-byte Julian day plus 4 bytes of milliseconds.
            size += 12;
            break;
        case CellValue::Kind::Boolean:
            size += 1;
            break;
        case CellValue::Kind::Empty:
            break;
        }
    }
    return size;
}

bool writeCells(QIODevice *out, const std::vector<SheetCell> &cells, const std::vector<CellPos> &cut)
{
    Writer w(out);
    header(w, WhatCells);
    // The count goes before the cells, so non-empty cells are counted in a first pass and empty
    // ones skipped in the second.
    quint32 count = 0;
    for (const SheetCell &c : cells)
        count += c.value.isEmpty() ? 0 : 1;
    w.number(count);
    for (const SheetCell &c : cells) {
        const CellValue &v = c.value;
        if (v.isEmpty())
            continue;
        w.number(quint32(c.row));
        w.number(quint32(c.column));
        switch (v.kind) {
        case CellValue::Kind::Text:
            w.u8(KindText);
            w.string(v.text);
            break;
        case CellValue::Kind::Number:
            w.u8(KindNumber);
            w.f64(v.number);
            break;
        case CellValue::Kind::DateTime:
            w.u8(KindDateTime);
            // Date and time are written as two numbers with no zone; readCells builds a QDateTime
            // from them again.
            w.number(qint64(v.dateTime.date().toJulianDay()));
            w.number(quint32(v.dateTime.time().msecsSinceStartOfDay()));
            break;
        case CellValue::Kind::Boolean:
            w.u8(KindBoolean);
            // Booleans live in the number field; any nonzero value is written as 1, so the
            // reader's 0-or-1 check holds.
            w.u8(v.number != 0 ? 1 : 0);
            break;
        case CellValue::Kind::Empty:
            break;
        }
    }
    w.number(quint32(cut.size()));
    for (const CellPos &p : cut) {
        w.number(quint32(p.row));
        w.number(quint32(p.column));
    }
    return w.finish();
}

Failure readNames(const QByteArray &stream, QStringList *names)
{
    // Outputs are cleared first, so on any failure the caller is left with an empty list.
    names->clear();
    Reader r(stream);
    const int what = r.open();
    if (what == WhatFailure)
        return readFailure(r);
    if (what != WhatNames)
        return garbled(r.failed() ? r.fault() : QStringLiteral("输出的内容类别 %1 不符").arg(what));
    // Each name takes at least its 4-byte length, hence the minimum of 4 per item.
    const quint32 n = r.count(kMaxSheets, 4, "工作表");
    QStringList out;
    out.reserve(n);
    for (quint32 i = 0; i < n && !r.failed(); ++i)
        out << r.string(0, kMaxNameChars, "工作表名称");
    r.close();
    if (r.failed())
        return garbled(r.fault());
    *names = out;
    return {};
}

Failure readCells(const QByteArray &stream, std::vector<SheetCell> *cells, std::vector<CellPos> *cut)
{
    cells->clear();
    cut->clear();
    Reader r(stream);
    const int what = r.open();
    if (what == WhatFailure)
        return readFailure(r);
    if (what != WhatCells)
        return garbled(r.failed() ? r.fault() : QStringLiteral("输出的内容类别 %1 不符").arg(what));
    std::vector<SheetCell> out;
    // Ten bytes is the smallest cell: 9 bytes of position and kind plus a 1-byte boolean.
    const quint32 n = r.count(quint32(kMaxCells), 10, "单元格");
    out.reserve(n);
    qint64 lastDay = std::numeric_limits<qint64>::min();
    quint32 lastMs = 0;
    QDateTime lastDateTime;
    for (quint32 i = 0; i < n && !r.failed(); ++i) {
        const quint32 row = r.number<quint32>();
        const quint32 column = r.number<quint32>();
        const quint8 kind = r.u8();
        if (r.failed())
            break;
        // The position is checked before the value is read, so an out-of-range cell stops the loop
        // at once.
        if (row >= quint32(kMaxRows) || column >= quint32(kMaxColumns)) {
            r.fail(QStringLiteral("单元格位置 %1,%2 越界").arg(row).arg(column));
            break;
        }
        CellValue v;
        switch (kind) {
        case KindText:
            // A zero-length text is refused: text must hold at least one unit.
            v = CellValue::fromText(r.string(1, kMaxCellChars, "文字"));
            break;
        case KindNumber: {
            const double d = r.f64();
            if (!r.failed() && !std::isfinite(d))
                r.fail(QStringLiteral("数值无效"));
            v = CellValue::fromNumber(d);
            break;
        }
        case KindDateTime: {
            const qint64 day = r.number<qint64>();
            const quint32 ms = r.number<quint32>();
            const QDate date = QDate::fromJulianDay(day);
            // The date must be valid and no later than 9999-12-31, and the milliseconds below
            // 86,400,000, the length of a day.
            if (!r.failed() && (!date.isValid() || date > QDate(9999, 12, 31) || ms >= 86400000u))
                r.fail(QStringLiteral("日期无效"));
            // Building a local date-time asks the time zone database; a
            // column of one date asks once.
            if (day != lastDay || ms != lastMs) {
                // Example: 1000 cells in a row all at day 2451545 and 0 ms build one QDateTime and
                // reuse it 999 times.
                lastDateTime = QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
                lastDay = day;
                lastMs = ms;
            }
            v = CellValue::fromDateTime(lastDateTime);
            break;
        }
        case KindBoolean: {
            const quint8 b = r.u8();
            if (!r.failed() && b > 1)
                r.fail(QStringLiteral("逻辑值无效"));
            v = CellValue::fromBool(b != 0);
            break;
        }
        default:
            r.fail(QStringLiteral("单元格类别 %1 无效").arg(kind));
            break;
        }
        // A value that failed its check is not stored, and the loop then stops on failed().
        if (!r.failed())
            out.push_back(SheetCell{int(row), int(column), std::move(v)});
    }
    // The cut list may hold no more entries than the declared cell count, and each entry needs 8
    // bytes.
    const quint32 cutCount = r.count(n, 8, "截断单元格");
    std::vector<CellPos> cutOut;
    cutOut.reserve(cutCount);
    for (quint32 i = 0; i < cutCount && !r.failed(); ++i) {
        const quint32 row = r.number<quint32>();
        const quint32 column = r.number<quint32>();
        if (!r.failed() && (row >= quint32(kMaxRows) || column >= quint32(kMaxColumns)))
            r.fail(QStringLiteral("截断单元格位置 %1,%2 越界").arg(row).arg(column));
        // Entries are pushed even after a fault; cutOut is local and reaches the caller only when
        // close also succeeds.
        cutOut.push_back(CellPos{int(row), int(column)});
    }
    r.close();
    if (r.failed())
        return garbled(r.fault());
    *cells = std::move(out);
    *cut = std::move(cutOut);
    return {};
}

} // namespace XlsRead
