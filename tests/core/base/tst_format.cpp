/*
 * Checks three things: formatFloat, which renders a double through a picture of up to three
 * ';'-separated sections (positive, negative, zero); amountFormat, which builds such a picture
 * from a currency symbol and a decimal count; and FormatLocale::system(), which reads separators
 * and currency conventions from the process locale. The picture and amount slots pass fixed
 * English or German FormatLocale values, so their results do not depend on the machine. The
 * system-locale rows need glibc locales. initTestCase compiles them with localedef into a
 * temporary directory, points LOCPATH at it and records each locale that failed so its row is
 * skipped. cleanupTestCase undoes the environment changes.
 */
#include "base/FormatFloat.h"

#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <limits>

namespace {

// The fields in order are decimal point, group separator, currency symbol and currency decimals,
// the same four that systemLocale() compares.
FormatLocale english()
{
    return FormatLocale{u'.', u',', QStringLiteral("£"), 2};
}

FormatLocale german()
{
    // The separators are swapped, so a grouped amount prints as 1.234.567,50.
    return FormatLocale{u',', u'.', QStringLiteral("€"), 2};
}

} // namespace

// glibc's newlocale() loses its copy of LOCPATH on every call while that variable is set,
// which only this test does (to reach the locales it builds). The leak report's stack stops
// inside glibc, which keeps no frame pointers, at the function that built the copy.
extern "C" const char *__lsan_default_suppressions()
{
    // LeakSanitizer reads this text at start-up; each line suppresses any leak whose stack
    // contains the named function.
    return "leak:__argz_add_sep\n";
}

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

} // namespace

class TestFormat : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void formatFloat_data();
    void formatFloat();
    void localeSeparators_data();
    void localeSeparators();
    void amountFormat_data();
    void amountFormat();
    void amountFormatShowsAmounts_data();
    void amountFormatShowsAmounts();
    void systemLocale_data();
    void systemLocale();

private:
    // Holds the compiled locales and must live for the whole run, because LOCPATH points into it.
    QTemporaryDir FLocales;
    // Maps a locale name to the reason localedef could not build it; systemLocale skips those
    // rows.
    QHash<QString, QString> FLocaleProblems;
};

