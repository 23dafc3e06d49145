#pragma once

#include <QString>
#include <QStringView>

// Order numbers are the order prefix of the setup table followed by a counter in
// decimal (PO10001). Users read them as numbers, so lists show PO10001 before
// PO100009, which as plain text comes first once the counter grows a digit.
namespace OrderNumber {

// Below zero, zero or above zero as a comes before, with or after b: by the prefix
// (the text before the trailing digits), then by the value of the trailing digits,
// then as plain text, so that numbers differing only in leading zeros keep one order.
int compare(QStringView a, QStringView b);
inline bool less(QStringView a, QStringView b)
{
    return compare(a, b) < 0;
}

// The terms of an "order by" that reads the column in number order as long as the
// numbers share one prefix (the counter has no leading zeros, so a longer counter is
// a larger one, and counters of one length compare as text). The database sorts on
// them as cheaply as on the text itself; a list that may hold numbers made under an
// earlier prefix checks the result with less().
QString sqlOrder(const QString &column);

} // namespace OrderNumber
