/*
 * Turns a double into text under a display format. parseFormat cuts the format into at most three
 * sections of digit, point and literal tokens. formatFloat picks a section by sign, reduces the
 * value to its 15-digit decimal with decimalDigits, rounds that to the section's decimals and
 * hands the result to render, which lays it out with the locale's point and separator. Blank
 * formats, values of 10^18 or more, NaN and the infinities bypass the sections.
 * FormatLocale::system reads the conventions from the C library and caches them per locale name,
 * and amountFormat writes the format text used for money.
 */
#include "FormatFloat.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <vector>

namespace {

// localeconv() hands out text in the character set of the category it came from, which need
// not be UTF-8 (en_GB.ISO-8859-1 gives the pound sign as the single byte 0xA3) nor match
// LC_CTYPE.
QString decodeLocaleText(const char *text, const char *localeName)
{
    if (text == nullptr || *text == '\0')
        return {};
    QByteArray codeset;
    // Takes the codeset of the category's own locale by name; when that locale cannot be opened,
    // the codeset of the current LC_CTYPE is used instead.
    if (locale_t loc = newlocale(LC_CTYPE_MASK, localeName, locale_t(nullptr))) {
        codeset = nl_langinfo_l(CODESET, loc);
        freelocale(loc);
    } else {
        codeset = nl_langinfo(CODESET);
    }
    if (codeset == "UTF-8")
        return QString::fromUtf8(text);

    const iconv_t cd = iconv_open("UTF-8", codeset.constData());
    if (cd == iconv_t(-1))
        return QString::fromLocal8Bit(text);
    QByteArray in(text);
    // Each character takes at least one input byte and at most four UTF-8 bytes, so this buffer
    // cannot run short.
    QByteArray out(in.size() * 4 + 4, '\0');
    char *inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    const size_t converted = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // On a conversion error the raw bytes are read in the local 8-bit encoding rather than
    // dropped.
    if (converted == size_t(-1))
        return QString::fromLocal8Bit(text);
    // Only the bytes iconv wrote count: the buffer size less what was left over.
    return QString::fromUtf8(out.constData(), out.size() - qsizetype(outLeft));
}

QChar firstChar(const QString &text, QChar fallback)
{
    return text.isEmpty() ? fallback : text.front();
}

// Section of a display format, reduced to what is printed in order: digit places, the
// decimal point and literal text. Commas only switch grouping on and print nothing.
struct Section {
    enum class Kind { Digit, Point, Literal };
    struct Token {
        Kind kind;
        QString text;
    };
    std::vector<Token> tokens;
    bool blank = true;  // nothing at all between its semicolons
    int intPlaces = 0;  // digit places before the point
    int fracPlaces = 0; // digit places after it
    int minInt = 0;     // integer digits always shown, from the first '0' to the point
    int minFrac = 0;    // decimals always shown, up to the last '0'
    bool grouping = false;
};

void appendLiteral(Section &section, const QString &text)
{
    if (text.isEmpty())
        return;
    if (!section.tokens.empty() && section.tokens.back().kind == Section::Kind::Literal)
        section.tokens.back().text += text;
    else
        section.tokens.push_back({Section::Kind::Literal, text});
}

std::vector<Section> parseFormat(const QString &format)
{
    std::vector<Section> sections(1);
    bool afterPoint = false;
    int firstMandatoryInt = -1;
    // minInt counts the places from the first '0' to the point: for "#,#00.0#" intPlaces is 4 and
    // the first '0' sits at place 2, so minInt is 2.
    const auto finish = [&] {
        Section &s = sections.back();
        s.minInt = firstMandatoryInt < 0 ? 0 : s.intPlaces - firstMandatoryInt;
    };
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u';') {
            finish();
            // A fourth section and everything after it are ignored.
            if (sections.size() == 3)
                return sections;
            sections.emplace_back();
            afterPoint = false;
            firstMandatoryInt = -1;
            continue;
        }
        Section &s = sections.back();
        s.blank = false;
        if (c == u'\'' || c == u'"') {
            qsizetype close = format.indexOf(c, i + 1);
            // An unclosed quote runs to the end of the format.
            if (close < 0)
                close = format.size();
            appendLiteral(s, format.mid(i + 1, close - i - 1));
            // i lands on the closing quote, which the loop's ++i then steps past.
            i = close;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                ++s.fracPlaces;
                // "0.0#" gives fracPlaces 2 and minFrac 1: a '#' after the last '0' does not raise
                // minFrac.
                if (c == u'0')
                    s.minFrac = s.fracPlaces;
            } else {
                if (c == u'0' && firstMandatoryInt < 0)
                    firstMandatoryInt = s.intPlaces;
                ++s.intPlaces;
            }
            s.tokens.push_back({Section::Kind::Digit, {}});
        } else if (c == u'.') {
            // A second point prints nothing; digits after it still count as decimals.
            if (!afterPoint) {
                afterPoint = true;
                s.tokens.push_back({Section::Kind::Point, {}});
            }
        } else if (c == u',') {
            // A comma after the point has no effect.
            if (!afterPoint)
                s.grouping = true;
        } else {
            appendLiteral(s, QString(c));
        }
    }
    finish();
    return sections;
}