void TestFormat::formatFloat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // The negative section supplies its own minus, so the value is formatted by its magnitude.
    const QString price = QStringLiteral("£,0.00;-£,0.00");
    QTest::newRow("price grouped") << price << 1234.5 << "£1,234.50";
    QTest::newRow("price millions") << price << 1234567.891 << "£1,234,567.89";
    QTest::newRow("price negative section") << price << -1234.5 << "-£1,234.50";
    QTest::newRow("price zero") << price << 0.0 << "£0.00";
    QTest::newRow("price negative zero") << price << -0.0 << "£0.00";
    // The section is chosen after rounding: -0.001 becomes 0.00, and with two sections it takes
    // the positive one with no minus.
    QTest::newRow("negative rounding to zero has no minus") << price << -0.001 << "£0.00";
    QTest::newRow("half away from zero") << price << 0.005 << "£0.01";
    QTest::newRow("negative half away from zero") << price << -0.005 << "-£0.01";
    // 2.675 is held just below the tie yet prints 2.68. Rounding follows the value's decimal
    // digits, half away from zero, not its exact binary value.
    QTest::newRow("binary below a tie") << price << 2.675 << "£2.68";
    QTest::newRow("binary below a tie 1.005") << price << 1.005 << "£1.01";
    // 999.995 rounds to 1000.00, which gains a digit and a group separator.
    QTest::newRow("carry into new digit and group") << price << 999.995 << "£1,000.00";
    QTest::newRow("below half") << price << 0.00499 << "£0.00";

    const QString whole = QStringLiteral("£,0.;-£,0.");
    QTest::newRow("no decimals, no point") << whole << 1234.5 << "£1,235";
    QTest::newRow("no decimals negative") << whole << -1234.4 << "-£1,234";
    // -0.4 rounds to 0, so the positive section is used and no minus appears.
    QTest::newRow("no decimals small negative") << whole << -0.4 << "£0";

    // With only one section, a negative value gets a minus in front of the literal symbol.
    QTest::newRow("one section puts minus first") << "£,0.00" << -5.0 << "-£5.00";
    QTest::newRow("negative section carries sign") << "0.00;(0.00)" << -5.0 << "(5.00)";
    // An empty negative section falls back to the positive one with a leading minus.
    QTest::newRow("empty negative section") << "0.00;;'nil'" << -5.0 << "-5.00";
    QTest::newRow("zero section") << "0.00;-0.00;'nil'" << 0.0 << "nil";
    // -0.004 rounds to 0.00 at two places, so the third section is chosen.
    QTest::newRow("zero section after rounding") << "0.00;-0.00;'nil'" << -0.004 << "nil";
    QTest::newRow("two sections, zero") << "0.00;-0.00" << 0.0 << "0.00";
    // Only the first three sections count, so 'w' is never used.
    QTest::newRow("fourth section ignored") << "0;-0;z;w" << 0.0 << "z";

    // '0' places print even when zero; '#' places print only when they are not zero. With 1234.567
    // the two places round to .57.
    QTest::newRow("optional decimals dropped") << "#,##0.0#" << 1234.0 << "1,234.0";
    QTest::newRow("optional decimals shown") << "#,##0.0#" << 1234.567 << "1,234.57";
    QTest::newRow("optional decimal kept when not zero") << "#,##0.0#" << 1234.5 << "1,234.5";
    QTest::newRow("all optional decimals zero") << "0.##" << 1.0 << "1";
    QTest::newRow("optional integer") << "#.##" << 0.5 << ".5";
    // An all-'#' picture prints nothing at all for zero.
    QTest::newRow("all optional, zero") << "#" << 0.0 << "";
    QTest::newRow("mandatory integer digits") << "000" << 5.0 << "005";
    QTest::newRow("optional before mandatory") << "#0" << 5.0 << "5";
    QTest::newRow("mandatory before optional") << "0#" << 5.0 << "05";
    QTest::newRow("literal between digits") << "00-00" << 1234.0 << "12-34";
    // Integer digits beyond the picture's places are still printed: 123456.7 rounds to 123457.
    QTest::newRow("extra digits before first place") << "0" << 123456.7 << "123457";
    // A ',' anywhere before the point turns on grouping of the integer part in threes; after the
    // point it counts for nothing.
    QTest::newRow("comma position irrelevant") << "0," << 1234567.0 << "1,234,567";
    QTest::newRow("comma after point ignored") << "0.0,0" << 1234.5 << "1234.50";
    QTest::newRow("second point ignored") << "0.0.0" << 1.25 << "1.25";
    QTest::newRow("no integer places") << "£.00" << 12.5 << "£12.50";
    // With no integer places, a value below one prints no leading zero.
    QTest::newRow("no integer places below one") << "£.00" << 0.5 << "£.50";
    QTest::newRow("no digit places") << "'none'" << 12.0 << "none";

    // Text in single or double quotes is copied literally, so '#', ';' and '.' can appear in it.
    QTest::newRow("double-quoted literal") << "\"Total: \"0.00' kg'" << 3.14159 << "Total: 3.14 kg";
    QTest::newRow("quoted format characters") << "'#;0.'0" << 5.0 << "#;0.5";
    QTest::newRow("quote inside other quotes") << "\"it's \"0" << 5.0 << "it's 5";
    // An unterminated quote runs to the end of the picture.
    QTest::newRow("unterminated quote") << "0 'kg" << 5.0 << "5 kg";

    // An empty picture, or an empty chosen section, uses the general format. The rows show up to
    // fifteen significant digits, fixed notation from 0.00001 up to fifteen integer digits, and E
    // notation outside that.
    QTest::newRow("general: empty format") << "" << 1234.5 << "1234.5";
    QTest::newRow("general: empty positive section") << ";0.00" << -2.5 << "-2.5";
    QTest::newRow("general: sum noise") << "" << 0.1 + 0.2 << "0.3";
    QTest::newRow("general: smallest fixed") << "" << 0.00001 << "0.00001";
    QTest::newRow("general: scientific below") << "" << 0.000001 << "1E-6";
    QTest::newRow("general: largest fixed") << "" << 123456789012345.0 << "123456789012345";
    QTest::newRow("general: scientific above") << "" << 1.5e20 << "1.5E20";
    QTest::newRow("general: fifteen digits") << "" << 2.0 / 3.0 << "0.666666666666667";
    QTest::newRow("general: zero") << "" << 0.0 << "0";
    // A value too large for the picture falls back to the general format; the next row shows that
    // 999999999999999 still fits.
    QTest::newRow("general: too large for a format") << "0.00" << 1e18 << "1E18";
    QTest::newRow("just below general") << ",0" << 999999999999999.0 << "999,999,999,999,999";

    // NaN and the infinities print as words whatever the picture asks for.
    QTest::newRow("nan") << "0.00" << NaN << "NAN";
    QTest::newRow("infinity") << "0.00" << Inf << "INF";
    QTest::newRow("negative infinity") << "0.00" << -Inf << "-INF";
}

