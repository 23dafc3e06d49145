#include "PdfText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        QTest::qFail(qPrintable(program + " failed: " + process.readAllStandardError()), __FILE__,
                     __LINE__);
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

QString pdfText(const QString &fileName)
{
    // Ligatures ("ﬃ") read back as their letters.
    return run(QStringLiteral("pdftotext"), {"-layout", "-enc", "UTF-8", fileName, "-"})
        .normalized(QString::NormalizationForm_KC);
}

int pdfPageCount(const QString &fileName)
{
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pages.match(run(QStringLiteral("pdfinfo"), {fileName}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString withoutLinesMatching(const QString &text, const QString &pattern)
{
    const QRegularExpression re(pattern);
    QStringList kept;
    for (const QString &line : text.split(u'\n'))
        if (!re.match(line).hasMatch())
            kept << line;
    return kept.join(u'\n');
}

QStringList significantLines(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString simplified = QString(line).replace(blanks, QStringLiteral(" ")).trimmed();
        if (!simplified.isEmpty())
            lines << simplified;
    }
    return lines;
}

void compareWithExpected(const QString &actual, const QString &path)
{
    QFile file(path);
    const bool found = file.open(QIODevice::ReadOnly);
    const QString expected = found ? QString::fromUtf8(file.readAll()) : QString();
    if (!found || significantLines(actual) != significantLines(expected)) {
        QFile out(QDir::temp().filePath(QStringLiteral("actual-") + QFileInfo(path).fileName()));
        if (out.open(QIODevice::WriteOnly))
            out.write(actual.toUtf8());
        qWarning("Rendered text left in %s", qPrintable(out.fileName()));
    }
    QVERIFY2(found, qPrintable(QStringLiteral("No expected text ") + path));
    QCOMPARE(significantLines(actual), significantLines(expected));
}
