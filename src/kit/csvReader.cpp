/*
 * Reads comma-separated records from a device in 64 KiB chunks, one record per next() call. Quoted
 * fields may hold commas, line breaks and doubled quotes. A leading UTF-8 byte-order mark is
 * dropped, and each field is decoded as UTF-8, falling back to Latin-1. FLine tracks the current
 * line, FRecordLine the line a record starts on for error messages, and FConsumed the bytes taken
 * so far, the mark included.
 */
#include "csvReader.h"

#include "fb/Failure.h"

#include <QIODevice>
#include <QStringDecoder>

namespace kit {

namespace {
constexpr qint64 kChunk = 1 << 16;
}

CsvReader::CsvReader(QIODevice *device) : FDevice(device) {}

bool CsvReader::fill()
{
    // Once a read has returned nothing, later calls never touch the device again.
    if (FEnd)
        return false;
    // Bytes already consumed are dropped first, so the buffer holds only unread data and FPos
    // restarts at 0.
    if (FPos > 0) {
        FBuffer.remove(0, FPos);
        FPos = 0;
    }
    const QByteArray more = FDevice->read(kChunk);
    if (more.isEmpty()) {
        FEnd = true;
        return false;
    }
    FBuffer.append(more);
    // The mark test waits until three bytes are buffered; skipped mark bytes still count in
    // FConsumed.
    if (FAtStart && FBuffer.size() >= 3) {
        if (FBuffer.startsWith("\xEF\xBB\xBF")) {
            FBuffer.remove(0, 3);
            FConsumed += 3;
        }
        FAtStart = false;
    }
    return true;
}

QString CsvReader::decode(const QByteArray &bytes) const
{
    // A fresh stateless decoder per field means one bad field cannot taint the next; any invalid
    // UTF-8 makes the whole field Latin-1, so a lone byte 0xE9 reads as "é".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

bool CsvReader::next(QStringList &fields)
{
    fields.clear();
    QByteArray field;
    bool quoted = false;    // inside a quoted part
    bool wasQuoted = false; // the field began with a quote
    bool any = false;       // the record holds something
    qint64 quoteLine = 0;
    FRecordLine = FLine;
    auto endField = [&] {
        fields << decode(field);
        field.clear();
        wasQuoted = false;
    };
    for (;;) {
        // At end of input, an open quote fails, a record with nothing in it returns false, and
        // anything else ends as the last record without a line break.
        if (FPos >= FBuffer.size() && !fill()) {
            if (quoted)
                throw Failure(QStringLiteral("The quoted field that starts on line %1 is never "
                                             "closed.")
                                  .arg(quoteLine));
            if (!any && field.isEmpty() && fields.isEmpty())
                return false;
            endField();
            return true;
        }
        const char c = FBuffer[FPos++];
        ++FConsumed;
        // A NUL byte is taken as proof of binary content.
        if (c == '\0')
            throw Failure(QStringLiteral("Line %1 holds binary data: the file is not a text file.")
                              .arg(FLine));
        if (quoted) {
            if (c == '"') {
                // The quote may be the last buffered byte, so the buffer is refilled before
                // peeking; a doubled quote split across two chunks still yields one literal quote.
                if (FPos >= FBuffer.size())
                    fill();
                if (FPos < FBuffer.size() && FBuffer[FPos] == '"') {
                    field += '"';
                    ++FPos;
                    ++FConsumed;
                } else {
                    quoted = false;
                }
            } else {
                // Line breaks inside quotes stay in the field but still advance the line count.
                if (c == '\n')
                    ++FLine;
                field += c;
            }
            continue;
        }
        switch (c) {
        case '"':
            // A quote opens a quoted part only at the very start of a field; elsewhere it is
            // literal, so ab"c stays ab"c and "a"b gives ab.
            if (field.isEmpty() && !wasQuoted) {
                quoted = wasQuoted = true;
                quoteLine = FLine;
                any = true;
            } else {
                field += c;
            }
            break;
        case ',':
            any = true;
            endField();
            break;
        case '\r':
        case '\n':
            // CR LF counts as one break, and a lone CR also ends a line.
            if (c == '\r') {
                if (FPos >= FBuffer.size())
                    fill();
                if (FPos < FBuffer.size() && FBuffer[FPos] == '\n') {
                    ++FPos;
                    ++FConsumed;
                }
            }
            ++FLine;
            // Blank lines give no record; the start line moves past them.
            if (!any && field.isEmpty() && fields.isEmpty()) {
                FRecordLine = FLine; // a blank line
                break;
            }
            endField();
            return true;
        default:
            any = true;
            field += c;
        }
    }
}

} // namespace kit
