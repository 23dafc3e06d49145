#include "CsvReader.h"

#include "Failure.h"

#include <QIODevice>
#include <QStringDecoder>

namespace kit {

namespace {
constexpr qint64 kChunk = 1 << 16;

// Windows-1252 differs from Latin-1 only in 0x80-0x9F, where it has printable
// characters (the euro sign, curly quotes, dashes) instead of control codes. The
// five bytes it leaves undefined keep their Latin-1 meaning.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = byte >= 0x80 && byte < 0xA0 ? QChar(kWindows1252High[byte - 0x80]) : QChar(byte);
    }
    return text;
}
} // namespace

CsvReader::CsvReader(QIODevice *device) : FDevice(device) {}

bool CsvReader::fill()
{
    if (FPos > 0) {
        FBuffer.remove(0, FPos);
        FPos = 0;
    }
    const qsizetype had = FBuffer.size();
    // A pipe may hand over fewer bytes than asked for: the byte-order mark is looked for
    // once its three bytes are in (or the file ended shorter), and a file that holds
    // nothing but the mark has no records rather than a byte beyond its end.
    while (!FEnd && (FBuffer.size() == had || (FAtStart && FBuffer.size() < 3))) {
        const QByteArray more = FDevice->read(kChunk);
        if (more.isEmpty())
            FEnd = true;
        else
            FBuffer.append(more);
        if (FAtStart && (FBuffer.size() >= 3 || FEnd)) {
            if (FBuffer.startsWith("\xEF\xBB\xBF")) {
                FBuffer.remove(0, 3);
                FConsumed += 3;
            }
            FAtStart = false;
        }
    }
    return FBuffer.size() > had;
}

QString CsvReader::decode(const QByteArray &bytes) const
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return fromWindows1252(bytes);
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
        if (c == '\0')
            throw Failure(QStringLiteral("Line %1 holds binary data: the file is not a text file.")
                              .arg(FLine));
        if (quoted) {
            if (c == '"') {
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
                if (c == '\n')
                    ++FLine;
                field += c;
            }
            continue;
        }
        switch (c) {
        case '"':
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
            if (c == '\r') {
                if (FPos >= FBuffer.size())
                    fill();
                if (FPos < FBuffer.size() && FBuffer[FPos] == '\n') {
                    ++FPos;
                    ++FConsumed;
                }
            }
            ++FLine;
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
