#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

namespace Firebird {
class IMessageMetadata;
}

namespace fb {

// The id of a stored blob, valid inside the transaction that read it.
struct BlobId {
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    bool operator==(const BlobId &) const = default;
};

// How one column or parameter lies in a message buffer.
struct ColumnInfo {
    QString name;      // lower-case alias as selected ("v_id", "cnt")
    unsigned type = 0; // SQL_VARYING, SQL_LONG ... without the nullable bit
    int subType = 0;
    int scale = 0;
    unsigned length = 0; // bytes
    unsigned charSet = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;

    bool isText() const;
    bool isBlob() const;
    bool isTextBlob() const;
    // An integer type without decimals.
    bool isWholeNumber() const;
    // Characters the column holds, for text columns (0 otherwise).
    int charLength() const;
};

struct RowLayout {
    std::vector<ColumnInfo> columns;
    unsigned messageLength = 0;
    // Index of a column by name, case-insensitive; -1 when absent.
    int indexOf(const QString &name) const;

    static std::shared_ptr<const RowLayout> fromMetadata(Firebird::IMessageMetadata *meta);
};

// One value as it lies in a buffer: data points at the column's bytes; for
// variable-length text data points at the characters and size is their count.
struct RawValue {
    const ColumnInfo *column = nullptr;
    const char *data = nullptr;
    unsigned size = 0;
    bool null = true;

    // The value converted without reading blobs (a blob gives its BlobId).
    QVariant toVariant() const;
    qint64 toInt64(bool *ok = nullptr) const;
    double toDouble(bool *ok = nullptr) const;
    QString toText() const; // blobs give an empty text; callers read them through Blob
};

// Locates a column in a message buffer as the client library filled it.
RawValue rawFromMessage(const ColumnInfo &column, const char *message);

// Day and time conversion of the server's timestamp (days since 17 November 1858,
// time in units of 1/10000 second), in local time.
QDateTime decodeTimestamp(std::int32_t date, std::uint32_t time);
void encodeTimestamp(const QDateTime &value, std::int32_t &date, std::uint32_t &time);

} // namespace fb

Q_DECLARE_METATYPE(fb::BlobId)
