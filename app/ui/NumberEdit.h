#pragma once

#include <QLineEdit>

// A masked number field: at most `intDigits` digits before the point and
// `decimals` after it, nothing else. The text reads back through
// NormalizeNumberText, so an empty or half-typed field is a number too.
class NumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    NumberEdit(int intDigits, int decimals, QWidget *parent = nullptr);

    // The pattern the field accepts; also used by grid cell editors.
    static QString pattern(int intDigits, int decimals, bool allowNegative = false);

    double value() const;
    // Shows the value with a "0", "0.00", ... pattern.
    void setValue(double value, const QString &format);

    int intDigits() const { return m_intDigits; }
    int decimals() const { return m_decimals; }

private:
    int m_intDigits;
    int m_decimals;
};
