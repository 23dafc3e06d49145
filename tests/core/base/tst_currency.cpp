/*
 * Checks a fixed-point money type that holds a signed 64-bit count of ten-thousandths, so 12.0 is
 * raw 120000. Data-driven slots feed rows to Currency::fromDouble, the arithmetic operators and
 * toString, then compare the raw value or the text. Conversions and products round a half to the
 * nearest even unit. Leaving the qint64 range, NaN or an infinity must throw Failure. Rows build
 * values straight from raw units through c(), so edge cases such as Max and Min need no double
 * conversion.
 */
#include "base/Currency.h"
#include "base/Failure.h"

#include <QTest>
#include <limits>

namespace QTest {
// QCOMPARE prints mismatched Currency values through this specialization; the text is copied with
// qstrdup because the QByteArray from toUtf8() is a temporary that is gone once the statement
// ends.
template <> char *toString(const Currency &value)
{
    return qstrdup(value.toString().toUtf8().constData());
}
} // namespace QTest

namespace {
// Builds a Currency from raw ten-thousandths, so c(1) is 0.0001 and c(Max) is the largest amount
// the type can hold.
Currency c(qint64 raw)
{
    return Currency::fromRaw(raw);
}
constexpr qint64 Max = std::numeric_limits<qint64>::max();
constexpr qint64 Min = std::numeric_limits<qint64>::min();
} // namespace

class TestCurrency : public QObject {
    Q_OBJECT

private slots:
    void fromDouble_data();
    void fromDouble();
    void fromDoubleRejects_data();
    void fromDoubleRejects();
    void multiply_data();
    void multiply();
    void overflow_data();
    void overflow();
    void addAndSubtract();
    void toString_data();
    void toString();
    void toDoubleRoundTrip_data();
    void toDoubleRoundTrip();
};

void TestCurrency::fromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("raw");

    QTest::newRow("whole") << 12.0 << qint64(120000);
    QTest::newRow("four decimals") << 1.2345 << qint64(12345);
    QTest::newRow("zero") << 0.0 << qint64(0);
    QTest::newRow("negative zero") << -0.0 << qint64(0);
    // 0.00005 is held a hair above the tie; its decimal is the tie.
    QTest::newRow("tie to even zero") << 0.00005 << qint64(0);
    // 0.00015 is 1.5 units, a tie that goes up to the even 2, while 0.00025 is 2.5 units and goes
    // down to 2.
    QTest::newRow("tie up to even") << 0.00015 << qint64(2);
    QTest::newRow("tie down to even") << 0.00025 << qint64(2);
    QTest::newRow("tie on larger amount") << 1234.56785 << qint64(12345678);
    // Rounding is symmetric around zero: -0.5 units goes to 0 and -1.5 units goes to -2, so this
    // is half to even, not half up.
    QTest::newRow("negative tie to zero") << -0.00005 << qint64(0);
    QTest::newRow("negative tie away") << -0.00015 << qint64(-2);
    QTest::newRow("just above tie") << 0.000051 << qint64(1);
    QTest::newRow("just below tie") << 0.0000499 << qint64(0);
    QTest::newRow("far below smallest unit") << 1e-300 << qint64(0);
    // 0.1 + 0.2 is held as 0.30000000000000004 and must still come out as exactly 3000 units.
    QTest::newRow("sum noise") << 0.1 + 0.2 << qint64(3000);
    // 0.7 + 0.00015 is held as 0.70014999999999994...; the sum meant is the tie 0.70015.
    QTest::newRow("sum noise at a tie") << 0.7 + 0.00015 << qint64(7002);
    // 922337203685477 × 10000 is still below Max (…775807); one more whole unit, as in
    // fromDoubleRejects, is not.
    QTest::newRow("largest whole") << 922337203685477.0 << qint64(9223372036854770000);
    QTest::newRow("largest negative whole") << -922337203685477.0 << qint64(-9223372036854770000);
}

void TestCurrency::fromDouble()
{
    QFETCH(double, value);
    QFETCH(qint64, raw);
    QCOMPARE(Currency::fromDouble(value).raw(), raw);
}

void TestCurrency::fromDoubleRejects_data()
{
    QTest::addColumn<double>("value");

    QTest::newRow("one past the range") << 922337203685478.0;
    QTest::newRow("far past") << 1e300;
    QTest::newRow("far past negative") << -1e20;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("negative infinity") << -std::numeric_limits<double>::infinity();
}

void TestCurrency::fromDoubleRejects()
{
    QFETCH(double, value);
    // Every row must make fromDouble throw Failure; no result value is checked.
    QVERIFY_THROWS_EXCEPTION(Failure, Currency::fromDouble(value));
}