void TestFormat::formatFloat()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(::formatFloat(format, value, english()), expected);
}

void TestFormat::localeSeparators_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("grouped amount") << "€,0.00;-€,0.00" << -1234567.5 << "-€1.234.567,50";
    QTest::newRow("general") << "" << 2.5 << "2,5";
    // The locale's decimal point is used in E notation too.
    QTest::newRow("general scientific") << "" << 2.5e-9 << "2,5E-9";
    QTest::newRow("no decimals") << ",0." << 1234.0 << "1.234";
}

void TestFormat::localeSeparators()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(::formatFloat(format, value, german()), expected);
}

void TestFormat::amountFormat_data()
{
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    // The picture is a positive section and a negative section with a leading minus, with the
    // symbol before the grouped integer part.
    QTest::newRow("pound, 2") << "£" << 2 << "£,0.00;-£,0.00";
    QTest::newRow("pound, 0") << "£" << 0 << "£,0.;-£,0.";
    QTest::newRow("euro, 3") << "€" << 3 << "€,0.000;-€,0.000";
    QTest::newRow("no symbol") << "" << 2 << ",0.00;-,0.00";
    // A negative decimal count gives no decimal places, the same as 0.
    QTest::newRow("negative decimals") << "$" << -1 << "$,0.;-$,0.";
    // A symbol that contains '.' is double-quoted, so its point is not read as the decimal point.
    QTest::newRow("symbol with a point") << "kr." << 2 << "\"kr.\",0.00;-\"kr.\",0.00";
}

void TestFormat::amountFormat()
{
    QFETCH(QString, symbol);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(::amountFormat(symbol, decimals), expected);
}

void TestFormat::amountFormatShowsAmounts_data()
{
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("pound") << "£" << 2 << -9876.543 << "-£9,876.54";
    // 0.12345 at four decimals rounds half away from zero to 0.1235.
    QTest::newRow("unit price decimals") << "£" << 4 << 0.12345 << "£0.1235";
    QTest::newRow("whole yen") << "￥" << 0 << 1234567.5 << "￥1,234,568";
    QTest::newRow("symbol with a point") << "kr." << 2 << 1234.5 << "kr.1,234.50";
    // The symbol must come out verbatim even though it holds both quote characters and a '0'
    // placeholder; -2.25 at one decimal rounds away from zero to -2.3.
    QTest::newRow("symbol with both quotes") << "a'b\"c0" << 1 << -2.25 << "-a'b\"c02.3";
}

void TestFormat::amountFormatShowsAmounts()
{
    QFETCH(QString, symbol);
    QFETCH(int, decimals);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(::formatFloat(::amountFormat(symbol, decimals), value, english()), expected);
}

