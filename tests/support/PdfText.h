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
