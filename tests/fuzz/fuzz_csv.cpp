// The CSV reader over any bytes: it reads records or fails with a message, never
// crashes or loops, and whatever it reads, written back quoted, reads back the same.
#include "FuzzCheck.h"
#include "base/CsvReader.h"
#include "base/Failure.h"

#include <QBuffer>
#include <QIODevice>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Hands the text over in pieces of a chosen size, as a pipe or a slow disk may, so
// that records, quotes and line ends fall across the reader's refills.
class Trickle : public QIODevice {
public:
    Trickle(QByteArray bytes, qint64 piece) : FBytes(std::move(bytes)), FPiece(piece)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min({maxSize, FPiece, qint64(FBytes.size()) - FPos});
        std::copy_n(FBytes.constData() + FPos, n, data);
        FPos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray FBytes;
    qint64 FPiece;
    qint64 FPos = 0;
};

// The records up to the end or the failure, whose message is left in `failure`.
std::vector<QStringList> readAll(QIODevice &device, QString &failure)
{
    std::vector<QStringList> records;
    kit::CsvReader reader(&device);
    failure.clear();
    qint64 lastLine = 0;
    qint64 lastBytes = 0;
    try {
        QStringList fields;
        while (reader.next(fields)) {
            FUZZ_CHECK(!fields.isEmpty());
            FUZZ_CHECK(reader.line() >= lastLine);
            FUZZ_CHECK(reader.bytesRead() > lastBytes);
            lastLine = reader.line();
            lastBytes = reader.bytesRead();
            records.push_back(fields);
        }
    } catch (const Failure &error) {
        failure = error.message();
        FUZZ_CHECK(!failure.isEmpty());
    }
    return records;
}

QByteArray quoted(const std::vector<QStringList> &records)
{
    QByteArray text;
    for (const QStringList &fields : records) {
        QStringList parts;
        for (const QString &field : fields)
            parts << u'"' + QString(field).replace(u'"', QStringLiteral("\"\"")) + u'"';
        text += parts.join(u',').toUtf8() + "\r\n";
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the piece size: 1 to 16 bytes, or a multiple of 256 (fewer
    // reads: each one costs the reader a buffer of its full chunk).
    const qint64 piece = data[0] < 16 ? data[0] + 1 : qint64(data[0] - 15) * 256;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    Trickle trickle(bytes, piece);
    QString failure;
    const std::vector<QStringList> records = readAll(trickle, failure);
    // Text is binary only with a NUL byte in it; otherwise only a quote left open fails.
    if (!bytes.contains('\0'))
        FUZZ_CHECK(failure.isEmpty() || failure.contains(u"never closed"));

    // The piece size must not change what is read.
    QBuffer whole;
    whole.setData(bytes);
    whole.open(QIODevice::ReadOnly);
    QString wholeFailure;
    FUZZ_CHECK(readAll(whole, wholeFailure) == records);
    FUZZ_CHECK(wholeFailure == failure);

    if (failure.isEmpty()) {
        QBuffer again;
        again.setData(quoted(records));
        again.open(QIODevice::ReadOnly);
        QString againFailure;
        FUZZ_CHECK(readAll(again, againFailure) == records);
        FUZZ_CHECK(againFailure.isEmpty());
    }
    return 0;
}
