#pragma once

#include <QList>
#include <QString>

// A settings file of the Windows program's kind: "[section]" lines and
// "key=value" lines beneath them. Section and key names compare without
// regard to case; values are kept exactly as written (no quoting or escapes).
// Files are read as UTF-8, or GBK when the bytes are not valid UTF-8, and
// written as UTF-8.
class IniFile
{
public:
    // Reads the file; false (and an empty file) when it cannot be read.
    bool load(const QString &path);

    QString value(const QString &section, const QString &key, const QString &fallback = QString()) const;
    bool contains(const QString &section, const QString &key) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    void remove(const QString &section, const QString &key);

    // Writes the whole file in one step (a reader sees the old file or the
    // new one). ownerOnly leaves it readable and writable by its owner only,
    // for files that hold account data.
    bool save(const QString &path, bool ownerOnly = false, QString *error = nullptr) const;

private:
    struct Entry
    {
        QString key;
        QString value;
    };
    struct Section
    {
        QString name;
        QList<Entry> entries;
    };
    Section *section(const QString &name);
    const Section *section(const QString &name) const;
    QList<Section> m_sections;
};
