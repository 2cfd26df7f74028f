/*
 * Keeps a settings file as an ordered list of sections, each an ordered list of key/value entries,
 * so loading and saving keeps their order. load() rebuilds that list from the file's text. The
 * accessors find sections through section() and keys by case-insensitive comparison. setValue()
 * adds missing sections and keys at the end, and save() writes the whole list back through
 * QSaveFile. Comment and blank lines are not kept, so a save drops them.
 */
#include "app/IniFile.h"

#include "app/TextUtil.h"

#include <QFile>
#include <QSaveFile>

bool IniFile::load(const QString &path)
{
    // Loading replaces whatever the object held, so a failed read leaves it empty rather than
    // still holding an earlier file.
    m_sections.clear();
    bool ok = false;
    const QString text = readTextFile(path, &ok);
    if (!ok)
        return false;
    Section *current = nullptr;
    // CR LF, LF and a lone CR all end a line: a value never holds a CR that
    // would not survive being written back.
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = normalized.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
            continue;
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            // A section seen again, in any case, reopens the first one, so "[a]" and later "[A]"
            // merge their entries; "[ Main ]" is named "Main".
            current = section(name);
            if (!current) {
                m_sections.append(Section{name, {}});
                current = &m_sections.last();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A key line before any section header is ignored, as is a line with no "=" or with "=" as
        // its very first character.
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The value is everything after the first "=", spaces included, so "a = b " gives key "a"
        // and value " b ".
        const QString value = line.mid(eq + 1);
        // A key repeated within a section keeps the place of its first line and takes the value of
        // its last.
        bool replaced = false;
        for (Entry &e : current->entries) {
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
                e.value = value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            current->entries.append(Entry{key, value});
    }
    return true;
}

IniFile::Section *IniFile::section(const QString &name)
{
    for (Section &s : m_sections) {
        // Linear search that returns the first section whose name matches, ignoring case.
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

const IniFile::Section *IniFile::section(const QString &name) const
{
    for (const Section &s : m_sections) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

QString IniFile::value(const QString &sectionName, const QString &key, const QString &fallback) const
{
    if (const Section *s = section(sectionName)) {
        for (const Entry &e : s->entries) {
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return e.value;
        }
    }
    return fallback;
}

bool IniFile::contains(const QString &sectionName, const QString &key) const
{
    if (const Section *s = section(sectionName)) {
        for (const Entry &e : s->entries) {
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

void IniFile::setValue(const QString &sectionName, const QString &key, const QString &value)
{
    // A line break in a value would start a line of its own when read back.
    QString clean = value;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A missing section is appended at the end of the file, and a missing key at the end of its
    // section.
    Section *s = section(sectionName);
    if (!s) {
        m_sections.append(Section{sectionName, {}});
        s = &m_sections.last();
    }
    for (Entry &e : s->entries) {
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = clean;
            return;
        }
    }
    s->entries.append(Entry{key, clean});
}

void IniFile::remove(const QString &sectionName, const QString &key)
{
    if (Section *s = section(sectionName)) {
        // Removes every entry with that key. The section itself stays, even when left empty.
        s->entries.removeIf([&](const Entry &e) { return e.key.compare(key, Qt::CaseInsensitive) == 0; });
    }
}

bool IniFile::save(const QString &path, bool ownerOnly, QString *error) const
{
    QString text;
    for (const Section &s : m_sections) {
        // Sections are separated by one blank line, e.g. "[A]\nx=1\n\n[B]\ny=2\n".
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QLatin1Char('[') + s.name + QStringLiteral("]\n");
        for (const Entry &e : s.entries)
            text += e.key + QLatin1Char('=') + e.value + QLatin1Char('\n');
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Set before anything is written, so the data goes into a file already limited to its owner.
    if (ownerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text.toUtf8());
    // commit() puts the new file in place only when every write succeeded. Otherwise the existing
    // file stays as it was.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The rename keeps the permissions of the new file; make sure an older
    // file that was readable by others does not stay so.
    if (ownerOnly && !QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = QStringLiteral("cannot restrict the permissions of %1").arg(path);
        return false;
    }
    return true;
}
