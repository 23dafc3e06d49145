/*
 * Fixed-point currency amounts held as a signed 64-bit count of 1/Scale units, four decimals.
 * Conversion from a double works on its decimal digits and rounds half to even. Sums, differences
 * and products are checked for overflow and throw Failure naming the operation.
 */
#include "Currency.h"

#include "Failure.h"
#include "FormatFloat.h"

#include <cmath>
#include <limits>

namespace {

[[noreturn]] void tooLarge(const QString &what)
{
    throw Failure(QStringLiteral("The amount %1 is too large for a currency value.").arg(what));
}

[[noreturn]] void resultTooLarge(Currency a, const char *op, Currency b)
{
    tooLarge(QStringLiteral("%1 %2 %3").arg(a.toString(), QLatin1String(op), b.toString()));
}

} // namespace

Currency Currency::fromDouble(double value)
{
    if (!std::isfinite(value))
        throw Failure(QStringLiteral("The amount %1 is not a number.").arg(value));

    const DecimalDigits d = decimalDigits(value);
    // With digits "1234567" and pointPos 2 (12.34567), kept is 6, giving raw 123456 before
    // rounding on the digit '7'.
    const qsizetype kept = d.pointPos + 4; // leading digits that form the count of 1/10000
    qint64 raw = 0;
    for (qsizetype i = 0; i < kept; ++i) {
        const int digit = i < d.digits.size() ? d.digits.at(i) - '0' : 0;
        if (__builtin_mul_overflow(raw, 10, &raw) || __builtin_add_overflow(raw, digit, &raw))
            tooLarge(QString::number(value, 'g', 15));
    }
    // kept is negative when the first digit lies more than one place below the fourth decimal; raw
    // then stays 0 and no rounding is done.
    if (kept >= 0 && kept < d.digits.size()) {
        // The digits carry no trailing zeros, so a 5 followed by anything is above the tie.
        const char first = d.digits.at(kept);
        const bool pastTie = kept + 1 < d.digits.size();
        // Half to even on an exact tie: raw 12 followed by just '5' stays 12, while raw 13 becomes
        // 14.
        if (first > '5' || (first == '5' && (pastTie || raw % 2 != 0)))
            ++raw; // cannot overflow: with digits dropped, raw has fewer than 15 digits
    }
    return fromRaw(d.negative ? -raw : raw);
}

QString Currency::toString() const
{
    // Subtracting from zero in unsigned arithmetic also handles the most negative raw value, whose
    // signed negation would overflow.
    const quint64 magnitude = FRaw < 0 ? 0 - quint64(FRaw) : quint64(FRaw);
    return (FRaw < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / Scale) +
           u'.' + QString::number(magnitude % Scale).rightJustified(4, u'0');
}

Currency Currency::roundedToPenny() const
{
    constexpr qint64 Penny = Scale / 100;
    qint64 pennies = FRaw / Penny; // truncated toward zero
    const qint64 rest = FRaw % Penny;
    // Half away from zero: raw 12350 gives 123 pennies with rest 50, so 12400; raw -12350 gives
    // -12400.
    if (rest >= Penny / 2)
        ++pennies;
    else if (rest <= -Penny / 2)
        --pennies;
    qint64 raw;
    if (__builtin_mul_overflow(pennies, Penny, &raw))
        tooLarge(toString());
    return fromRaw(raw);
}

Currency Currency::operator+(Currency other) const
{
    qint64 sum;
    if (__builtin_add_overflow(FRaw, other.FRaw, &sum))
        resultTooLarge(*this, "+", other);
    return fromRaw(sum);
}

Currency Currency::operator-(Currency other) const
{
    qint64 difference;
    if (__builtin_sub_overflow(FRaw, other.FRaw, &difference))
        resultTooLarge(*this, "-", other);
    return fromRaw(difference);
}

Currency Currency::operator-() const
{
    // Going through operator- makes negating the most negative raw value throw rather than
    // overflow.
    return Currency() - *this;
}

Currency Currency::operator*(Currency other) const
{
    // Both factors carry four decimals, so the exact product carries eight; 128 bits hold it
    // whole before it is rounded back to four.
    const __int128 product = __int128(FRaw) * other.FRaw;
    __int128 quotient = product / Scale;
    const __int128 remainder = product % Scale;
    const __int128 twiceRemainder = 2 * (remainder < 0 ? -remainder : remainder);
    // Half to even: a remainder of exactly half a unit rounds away from zero only when the
    // quotient is odd.
    if (twiceRemainder > Scale || (twiceRemainder == Scale && quotient % 2 != 0))
        quotient += product < 0 ? -1 : 1;
    if (quotient > std::numeric_limits<qint64>::max() ||
        quotient < std::numeric_limits<qint64>::min())
        resultTooLarge(*this, "*", other);
    return fromRaw(qint64(quotient));
}