struct Rounded {
    QByteArray intDigits;  // no leading zeros; empty below 1
    QByteArray fracDigits; // exactly the requested decimals
    bool zero = true;
};

// The digits hold the magnitude, so rounding up whenever the first dropped digit is 5 or more is
// half away from zero for either sign. Example: 2.675 is digits "2675" with pointPos 1; two
// decimals keep 3 digits, and the dropped '5' turns "267" into "268", giving 2.68.
Rounded roundHalfAwayFromZero(const DecimalDigits &value, int decimals)
{
    QByteArray digits = value.digits;
    int pointPos = value.pointPos;
    const int keep = pointPos + decimals;
    // The first kept place lies left of every digit, as with 0.06 and no decimals (pointPos -1,
    // keep -1), so the value rounds to zero.
    if (keep < 0) {
        digits.clear();
    } else if (keep < digits.size()) {
        const bool up = digits.at(keep) >= '5';
        digits.truncate(keep);
        if (up) {
            qsizetype i = keep - 1;
            while (i >= 0 && digits.at(i) == '9')
                digits[i--] = '0';
            // A carry through all nines adds a digit: 9.995 to two decimals turns "999" into
            // "000", then into "1000" with pointPos 2, giving 10.00.
            if (i < 0) {
                digits.prepend('1');
                ++pointPos;
            } else {
                ++digits[i];
            }
        }
    }

    Rounded result;
    result.zero = digits.isEmpty();
    // Integer digits are padded with zeros up to the point: digits "15" at pointPos 4 read 1500.
    if (pointPos > 0) {
        result.intDigits = digits.left(pointPos);
        result.intDigits.append(QByteArray(pointPos - result.intDigits.size(), '0'));
    }
    result.fracDigits.reserve(decimals);
    for (int j = 0; j < decimals; ++j) {
        const int at = pointPos + j;
        // Places before the first digit or after the last one are zeros: 0.05 (digits "5",
        // pointPos -1) to two decimals gives "05".
        result.fracDigits.append(at >= 0 && at < digits.size() ? digits.at(at) : '0');
    }
    // Below 1 the integer part stays empty; minInt in render supplies any zero the format shows.
    if (result.zero)
        result.intDigits.clear();
    return result;
}