void TestCurrency::multiply_data()
{
    QTest::addColumn<Currency>("quantity");
    QTest::addColumn<Currency>("price");
    QTest::addColumn<Currency>("expected");

    // The expected raw product is quantity × price / 10000 rounded half to even: c(5000) × c(1)
    // gives 0.5 units, a tie, so it goes to the even 0.
    QTest::newRow("tie to even zero") << c(5000) << c(1) << c(0);
    QTest::newRow("tie up to even") << c(15000) << c(1) << c(2);
    QTest::newRow("tie down to even") << c(25000) << c(1) << c(2);
    QTest::newRow("negative tie to zero") << c(-5000) << c(1) << c(0);
    QTest::newRow("negative tie away") << c(-15000) << c(1) << c(-2);
    QTest::newRow("both negative") << c(-15000) << c(-1) << c(2);
    QTest::newRow("whole times thirds") << c(30000) << c(3333) << c(9999);
    QTest::newRow("exact") << c(125000) << c(39900) << c(498750);
    QTest::newRow("above tie") << c(3333) << c(3333) << c(1111); // 0.11108889
    QTest::newRow("below tie") << c(1234) << c(1) << c(0);       // 0.00001234
    QTest::newRow("by zero") << c(Max) << c(0) << c(0);
    // Max × 10000 in raw units does not fit in 64 bits before it is scaled back, yet the result
    // must be exactly Max.
    QTest::newRow("by one at the limit") << c(Max) << c(10000) << c(Max);
    QTest::newRow("lowest by one") << c(Min) << c(10000) << c(Min);
    // An eight-decimal product far beyond 64 bits before it is scaled back.
    QTest::newRow("wide intermediate") << c(900000000000000000) << c(100) << c(9000000000000000);
}

void TestCurrency::multiply()
{
    QFETCH(Currency, quantity);
    QFETCH(Currency, price);
    QFETCH(Currency, expected);
    // Each row is checked in both operand orders and through *=, so all three paths must round
    // alike.
    QCOMPARE(quantity * price, expected);
    QCOMPARE(price * quantity, expected);
    Currency accumulated = quantity;
    accumulated *= price;
    QCOMPARE(accumulated, expected);
}

void TestCurrency::overflow_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<Currency>("a");
    QTest::addColumn<Currency>("b");
    // overflow() switches on the literals 0 to 3, so the order of this enum must match its cases.
    enum { Add, Subtract, Multiply, Negate };

    QTest::newRow("add past max") << int(Add) << c(Max) << c(1);
    QTest::newRow("add past min") << int(Add) << c(Min) << c(-1);
    QTest::newRow("subtract past min") << int(Subtract) << c(Min) << c(1);
    QTest::newRow("subtract past max") << int(Subtract) << c(0) << c(Min);
    // Max/2 × 3 units goes past Max; Min × 1.0001 goes below Min.
    QTest::newRow("multiply large") << int(Multiply) << c(Max / 2) << c(30000);
    QTest::newRow("multiply large negative") << int(Multiply) << c(Min) << c(10001);
    QTest::newRow("multiply both huge") << int(Multiply) << c(Max) << c(Max);
    // -Min has no qint64 value, so negation must throw; b is not used for this op.
    QTest::newRow("negate lowest") << int(Negate) << c(Min) << c(0);
}

void TestCurrency::overflow()
{
    QFETCH(int, op);
    QFETCH(Currency, a);
    QFETCH(Currency, b);
    switch (op) {
    case 0:
        QVERIFY_THROWS_EXCEPTION(Failure, a + b);
        // The compound assignment must throw as well.
        QVERIFY_THROWS_EXCEPTION(Failure, a += b);
        break;
    case 1:
        QVERIFY_THROWS_EXCEPTION(Failure, a - b);
        QVERIFY_THROWS_EXCEPTION(Failure, a -= b);
        break;
    case 2:
        QVERIFY_THROWS_EXCEPTION(Failure, a * b);
        break;
    case 3:
        QVERIFY_THROWS_EXCEPTION(Failure, -a);
        break;
    }
}

void TestCurrency::addAndSubtract()
{
    Currency total;
    total += c(12345);
    total += c(-20000);
    QCOMPARE(total, c(-7655));
    QCOMPARE(total - c(-7655), Currency());
    QCOMPARE(-total, c(7655));
    // Results that land exactly on Max or Min are accepted; only going past them throws.
    QCOMPARE(c(Max - 1) + c(1), c(Max));
    QCOMPARE(c(Min + 1) - c(1), c(Min));
}

void TestCurrency::toString_data()
{
    QTest::addColumn<Currency>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << c(0) << "0.0000";
    QTest::newRow("decimals padded") << c(125000) << "12.5000";
    QTest::newRow("smallest") << c(1) << "0.0001";
    QTest::newRow("smallest negative") << c(-1) << "-0.0001";
    QTest::newRow("negative below one") << c(-5000) << "-0.5000";
    // Every value prints with four decimals; Min's magnitude is one unit larger than Max's.
    QTest::newRow("max") << c(Max) << "922337203685477.5807";
    QTest::newRow("min") << c(Min) << "-922337203685477.5808";
}

void TestCurrency::toString()
{
    QFETCH(Currency, value);
    QFETCH(QString, text);
    QCOMPARE(value.toString(), text);
}

void TestCurrency::toDoubleRoundTrip_data()
{
    QTest::addColumn<double>("value");

    QTest::newRow("price") << 19.99;
    QTest::newRow("four decimals") << 0.0001;
    QTest::newRow("negative") << -1234.5678;
    QTest::newRow("large") << 12345678901.2345;
}

void TestCurrency::toDoubleRoundTrip()
{
    QFETCH(double, value);
    QCOMPARE(Currency::fromDouble(value).toDouble(), value);
}

QTEST_APPLESS_MAIN(TestCurrency)
#include "tst_currency.moc"
