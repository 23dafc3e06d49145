/*
 * Turns the client library's message buffers into Qt values. RowLayout::fromMetadata records each
 * column's type, scale and offsets. rawFromMessage uses one ColumnInfo to find a column's bytes
 * and null flag in a filled buffer, and the RawValue converters read those bytes by type. A
 * RawValue points into both the buffer and the ColumnInfo, so both must outlive it. Timestamps are
 * converted in local time, with the process's zone named once at start-up.
 */
#include "Value.h"

#include "Master.h"

#include <cmath>
#include <cstring>
#include <firebird/Interface.h>

namespace fb {

namespace {

// Day zero of the server's date count; a date is a signed day offset from it, so a negative count
// gives an earlier day.
const QDate kBaseDate(1858, 11, 17);

// Without TZ, the C library looks at /etc/localtime again for every local-time
// conversion, which made reading a timestamp sixteen times slower. Naming the
// file once (before any thread starts) keeps the same zone without the lookups;
// a change of the system's zone then counts from the next start.
[[maybe_unused]] const bool kZoneNamed = [] {
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    return true;
}();

// Copying the bytes out, instead of casting the pointer, keeps the read valid at any alignment
// within the buffer.
template <typename T> T load(const char *p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Multiplies by ten to the power of scale, so a negative scale places decimals: 12345 at scale -2
// gives 123.45.
double scaled(qint64 value, int scale)
{
    if (scale == 0)
        return double(value);
    return double(value) * std::pow(10.0, scale);
}

} // namespace

bool ColumnInfo::isText() const
{
    return type == SQL_VARYING || type == SQL_TEXT;
}

bool ColumnInfo::isWholeNumber() const
{
    return (type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64) && scale == 0;
}

bool ColumnInfo::isBlob() const
{
    return type == SQL_BLOB;
}

bool ColumnInfo::isTextBlob() const
{
    return type == SQL_BLOB && subType == 1;
}

int ColumnInfo::charLength() const
{
    if (!isText())
        return 0;
    // UTF8 (4) holds up to four bytes per character; other sets one.
    return charSet == 4 ? int(length / 4) : int(length);
}

int RowLayout::indexOf(const QString &name) const
{
    // Names of another length cannot match: most columns are passed over without the
    // slower case-blind comparison.
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name.size() == name.size() &&
            columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// A null metadata pointer gives an empty layout with messageLength 0. The status is checked after
// each column, so a failing getter throws before any layout is returned.
std::shared_ptr<const RowLayout> RowLayout::fromMetadata(Firebird::IMessageMetadata *meta)
{
    auto layout = std::make_shared<RowLayout>();
    if (!meta)
        return layout;
    Status st;
    const unsigned count = meta->getCount(&st);
    st.check();
    layout->columns.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        ColumnInfo &c = layout->columns[i];
        const char *alias = meta->getAlias(&st, i);
        st.check();
        c.name = QString::fromUtf8(alias).toLower();
        // Clears the low bit, the nullable flag, so nullable and non-null columns of one type
        // match the same SQL_ constant.
        c.type = meta->getType(&st, i) & ~1u;
        c.subType = meta->getSubType(&st, i);
        c.scale = meta->getScale(&st, i);
        c.length = meta->getLength(&st, i);
        c.charSet = meta->getCharSet(&st, i);
        c.offset = meta->getOffset(&st, i);
        c.nullOffset = meta->getNullOffset(&st, i);
        st.check();
    }
    layout->messageLength = meta->getMessageLength(&st);
    st.check();
    return layout;
}

RawValue rawFromMessage(const ColumnInfo &column, const char *message)
{
    RawValue v;
    v.column = &column;
    // The null indicator is two bytes and any non-zero value means NULL; a NULL value keeps no
    // data pointer or size.
    v.null = load<short>(message + column.nullOffset) != 0;
    if (v.null)
        return v;
    const char *p = message + column.offset;
    if (column.type == SQL_VARYING) {
        // A VARCHAR starts with a two-byte length, and its characters follow it.
        v.size = load<unsigned short>(p);
        v.data = p + 2;
    } else if (column.type == SQL_TEXT) {
        unsigned n = column.length;
        while (n > 0 && p[n - 1] == ' ') // CHAR columns arrive padded with spaces
            --n;
        v.size = n;
        v.data = p;
    } else {
        v.size = column.length;
        v.data = p;
    }
    return v;
}

// ok starts as "not null", and only the text and unsupported cases change it. Scaled integers
// round half away from zero: 123.45 gives 123, -0.5 gives -1. Dates, times, timestamps and blobs
// reach the default case: 0 with ok false.
qint64 RawValue::toInt64(bool *ok) const
{
    if (ok)
        *ok = !null;
    if (null)
        return 0;
    switch (column->type) {
    case SQL_SHORT:
        return column->scale == 0 ? load<std::int16_t>(data)
                                  : std::llround(scaled(load<std::int16_t>(data), column->scale));
    case SQL_LONG:
        return column->scale == 0 ? load<std::int32_t>(data)
                                  : std::llround(scaled(load<std::int32_t>(data), column->scale));
    case SQL_INT64:
        return column->scale == 0 ? load<std::int64_t>(data)
                                  : std::llround(scaled(load<std::int64_t>(data), column->scale));
    case SQL_FLOAT:
        return std::llround(load<float>(data));
    case SQL_DOUBLE:
        return std::llround(load<double>(data));
    case SQL_BOOLEAN:
        return load<unsigned char>(data) ? 1 : 0;
    case SQL_VARYING:
    case SQL_TEXT: {
        bool good = false;
        // The text is trimmed before parsing, so " 42 " gives 42, while "4.2" fails and gives 0.
        const qint64 n = QString::fromUtf8(data, int(size)).trimmed().toLongLong(&good);
        if (ok)
            *ok = good;
        return good ? n : 0;
    }
    default:
        if (ok)
            *ok = false;
        return 0;
    }
}

// Same dispatch as toInt64 but keeps the decimals; booleans, dates and blobs give 0.0 with ok
// false.
double RawValue::toDouble(bool *ok) const
{
    if (ok)
        *ok = !null;
    if (null)
        return 0.0;
    switch (column->type) {
    case SQL_SHORT:
        return scaled(load<std::int16_t>(data), column->scale);
    case SQL_LONG:
        return scaled(load<std::int32_t>(data), column->scale);
    case SQL_INT64:
        return scaled(load<std::int64_t>(data), column->scale);
    case SQL_FLOAT:
        return load<float>(data);
    case SQL_DOUBLE:
        return load<double>(data);
    case SQL_VARYING:
    case SQL_TEXT: {
        bool good = false;
        const double d = QString::fromUtf8(data, int(size)).trimmed().toDouble(&good);
        if (ok)
            *ok = good;
        return good ? d : 0.0;
    }
    default:
        if (ok)
            *ok = false;
        return 0.0;
    }
}

QString RawValue::toText() const
{
    if (null)
        return QString();
    if (column->type == SQL_VARYING || column->type == SQL_TEXT)
        return QString::fromUtf8(data, int(size));
    if (column->type == SQL_BLOB)
        return QString();
    return toVariant().toString();
}

QVariant RawValue::toVariant() const
{
    if (null)
        return QVariant();
    switch (column->type) {
    case SQL_VARYING:
    case SQL_TEXT:
        return QString::fromUtf8(data, int(size));
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // The scale decides the type: an unscaled integer stays a qlonglong, and a scaled one
        // becomes a double through scaled().
        if (column->scale == 0)
            return QVariant::fromValue<qlonglong>(toInt64());
        return toDouble();
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return toDouble();
    case SQL_TIMESTAMP: {
        // A timestamp is eight bytes: the day count first, then the time of day.
        const auto date = load<std::int32_t>(data);
        const auto time = load<std::uint32_t>(data + 4);
        return decodeTimestamp(date, time);
    }
    case SQL_TYPE_DATE:
        return kBaseDate.addDays(load<std::int32_t>(data));
    case SQL_TYPE_TIME:
        // The time count is in 1/10000 second, so dividing by 10 gives milliseconds: 45000000
        // gives 4500000 ms, 01:15:00.
        return QTime(0, 0).addMSecs(int(load<std::uint32_t>(data) / 10));
    case SQL_BLOB:
        return QVariant::fromValue(
            BlobId{load<std::uint32_t>(data), load<std::uint32_t>(data + 4)});
    case SQL_BOOLEAN:
        return load<unsigned char>(data) != 0;
    default:
        return QVariant();
    }
}

QDateTime decodeTimestamp(std::int32_t date, std::uint32_t time)
{
    // The integer division drops the last digit of the time count, so 12345 reads back as 1234 ms
    // and is re-encoded as 12340.
    return QDateTime(kBaseDate.addDays(date), QTime(0, 0).addMSecs(int(time / 10)));
}

void encodeTimestamp(const QDateTime &value, std::int32_t &date, std::uint32_t &time)
{
    // A value in another zone is first moved to local time, so it is stored as the local clock
    // reads it, which matches decodeTimestamp.
    const QDateTime local = value.toLocalTime();
    date = std::int32_t(kBaseDate.daysTo(local.date()));
    time = std::uint32_t(QTime(0, 0).msecsTo(local.time())) * 10u;
}

} // namespace fb
