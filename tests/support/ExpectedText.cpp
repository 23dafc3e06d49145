/*
 * Compares rendered text with a checked-in expected file, either character for character or as
 * significantLines, which drops blank lines and squeezes each run of whitespace to one space. When
 * the file is missing or the texts differ, the actual text is first written to the temporary
 * folder and only then checked with QTest, so the file is there to inspect after the failure.
 */
#include "ExpectedText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

QStringList significantLines(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // "  a\t  b " becomes "a b"; a line holding only blanks becomes empty and is dropped
        // below.
        const QString simplified = QString(line).replace(blanks, QStringLiteral(" ")).trimmed();
        if (!simplified.isEmpty())
            lines << simplified;
    }
    return lines;
}

void compareWithExpected(const QString &actual, const QString &path, TextMatch match)
{
    QFile file(path);
    const bool found = file.open(QIODevice::ReadOnly);
    const QString expected = found ? QString::fromUtf8(file.readAll()) : QString();
    // Worked out before any QTest check, because a failing QVERIFY2 or QCOMPARE returns at once
    // and the actual text would then never be written.
    const bool same = match == TextMatch::Whole
                          ? actual == expected
                          : significantLines(actual) == significantLines(expected);
    if (!found || !same) {
        QFile out(QDir::temp().filePath(QStringLiteral("actual-") + QFileInfo(path).fileName()));
        if (out.open(QIODevice::WriteOnly))
            out.write(actual.toUtf8());
        qWarning("Rendered text left in %s", qPrintable(out.fileName()));
    }
    QVERIFY2(found, qPrintable(QStringLiteral("No expected text ") + path));
    if (match == TextMatch::Whole)
        QCOMPARE(actual, expected);
    else
        QCOMPARE(significantLines(actual), significantLines(expected));
}
