#pragma once

#include <QString>
#include <QStringList>

// What a reader of a PDF file sees: its text as pdftotext lays it out (-layout), and
// its page count as pdfinfo reports it. Both fail the running test when the tools fail.
QString pdfText(const QString &fileName);
int pdfPageCount(const QString &fileName);
// The text with the lines that carry the time of the run removed (print date footers),
// so it can be compared with an expected file.
QString withoutLinesMatching(const QString &text, const QString &pattern);
// What a comparison of report text looks at: the lines that carry text, each with its
// runs of blanks as one. The words, their order and which line they share stay; the
// exact columns pdftotext picks for them may move as fonts or metrics do.
QStringList significantLines(const QString &text);
// Compares text with the expected text checked in at path (its significant lines). A
// missing file fails the test; on a difference the actual text is left in the temporary
// folder to look at.
void compareWithExpected(const QString &actual, const QString &path);
