/*
 * Splits an order number into the text before its trailing digits and those digits without leading
 * zeros, and orders numbers by these parts; sqlOrder gives the matching database sort terms.
 */
#include "OrderNumber.h"

namespace {

struct Parts {
    QStringView prefix;
    QStringView counter; // the trailing digits, without leading zeros
};

Parts split(QStringView number)
{
    // Example: "PO0012" gives prefix "PO" and counter "12"; "PO000" has an empty counter, which
    // sorts below any counter with digits.
    qsizetype start = number.size();
    while (start > 0 && number[start - 1] >= u'0' && number[start - 1] <= u'9')
        --start;
    qsizetype first = start;
    while (first < number.size() && number[first] == u'0')
        ++first;
    return {number.first(start), number.sliced(first)};
}

} // namespace

namespace OrderNumber {

int compare(QStringView a, QStringView b)
{
    const Parts pa = split(a);
    const Parts pb = split(b);
    if (const int byPrefix = pa.prefix.compare(pb.prefix))
        return byPrefix;
    // With no leading zeros, a longer counter is the larger number: "99" comes before "100".
    if (pa.counter.size() != pb.counter.size())
        return pa.counter.size() < pb.counter.size() ? -1 : 1;
    if (const int byCounter = pa.counter.compare(pb.counter))
        return byCounter;
    // Only numbers with the same prefix and counter value get here, such as "PO012" and "PO12";
    // their plain text decides.
    return a.compare(b);
}

QString sqlOrder(const QString &column)
{
    // Example: the column "number" gives "char_length(number), number".
    return QStringLiteral("char_length(%1), %1").arg(column);
}

} // namespace OrderNumber