QString render(const Section &section, const Rounded &number, const FormatLocale &locale)
{
    QByteArray intDigits = number.intDigits;
    if (intDigits.size() < section.minInt)
        intDigits.prepend(QByteArray(section.minInt - intDigits.size(), '0'));
    const int intCount = int(intDigits.size());
    // Trailing zero decimals are dropped down to minFrac: 1.50 under "0.0#" shows "1.5".
    int shownFrac = section.fracPlaces;
    while (shownFrac > section.minFrac && number.fracDigits.at(shownFrac - 1) == '0')
        --shownFrac;

    QString out;
    // Digit positions count powers of ten, so a separator follows every third position
    // wherever the format's own commas stood.
    const auto emitIntDigit = [&](int position) {
        // Example: "#,##0" with 1234567 has four places and seven digits. The first place
        // (position 3) emits positions 6, 5 and 4 before its own, and separators after positions 6
        // and 3 give "1,234,567".
        out += QLatin1Char(intDigits.at(intCount - 1 - position));
        if (section.grouping && position > 0 && position % 3 == 0 &&
            !locale.groupSeparator.isNull())
            out += locale.groupSeparator;
    };

    bool afterPoint = false;
    int intPlace = 0;
    int fracPlace = 0;
    for (const Section::Token &token : section.tokens) {
        switch (token.kind) {
        case Section::Kind::Literal:
            out += token.text;
            break;
        case Section::Kind::Point:
            afterPoint = true;
            // A format with no integer places, such as ".00", still shows the integer digits,
            // placed just before the point.
            if (section.intPlaces == 0) {
                for (int p = intCount - 1; p >= 0; --p)
                    emitIntDigit(p);
            }
            // No point is printed when no decimals are shown, as with "0." or with "0.#" on a
            // whole number.
            if (shownFrac > 0)
                out += locale.decimalPoint;
            break;
        case Section::Kind::Digit:
            if (afterPoint) {
                if (fracPlace < shownFrac)
                    out += QLatin1Char(number.fracDigits.at(fracPlace));
                ++fracPlace;
            } else {
                const int position = section.intPlaces - 1 - intPlace;
                if (intPlace == 0) {
                    // Digits beyond the format's places all go where the first place stands.
                    for (int p = intCount - 1; p > position; --p)
                        emitIntDigit(p);
                }
                // Places to the left of the value's digits print nothing, so "###0" with 5 prints
                // one digit.
                if (position < intCount)
                    emitIntDigit(position);
                ++intPlace;
            }
            break;
        }
    }
    return out;
}

// Up to 15 significant digits with no grouping; the exponent has no plus sign and no padding.
// Examples: 1.5e20 is digits "15" with pointPos 21 and gives "1.5E20"; 0.00012 gives "0.00012";
// 1500 gives "1500".
QString generalFormat(double value, const FormatLocale &locale)
{
    if (value == 0)
        return QStringLiteral("0");
    const DecimalDigits d = decimalDigits(value);
    const QString digits = QString::fromLatin1(d.digits);
    QString out = d.negative ? QStringLiteral("-") : QString();
    // A pointPos above 15 means 10^15 or more, and one below -4 means under 0.00001.
    if (d.pointPos > 15 || d.pointPos < -4) {
        out += digits.front();
        if (digits.size() > 1)
            out += locale.decimalPoint + digits.mid(1);
        out += u'E' + QString::number(d.pointPos - 1);
    } else if (d.pointPos <= 0) {
        out += u'0' + QString(locale.decimalPoint) + QString(-d.pointPos, u'0') + digits;
    } else {
        out += digits.left(d.pointPos) +
               QString(d.pointPos - std::min<qsizetype>(d.pointPos, digits.size()), u'0');
        if (digits.size() > d.pointPos)
            out += locale.decimalPoint + digits.mid(d.pointPos);
    }
    return out;
}

bool hasFormatMeaning(QChar c)
{
    return QStringView(u"0#.,;'\"").contains(c);
}

// Cuts the text into runs, each ending just before the next character equal to its quote. A run
// goes in double quotes unless it starts with a double quote, in which case it goes in single
// quotes. Example: a"b becomes "a" followed by '"b', which parseFormat reads back as the literal
// a"b.
QString quotedLiteral(const QString &text)
{
    if (std::none_of(text.begin(), text.end(), hasFormatMeaning))
        return text;
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar quote = text.at(i) == u'"' ? u'\'' : u'"';
        qsizetype end = i;
        while (end < text.size() && text.at(end) != quote)
            ++end;
        out += quote + text.mid(i, end - i) + quote;
        i = end;
    }
    return out;
}

} // namespace

