#pragma once

#include <QString>

// Pinyin initials for search codes. Both read the text as the GBK code page
// does: ASCII stays as it is, a character without a GBK code counts as "?".

// Every GB2312 level-1 character becomes the upper-case initial of its
// reading ("张三abc" gives "ZSabc"); any other two-byte character (level 2,
// full-width punctuation) becomes a space.
QString PinyinInitials(const QString &text);

// Same mapping, but two-byte codes below the level-1 block give "A" and codes
// from the Z range on (level 2 included) give "Z"; the whole result is then
// upper case ("张三abc" gives "ZSABC").
QString PinyinInitialsUpper(const QString &text);