// The user's locale is read from glibc's compiled locales. They are built here from the
// installed locale sources, so the test does not depend on what the machine has generated.
void TestFormat::initTestCase()
{
    // Fails the whole case when the temporary directory is missing, since LOCPATH must point into
    // it.
    QVERIFY(FLocales.isValid());
    // The separators fall back to LC_NUMERIC's; keep that fixed whatever the caller's locale.
    std::setlocale(LC_NUMERIC, "C");
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    const QStringList wanted = {"en_GB.UTF-8", "en_GB.ISO-8859-1", "fr_FR.UTF-8", "ja_JP.UTF-8",
                                "da_DK.UTF-8"};
    // Each name is split into source and charset, so en_GB.UTF-8 runs localedef -i en_GB -f UTF-8
    // and writes into a directory of that name under FLocales.
    for (const QString &name : wanted) {
        if (localedef.isEmpty()) {
            FLocaleProblems[name] = QStringLiteral("localedef is not installed");
            continue;
        }
        const QStringList parts = name.split(u'.');
        QProcess process;
        process.start(localedef, {QStringLiteral("-i"), parts[0], QStringLiteral("-f"), parts[1],
                                  FLocales.filePath(name)});
        // Waits up to two minutes. A timeout, a failed start or a non-zero exit stores localedef's
        // error output, so the row is skipped rather than failed.
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            FLocaleProblems[name] = QString::fromLocal8Bit(process.readAllStandardError());
    }
    // LOCPATH is set only after every build, so from here on glibc looks these names up in the
    // temporary directory.
    qputenv("LOCPATH", QFile::encodeName(FLocales.path()));
}

void TestFormat::cleanupTestCase()
{
    // Undoes LOCPATH and the LC_MONETARY category, which the last FormatLocale::system() call left
    // set to a test locale.
    qunsetenv("LOCPATH");
    std::setlocale(LC_MONETARY, "C");
}

void TestFormat::systemLocale_data()
{
    QTest::addColumn<QString>("localeName");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QChar>("point");
    QTest::addColumn<QChar>("separator");

    QTest::newRow("en_GB UTF-8") << "en_GB.UTF-8"
                                 << "£" << 2 << QChar(u'.') << QChar(u',');
    // The pound sign arrives as the single byte 0xA3.
    QTest::newRow("en_GB Latin-1") << "en_GB.ISO-8859-1"
                                   << "£" << 2 << QChar(u'.') << QChar(u',');
    QTest::newRow("fr_FR") << "fr_FR.UTF-8"
                           << "€" << 2 << QChar(u',') << QChar(u'\u202f');
    QTest::newRow("ja_JP no decimals") << "ja_JP.UTF-8"
                                       << "\uffe5" << 0 << QChar(u'.') << QChar(u',');
    QTest::newRow("da_DK") << "da_DK.UTF-8"
                           << "kr." << 2 << QChar(u',') << QChar(u'.');
    // C has no monetary conventions: no symbol, frac_digits CHAR_MAX, empty separators.
    QTest::newRow("C") << "C"
                       << "" << 2 << QChar(u'.') << QChar(u',');
}

void TestFormat::systemLocale()
{
    QFETCH(QString, localeName);
    QFETCH(QString, symbol);
    QFETCH(int, decimals);
    QFETCH(QChar, point);
    QFETCH(QChar, separator);

    // "C" is never built, so it never enters the map and its row always runs.
    if (FLocaleProblems.contains(localeName))
        QSKIP(qPrintable(
            QStringLiteral("cannot build %1: %2").arg(localeName, FLocaleProblems[localeName])));
    // FormatLocale::system() takes its locale from the environment. LC_ALL overrides LANG and the
    // other LC_ variables, so it is set only for this call and then put back.
    const QByteArray previousAll = qgetenv("LC_ALL");
    qputenv("LC_ALL", localeName.toLatin1());
    const FormatLocale locale = FormatLocale::system();
    if (previousAll.isEmpty())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", previousAll);

    // The call must also leave LC_MONETARY set to the requested locale, not just read it.
    QCOMPARE(QString::fromLatin1(std::setlocale(LC_MONETARY, nullptr)), localeName);
    QCOMPARE(locale.currencySymbol, symbol);
    QCOMPARE(locale.currencyDecimals, decimals);
    QCOMPARE(locale.decimalPoint, point);
    QCOMPARE(locale.groupSeparator, separator);
}

QTEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"
