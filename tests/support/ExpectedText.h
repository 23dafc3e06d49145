#pragma once

#include <QString>
#include <QStringList>

// How a text is held against its expected file.
enum class TextMatch {
    Whole,            // character for character
    SignificantLines, // the lines that carry text, as significantLines gives them
};

// What a comparison of report text looks at: the lines that carry text, each with its
// runs of blanks as one. The words, their order and which line they share stay; the
// exact columns pdftotext picks for them may move as fonts or metrics do.
QStringList significantLines(const QString &text);

// Compares text with the expected text checked in at path. A missing file fails the
// test (it is never made on the fly); on a difference the actual text is left in the
// temporary folder to look at. Like QCOMPARE in a helper, a failure returns from here
// only: the caller checks QTest::currentTestFailed() where it must stop.
void compareWithExpected(const QString &actual, const QString &path,
                         TextMatch match = TextMatch::SignificantLines);