DecimalDigits decimalDigits(double value)
{
    DecimalDigits result;
    if (value == 0)
        return result;
    char buffer[32];
    const auto converted =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const char *p = buffer;
    if (*p == '-') {
        result.negative = true;
        ++p;
    }
    for (; p != converted.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            result.digits.append(*p);
    }
    // Trailing zeros are stripped, so 0.1 + 0.2, written "3.00000000000000e-01", becomes digits
    // "3" with pointPos 0.
    while (result.digits.endsWith('0'))
        result.digits.chop(1);
    ++p; // past 'e'
    if (p != converted.ptr && *p == '+')
        ++p;
    int exponent = 0;
    std::from_chars(p, converted.ptr, exponent);
    // The scientific exponent counts from after the first digit, pointPos from before it.
    result.pointPos = exponent + 1;
    return result;
}

FormatLocale FormatLocale::system()
{
    // Called with "", this loads LC_MONETARY from the environment; the call with nullptr then
    // reads back the resulting name, which keys the cache.
    std::setlocale(LC_MONETARY, "");
    const QByteArray monetaryName = std::setlocale(LC_MONETARY, nullptr);
    const QByteArray numericName = std::setlocale(LC_NUMERIC, nullptr);

    // Grids and reports ask for this per value shown; decoding (iconv) is the costly part.
    static QByteArray cachedMonetary;
    static QByteArray cachedNumeric;
    static FormatLocale cached;
    // An empty cached name means nothing has been cached yet.
    if (!cachedMonetary.isEmpty() && monetaryName == cachedMonetary && numericName == cachedNumeric)
        return cached;

    const lconv *conv = std::localeconv();
    FormatLocale result;
    result.currencySymbol = decodeLocaleText(conv->currency_symbol, monetaryName.constData());
    // frac_digits is CHAR_MAX when the locale leaves it unset; two decimals are used then.
    result.currencyDecimals = conv->frac_digits == CHAR_MAX ? 2 : int(conv->frac_digits);
    // The monetary point wins, then the numeric one, then '.'; only the first character of each is
    // kept.
    result.decimalPoint =
        firstChar(decodeLocaleText(conv->mon_decimal_point, monetaryName.constData()),
                  firstChar(decodeLocaleText(conv->decimal_point, numericName.constData()), u'.'));
    result.groupSeparator =
        firstChar(decodeLocaleText(conv->mon_thousands_sep, monetaryName.constData()),
                  firstChar(decodeLocaleText(conv->thousands_sep, numericName.constData()), u','));

    cachedMonetary = monetaryName;
    cachedNumeric = numericName;
    cached = result;
    return result;
}

QString formatFloat(const QString &format, double value, const FormatLocale &locale)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    const std::vector<Section> sections = parseFormat(format);
    // A blank positive section means general formatting, whatever the other sections hold.
    if (sections.front().blank || std::fabs(value) >= 1e18)
        return generalFormat(value, locale);

    const auto usable = [&](size_t index) {
        return index < sections.size() && !sections[index].blank;
    };
    // Section 0 is positive, 1 negative, 2 zero; a missing or blank one falls back to the positive
    // section. "0.00;(0.00)" shows -3.456 as "(3.46)", while "0.00" alone shows "-3.46".
    size_t index = value < 0 ? 1 : value == 0 ? 2 : 0;
    if (!usable(index))
        index = 0;
    const DecimalDigits digits = decimalDigits(value);
    Rounded number = roundHalfAwayFromZero(digits, sections[index].fracPlaces);
    // Rounding an empty DecimalDigits yields an exact zero with the chosen section's decimals.
    if (number.zero && value != 0) {
        index = usable(2) ? 2 : 0;
        number = roundHalfAwayFromZero(DecimalDigits(), sections[index].fracPlaces);
    }
    const bool leadingMinus = value < 0 && !number.zero && index == 0;
    const QString text = render(sections[index], number, locale);
    return leadingMinus ? u'-' + text : text;
}

// Negative decimals count as none. With "kr." and 2 decimals the result is "kr.",0.00;-"kr.",0.00,
// the symbol in double quotes.
QString amountFormat(const QString &symbol, int decimals)
{
    const QString amount =
        quotedLiteral(symbol) + QStringLiteral(",0.") + QString(std::max(decimals, 0), u'0');
    return amount + QStringLiteral(";-") + amount;
}
