#pragma once

#include <QString>

// A LIKE pattern that finds text anywhere in a column, literally: "%", "_"
// and "\" typed by the operator match themselves. Use it with
// likeCondition(), which adds the ESCAPE clause and ignores letter case on
// both engines.
QString likeContains(const QString &text);

// "lower(column) LIKE lower(?) ESCAPE '\'" for one bound likeContains() value.
QString likeCondition(const QString &column);
