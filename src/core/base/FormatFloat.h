#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// The regional conventions amounts are shown with.
struct FormatLocale {
    QChar decimalPoint = u'.';
    QChar groupSeparator = u',';
    QString currencySymbol;
    int currencyDecimals = 2;

    // The user's monetary conventions (LC_MONETARY, falling back to LC_NUMERIC for the
    // separators), read afresh from the environment at each call. Sets the process's
    // LC_MONETARY category from the environment as a side effect.
    static FormatLocale system();
};

// A display format of up to three sections separated by ";" (positive; negative; zero):
// "0" a digit always shown, "#" a digit shown when significant, "." the decimal point
// (the first one; a point with no digits after it shows none), "," anywhere before the
// point turns on thousands grouping, text in '...' or "..." and any other character are
// copied as they stand. Values are rounded half away from zero to the decimals the
// section shows. A negative value shown through its own section appears as its absolute
// value there, the section carrying its sign; through the positive section it gets a
// leading "-". A value that rounds to zero is shown as zero, by the zero section when
// there is one and otherwise by the positive section, so an amount never reads "-£0.00".
// An empty format, or an empty positive section, gives general formatting: up to 15
// significant digits, fixed notation from 0.00001 to below 10^15, otherwise "1.5E20".
// Values of 10^18 or more are shown in general formatting whatever the format; NaN and the
// infinities read "NAN", "INF" and "-INF". There is no scientific notation in formats: an
// "E" is copied like any other character.
QString formatFloat(const QString &format, double value,
                    const FormatLocale &locale = FormatLocale::system());

// The two-section amount format: the currency symbol, grouping, one integer digit and
// exactly `decimals` decimals, e.g. "£,0.00;-£,0.00". With no decimals it reads "£,0.;-£,0."
// and shows no decimal point. A symbol holding a character the format language gives a
// meaning to (such as the point of "kr.") is quoted so it stays literal.
QString amountFormat(const QString &symbol, int decimals);

// The decimal a double stands for: its 15 significant digits, the precision at which every
// double reproduces the decimal it was made from. Rounding that decimal, rather than the
// binary value, is what makes 2.675 a tie and 1.005 (held as 1.00499999999999989...) show
// as 1.01, and it absorbs the binary noise of sums such as 0.1 + 0.2.
struct DecimalDigits {
    bool negative = false;
    QByteArray digits; // significant digits without leading or trailing zeros; empty for 0
    int pointPos = 0;  // value = 0.<digits> * 10^pointPos
};
// For finite values only.
DecimalDigits decimalDigits(double value);
