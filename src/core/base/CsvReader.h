#pragma once

#include <QByteArray>
#include <QStringList>

class QIODevice;

namespace kit {

// Reads comma-separated text one record at a time: fields may be enclosed in
// double quotes (holding commas, line breaks and doubled quotes), lines end with
// CR LF, LF or CR, a UTF-8 byte-order mark is skipped, and text that is not
// valid UTF-8 is read as Windows-1252. Blank lines are skipped. A file that is not
// text, or a quote that never closes, fails with a message naming the line.
class CsvReader {
public:
    explicit CsvReader(QIODevice *device);

    // The next record's fields; false at the end of the file.
    bool next(QStringList &fields);
    // The line on which the last record started (from 1).
    qint64 line() const { return FRecordLine; }
    qint64 bytesRead() const { return FConsumed; }

private:
    bool fill();
    QString decode(const QByteArray &bytes) const;

    QIODevice *FDevice;
    QByteArray FBuffer;
    qsizetype FPos = 0;
    qint64 FConsumed = 0;
    qint64 FLine = 1;
    qint64 FRecordLine = 0;
    bool FAtStart = true;
    bool FEnd = false;
};

} // namespace kit
