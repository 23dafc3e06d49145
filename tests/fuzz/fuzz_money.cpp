// The amount format language and the decimal reading of doubles that amounts are shown and
// rounded with: any format, value and regional convention gives text without crashing;
// amount formats show the value they were given, rounded to their decimals; a Currency
// holds the value to a ten-thousandth and states it exactly in its text.
#include "FuzzCheck.h"
#include "base/Currency.h"
#include "base/Failure.h"
#include "base/FormatFloat.h"

#include <QRegularExpression>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void checkDecimalDigits(double value)
{
    if (!std::isfinite(value))
        return;
    const DecimalDigits d = decimalDigits(value);
    FUZZ_CHECK(d.negative == std::signbit(value) || value == 0);
    FUZZ_CHECK(d.digits.size() <= 15);
    if (value == 0) {
        FUZZ_CHECK(d.digits.isEmpty());
        return;
    }
    FUZZ_CHECK(!d.digits.isEmpty());
    FUZZ_CHECK(d.digits.front() != '0' && d.digits.back() != '0');
    for (const char c : d.digits)
        FUZZ_CHECK(c >= '0' && c <= '9');
    const std::string text = std::string(d.negative ? "-0." : "0.") + d.digits.constData() + "e" +
                             std::to_string(d.pointPos);
    // Read back wider than a double: the 15 digits of the largest doubles round up beyond
    // the largest double.
    const long double back = std::strtold(text.c_str(), nullptr);
    FUZZ_CHECK(std::fabs(back - value) <= std::max(std::fabs(value) * 1e-14L, 1e-320L));
}

void checkCurrency(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 9.3e14) {
        bool refused = false;
        try {
            Currency::fromDouble(value);
        } catch (const Failure &) {
            refused = true;
        }
        FUZZ_CHECK(refused);
        return;
    }
    if (std::fabs(value) >= 9.2e14)
        return; // near the limit either answer is right
    const Currency c = Currency::fromDouble(value);
    // Rounded from the value's 15 significant digits: above 10^11 the last of them lies
    // before the fourth decimal.
    const double fifteenth =
        value == 0 ? 0 : std::pow(10.0, std::floor(std::log10(std::fabs(value))) - 14);
    FUZZ_CHECK(std::fabs(c.toDouble() - value) <=
               0.00005 + fifteenth / 2 + std::fabs(value) * 4e-15);

    // The text is the count of ten-thousandths, with its point put in.
    const QString text = c.toString();
    static const QRegularExpression shape(QStringLiteral("^-?([0-9]+)\\.([0-9]{4})$"));
    const QRegularExpressionMatch m = shape.match(text);
    FUZZ_CHECK(m.hasMatch());
    const qint64 magnitude = m.captured(1).toLongLong() * Currency::Scale + m.captured(2).toInt();
    FUZZ_CHECK((c.raw() < 0 ? -magnitude : magnitude) == c.raw());
    FUZZ_CHECK(text.startsWith(u'-') == (c.raw() < 0));
    // Small enough for 15 digits, the text reads back as the same amount.
    if (std::llabs(c.raw()) < 100000000000000LL)
        FUZZ_CHECK(Currency::fromDouble(text.toDouble()) == c);

    const Currency penny = c.roundedToPenny();
    FUZZ_CHECK(penny.raw() % 100 == 0);
    FUZZ_CHECK(std::llabs(penny.raw() - c.raw()) <= 50);
}

// An amount format shows sign, symbol, grouped digits and exactly its decimals.
void checkAmountFormat(const QString &symbol, int decimals, double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e15)
        return;
    FormatLocale locale;
    locale.currencySymbol = symbol;
    const QString text = formatFloat(amountFormat(symbol, decimals), value, locale);
    const QString pattern =
        decimals > 0 ? QStringLiteral("^[0-9]{1,3}(,[0-9]{3})*\\.[0-9]{%1}$").arg(decimals)
                     : QStringLiteral("^[0-9]{1,3}(,[0-9]{3})*$");
    const QRegularExpression number(pattern);
    const auto numberAfter = [&](const QString &prefix) {
        return text.startsWith(prefix) && number.match(text.mid(prefix.size())).hasMatch();
    };
    const bool negativeForm = numberAfter(u'-' + symbol);
    const bool positiveForm = numberAfter(symbol);
    FUZZ_CHECK(negativeForm || positiveForm);
    const bool minus = value < 0 ? negativeForm : !positiveForm;
    const QString digits = text.mid(symbol.size() + (minus ? 1 : 0)).remove(u',');
    const double shown = digits.toDouble() * (minus ? -1 : 1);
    const double step = std::pow(10.0, -decimals);
    FUZZ_CHECK(std::fabs(shown - value) <= step / 2 + std::fabs(value) * 1e-14);
    // Never "-£0.00": a minus only for an amount that does not round to zero.
    if (minus)
        FUZZ_CHECK(shown != 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 13)
        return 0;
    const int decimals = data[0] % 6;
    double value;
    std::memcpy(&value, data + 1, sizeof value);
    char16_t point, group;
    std::memcpy(&point, data + 9, sizeof point);
    std::memcpy(&group, data + 11, sizeof group);
    const QString format =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 13), qsizetype(size - 13));

    checkDecimalDigits(value);
    checkCurrency(value);
    checkAmountFormat(format.left(3), decimals, value);

    // Any format under any conventions: text, and the same text each time.
    FormatLocale locale;
    locale.decimalPoint = QChar(point);
    locale.groupSeparator = QChar(group);
    const QString shown = formatFloat(format, value, locale);
    FUZZ_CHECK(shown == formatFloat(format, value, locale));
    if (std::isnan(value))
        FUZZ_CHECK(shown == u"NAN");
    return 0;
}
