/*
 * Runs the pdftotext and pdfinfo command-line tools and reads their standard output. When a tool
 * times out after 60 seconds, crashes or exits nonzero, run records a test failure carrying the
 * tool's stderr and returns an empty string, so callers go on with empty text.
 * withoutLinesMatching filters a text line by line.
 */
#include "PdfText.h"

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

// "-" sends the text to standard output; NFKC turns compatibility characters into their plain
// forms.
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
    // -1 when no "Pages:" line is found, which includes the empty output of a failed pdfinfo run.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString withoutLinesMatching(const QString &text, const QString &pattern)
{
    const QRegularExpression re(pattern);
    QStringList kept;
    // split keeps empty lines and join puts them back, so the text keeps its line breaks, a
    // trailing newline included.
    for (const QString &line : text.split(u'\n'))
        if (!re.match(line).hasMatch())
            kept << line;
    return kept.join(u'\n');
}
