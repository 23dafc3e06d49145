#pragma once

#include <QString>
#include <QtGlobal>
#include <compare>

// A fixed-point amount with exactly four decimals, held as a count of ten-thousandths, so
// that line amounts (quantity times unit price) are exact and reproducible: every rounding
// to the fourth decimal goes to the nearest value, ties to the even one. Results that do
// not fit raise Failure rather than wrap.
struct Currency {
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(qint64 raw)
    {
        Currency c;
        c.FRaw = raw;
        return c;
    }
    // Rounds the decimal the double stands for (its 15 significant digits, see
    // decimalDigits in base/FormatFloat.h), not its binary value: 0.00005 is a tie and becomes 0,
    // although the nearest double lies a hair above it. Fails on NaN, infinity and values
    // beyond about ±922 337 203 685 477.
    static Currency fromDouble(double value);

    constexpr qint64 raw() const { return FRaw; }
    double toDouble() const { return double(FRaw) / double(Scale); }
    // Always four decimals ("12.5000", "-0.0001"): the text states the stored value exactly,
    // whatever the display format in use.
    QString toString() const;

    // To whole pennies (two decimals), halves away from zero as VAT is rounded:
    // 16.665 becomes 16.67 and -0.005 becomes -0.01.
    Currency roundedToPenny() const;

    Currency operator+(Currency other) const;
    Currency operator-(Currency other) const;
    Currency operator-() const;
    Currency operator*(Currency other) const;
    Currency &operator+=(Currency other) { return *this = *this + other; }
    Currency &operator-=(Currency other) { return *this = *this - other; }
    Currency &operator*=(Currency other) { return *this = *this * other; }

    friend constexpr bool operator==(Currency, Currency) = default;
    friend constexpr auto operator<=>(Currency, Currency) = default;

private:
    qint64 FRaw = 0;
};
