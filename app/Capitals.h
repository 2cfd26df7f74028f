#pragma once

#include <QString>

// Chinese capital numerals for money amounts, as printed on settlement lists,
// confirmations and fee bills.

// Yuan amount with 元, 角, 分 and the closing 整 ("壹仟贰佰叁拾肆元零伍角陆分整").
// Negative amounts get the prefix 欠. Amounts of 1,000,000,000 yuan or more
// (and NaN/infinity) do not fit the nine-digit layout: the result is empty.
QString MoneyToCapitals(double amount);

// Capitals of an amount given as text, without a currency word (callers append
// it): "1234.56" gives "壹仟贰佰叁拾肆伍角陆分", "-5" gives "欠伍", zero the empty
// text. The text is read as a C-locale number (surrounding blanks allowed).
// When it is not a number, or the amount reaches 1,000,000,000,000, *ok is set
// to false and the result is empty; otherwise *ok is true.
QString AmountToCapitals(const QString &amount, bool *ok = nullptr);

// Capitals of an amount given in 万元, read in yuan where the amount has a
// fraction or reaches 10000 ("120.5" gives "壹佰贰拾万伍仟", 12345 gives
// "壹亿贰仟叁佰肆拾伍万"); a whole amount below 10000 gives the plain number of
// 万 ("壹佰贰拾"). The amount is taken to four decimals, as it is stored.
QString WanAmountToCapitals(double amount);

// WanAmountToCapitals followed by the currency word that makes it read right:
// "万元" after a whole amount below 10000 (壹佰贰拾万元), "元" otherwise
// (壹佰贰拾万伍仟元, 壹亿元, 0.5 gives 伍仟元).
QString WanAmountToCapitalsWithUnit(double amount);
