/*
 * Binds parameter values, prepares one statement and runs it through the Firebird interfaces, then
 * reads its rows. prepare takes a preparation cached by the transaction under the parsed text, or
 * asks the server for one. execute and openCursor go through buildInput, which picks what each
 * parameter travels as, rebuilds the message layout only when those choices change, and copies the
 * values in. An open cursor registers the statement as a client of its transaction, so ending the
 * transaction closes the cursor first; on destruction the preparation is handed to the last
 * transaction if it is still live and active.
 */
#include "Statement.h"

#include "Attachment.h"
#include "Blob.h"
#include "LostConnection.h"
#include "Master.h"
#include "base/Failure.h"

#include <algorithm>
#include <cstring>

namespace fb {

namespace {

// memcpy writes the value at any offset in the message buffer, whatever that offset's alignment.
template <typename T> void store(char *p, T value)
{
    std::memcpy(p, &value, sizeof value);
}

// Releases a metadata builder on every path.
struct Builder {
    Firebird::IMetadataBuilder *ptr = nullptr;
    ~Builder()
    {
        if (ptr)
            ptr->release();
    }
};

// Declared text lengths grow in powers of two from 32, so texts of similar size share one input
// layout: 10 bytes gives 32, 33 gives 64, 5000 gives 8192, and anything over 16384 is capped at
// 32765.
unsigned roundedLength(qsizetype n)
{
    unsigned len = 32;
    while (len < unsigned(n))
        len *= 2;
    return std::min(len, 32765u);
}

constexpr unsigned kMaxVarchar = 32765;

} // namespace

Statement::Statement(Attachment &db, const QString &sql)
    : FDb(db), FSql(sql), FParsed(parseParams(sql))
{
    // One bound value per marker, each starting Unset, which is sent as NULL.
    FParams.resize(FParsed.names.size());
    FDb.FStatements.push_back(this);
}

Statement::~Statement()
{
    // Runs while the attachment's transaction list can still be consulted, before this statement
    // leaves the attachment's list.
    keepOrFree();
    auto &list = FDb.FStatements;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Statement::releaseInputMeta() noexcept
{
    if (FInMeta)
        FInMeta->release();
    FInMeta = nullptr;
    FInSlots.clear();
}

void Statement::unprepare() noexcept
{
    closeCursor();
    releaseInputMeta();
    // The columns stay described, for a row already fetched.
    const std::shared_ptr<const RowLayout> layout = FPrepared.layout;
    FPrepared.free();
    FPrepared.layout = layout;
}

void Statement::keepOrFree() noexcept
{
    closeCursor();
    const auto &live = FDb.FTransactions;
    // The && order matters: FLastTr is dereferenced for active() only after the search has found
    // it among the attachment's live transactions.
    const bool lastTrGoesOn = FPrepared.handle && FLastTr &&
                              std::find(live.begin(), live.end(), FLastTr) != live.end() &&
                              FLastTr->active();
    if (lastTrGoesOn) {
        releaseInputMeta();
        // The transaction now owns the preparation; resetting FPrepared keeps unprepare below from
        // freeing it.
        FLastTr->prepared().keep(FParsed.text, FPrepared);
        FPrepared = Prepared();
    }
    unprepare();
}

std::vector<int> Statement::positionsOf(const QString &name) const
{
    std::vector<int> result;
    // "where a = ?v_id or b = ?v_id" gives {0, 1} for "V_ID", since stored names are lower case
    // and the comparison ignores case.
    for (size_t i = 0; i < FParsed.names.size(); ++i)
        if (FParsed.names[i].compare(name, Qt::CaseInsensitive) == 0)
            result.push_back(int(i));
    return result;
}

Statement::Param &Statement::param(int position)
{
    if (position < 0 || size_t(position) >= FParams.size())
        throw Failure(QStringLiteral("Parameter %1 is out of range.").arg(position + 1));
    return FParams[size_t(position)];
}

void Statement::clearParams()
{
    for (Param &p : FParams)
        p = Param();
}

void Statement::setNull(int position)
{
    param(position) = makeParam(Kind::Null);
}

void Statement::setString(int position, const QString &value)
{
    Param p = makeParam(Kind::String);
    p.text = value.toUtf8();
    param(position) = std::move(p);
}

void Statement::setInt(int position, qint64 value)
{
    Param p = makeParam(Kind::Int);
    p.i = value;
    param(position) = p;
}

void Statement::setDouble(int position, double value)
{
    Param p = makeParam(Kind::Double);
    p.d = value;
    param(position) = p;
}

void Statement::setFloat(int position, float value)
{
    Param p = makeParam(Kind::Float);
    p.d = value;
    param(position) = p;
}

void Statement::setDateTime(int position, const QDateTime &value)
{
    // An invalid date-time is bound as NULL rather than encoded.
    if (!value.isValid()) {
        setNull(position);
        return;
    }
    Param p = makeParam(Kind::DateTime);
    encodeTimestamp(value, p.date, p.time);
    param(position) = p;
}

void Statement::setBlobId(int position, BlobId value)
{
    Param p = makeParam(Kind::BlobId);
    p.blob = value;
    param(position) = p;
}

void Statement::setBytes(int position, const QByteArray &value)
{
    Param p = makeParam(Kind::Bytes);
    p.text = value;
    param(position) = std::move(p);
}

void Statement::setValue(int position, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        setNull(position);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        setInt(position, value.toLongLong());
        break;
    case QMetaType::Double:
        setDouble(position, value.toDouble());
        break;
    case QMetaType::Float:
        setFloat(position, value.toFloat());
        break;
    case QMetaType::QDateTime:
        setDateTime(position, value.toDateTime());
        break;
    case QMetaType::QDate:
        setDateTime(position, value.toDate().startOfDay());
        break;
    case QMetaType::QByteArray:
        setBytes(position, value.toByteArray());
        break;
    case QMetaType::Bool:
        setString(position, value.toBool() ? QStringLiteral("T") : QStringLiteral("F"));
        break;
    default:
        // Only a variant actually holding a BlobId binds as a blob id; every other type falls back
        // to its string form.
        if (value.canConvert<BlobId>() && value.typeId() == qMetaTypeId<BlobId>())
            setBlobId(position, value.value<BlobId>());
        else
            setString(position, value.toString());
    }
}

void Statement::prepare(Transaction &tr)
{
    FLastTr = &tr;
    // Already prepared: only FLastTr changes, so keepOrFree later hands the preparation to this
    // transaction.
    if (FPrepared.handle)
        return;
    // A statement of the same parsed text that ran earlier in this transaction left its
    // preparation here; taking it skips the server round trip.
    if (Prepared kept = tr.prepared().take(FParsed.text); kept.handle) {
        FPrepared = kept;
        return;
    }
    Status st;
    Firebird::IStatement *handle =
        FDb.handle()->prepare(&st, tr.handle(), 0, FParsed.text.constData(), 3,
                              Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    if (st.failed()) {
        if (handle)
            handle->release();
        checkOn(FDb, st);
    }
    // Stored before the metadata calls so the catch's unprepare frees the handle if any of them
    // throws.
    FPrepared.handle = handle;
    try {
        FPrepared.type = handle->getType(&st);
        checkOn(FDb, st);
        FPrepared.described = handle->getInputMetadata(&st);
        checkOn(FDb, st);
        FPrepared.output = handle->getOutputMetadata(&st);
        checkOn(FDb, st);
        FPrepared.layout = RowLayout::fromMetadata(FPrepared.output);
        const unsigned inCount = FPrepared.described->getCount(&st);
        checkOn(FDb, st);
        // Parameters are matched to the server's inputs by index, so the two counts must agree.
        if (inCount != FParsed.names.size())
            throw Failure(QStringLiteral("The statement has %1 parameters, the server sees %2.")
                              .arg(FParsed.names.size())
                              .arg(inCount));
    } catch (...) {
        unprepare();
        throw;
    }
}

bool Statement::isSelect(Transaction &tr)
{
    prepare(tr);
    return FPrepared.type == isc_info_sql_stmt_select ||
           FPrepared.type == isc_info_sql_stmt_select_for_upd;
}

QString Statement::plan(Transaction &tr)
{
    prepare(tr);
    Status st;
    const char *text = FPrepared.handle->getPlan(&st, false);
    checkOn(FDb, st);
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

const std::shared_ptr<const RowLayout> &Statement::sharedOutputLayout()
{
    if (!FPrepared.layout)
        throw Failure(QStringLiteral("The statement is not prepared."));
    return FPrepared.layout;
}

const RowLayout &Statement::outputLayout()
{
    return *sharedOutputLayout();
}

void Statement::buildInput(Transaction &tr)
{
    std::vector<BlobId> blobs(FParams.size());
    const std::vector<InputSlot> inputs = inputSlots(tr, blobs);
    // The metadata is rebuilt only when some slot's kind or declared length differs, so repeated
    // runs with texts of similar size reuse FInMeta.
    if (!FInMeta || inputs != FInSlots)
        describeInput(inputs);
    fillInput(inputs, blobs);
}

std::vector<Statement::InputSlot> Statement::inputSlots(Transaction &tr, std::vector<BlobId> &blobs)
{
    Status st;
    std::vector<InputSlot> inputs(FParams.size());
    for (unsigned i = 0; i < inputs.size(); ++i) {
        const Param &p = FParams[i];
        // Clearing the low bit, which marks a nullable type, lets SQL_BLOB match nullable and
        // non-nullable columns alike.
        const unsigned described = FPrepared.described->getType(&st, i) & ~1u;
        checkOn(FDb, st);
        const bool text = p.kind == Kind::String || p.kind == Kind::Bytes;
        InputSlot &slot = inputs[i];
        slot.kind = p.kind;
        if (described == SQL_BLOB && text) {
            // Written now, in the transaction that will run the statement.
            blobs[i] = writeBlob(FDb, tr, p.text);
            slot.kind = Kind::BlobId;
        } else if (described == SQL_BLOB && p.kind == Kind::BlobId) {
            blobs[i] = p.blob;
        } else if (text) {
            // A text longer than the 32765-byte maximum is refused here rather than cut short.
            if (p.text.size() > qsizetype(kMaxVarchar))
                throw Failure(QStringLiteral("Text of %1 bytes is too long for parameter %2.")
                                  .arg(p.text.size())
                                  .arg(i + 1));
            slot.length = roundedLength(p.text.size());
        }
    }
    return inputs;
}

void Statement::describeInput(const std::vector<InputSlot> &inputs)
{
    releaseInputMeta();
    Status st;
    Builder builder;
    builder.ptr = FPrepared.described->getBuilder(&st);
    checkOn(FDb, st);
    for (unsigned i = 0; i < inputs.size(); ++i) {
        auto setType = [&](unsigned type, unsigned length) {
            builder.ptr->setType(&st, i, type);
            checkOn(FDb, st);
            builder.ptr->setLength(&st, i, length);
            checkOn(FDb, st);
        };
        // Every value but a blob id also states its scale.
        auto set = [&](unsigned type, unsigned length) {
            setType(type, length);
            builder.ptr->setScale(&st, i, 0);
            checkOn(FDb, st);
        };
        switch (inputs[i].kind) {
        case Kind::String:
        case Kind::Bytes:
            set(SQL_VARYING, inputs[i].length);
            builder.ptr->setCharSet(&st, i, inputs[i].kind == Kind::String ? 4 /* UTF8 */ : 1);
            checkOn(FDb, st);
            break;
        case Kind::Int:
            set(SQL_INT64, 8);
            break;
        case Kind::Double:
            set(SQL_DOUBLE, 8);
            break;
        case Kind::Float:
            set(SQL_FLOAT, 4);
            break;
        case Kind::DateTime:
            set(SQL_TIMESTAMP, 8);
            break;
        case Kind::BlobId:
            // A blob id keeps the described scale, as the comment above says.
            setType(SQL_BLOB, 8);
            break;
        case Kind::Unset:
        case Kind::Null:
            break; // the described type, sent as NULL
        }
    }
    // FInSlots records what this layout was built for, which buildInput compares against on the
    // next run.
    FInMeta = builder.ptr->getMetadata(&st);
    checkOn(FDb, st);
    FInSlots = inputs;
    const unsigned length = FInMeta->getMessageLength(&st);
    checkOn(FDb, st);
    // The buffer is held in 64-bit words for 8-byte alignment, rounded up: a 13-byte message takes
    // 2 words.
    FInBuffer.assign((length + 7) / 8, 0);
}

void Statement::fillInput(const std::vector<InputSlot> &inputs, const std::vector<BlobId> &blobs)
{
    Status st;
    char *buffer = reinterpret_cast<char *>(FInBuffer.data());
    for (unsigned i = 0; i < inputs.size(); ++i) {
        const Param &p = FParams[i];
        const Kind kind = inputs[i].kind;
        const unsigned offset = FInMeta->getOffset(&st, i);
        const unsigned nullOffset = FInMeta->getNullOffset(&st, i);
        checkOn(FDb, st);
        char *at = buffer + offset;
        const bool null = kind == Kind::Unset || kind == Kind::Null;
        // The null indicator is -1 for NULL, else 0; an Unset parameter goes out as NULL of the
        // described type.
        store<short>(buffer + nullOffset, null ? -1 : 0);
        switch (kind) {
        case Kind::String:
        case Kind::Bytes:
            // A VARCHAR is a 2-byte length followed by the bytes; roundedLength made the declared
            // length at least this size, so the copy fits.
            store<unsigned short>(at, static_cast<unsigned short>(p.text.size()));
            std::memcpy(at + 2, p.text.constData(), size_t(p.text.size()));
            break;
        case Kind::Int:
            store<qint64>(at, p.i);
            break;
        case Kind::Double:
            store<double>(at, p.d);
            break;
        case Kind::Float:
            store<float>(at, float(p.d));
            break;
        case Kind::DateTime:
            // Date then time, four bytes each, filling the 8-byte timestamp declared for this
            // slot.
            store<std::int32_t>(at, p.date);
            store<std::uint32_t>(at + 4, p.time);
            break;
        case Kind::BlobId:
            std::memcpy(at, &blobs[i], sizeof(BlobId));
            break;
        case Kind::Unset:
        case Kind::Null:
            break;
        }
    }
}

void Statement::execute(Transaction &tr)
{
    prepare(tr);
    // Any cursor still open is closed before the input buffer is refilled.
    closeCursor();
    buildInput(tr);
    Status st;
    if (FPrepared.type == isc_info_sql_stmt_select ||
        FPrepared.type == isc_info_sql_stmt_select_for_upd) {
        // A select run for its effect only: open and close the cursor.
        openCursor(tr);
        closeCursor();
        return;
    }
    // The observer sees the original text before the server runs it; for a select, openCursor
    // makes this call instead.
    if (FDb.FObserver)
        FDb.FObserver(FSql);
    // A statement that returns one row of output writes it into FRow, where column() reads it.
    const bool hasOutput = FPrepared.layout && !FPrepared.layout->columns.empty();
    if (hasOutput)
        FRow.assign((FPrepared.layout->messageLength + 7) / 8, 0);
    FPrepared.handle->execute(&st, tr.handle(), FInMeta, FInBuffer.data(),
                              hasOutput ? FPrepared.output : nullptr,
                              hasOutput ? FRow.data() : nullptr);
    checkOn(FDb, st);
}

quint64 Statement::affectedRecords()
{
    // Before any preparation there is nothing to count, so the result is 0.
    if (!FPrepared.handle)
        return 0;
    Status st;
    const quint64 count = FPrepared.handle->getAffectedRecords(&st);
    checkOn(FDb, st);
    return count;
}

void Statement::openCursor(Transaction &tr)
{
    prepare(tr);
    closeCursor();
    buildInput(tr);
    if (FDb.FObserver)
        FDb.FObserver(FSql);
    Status st;
    Firebird::IResultSet *cursor = FPrepared.handle->openCursor(
        &st, tr.handle(), FInMeta, FInBuffer.data(), FPrepared.output, 0);
    if (st.failed()) {
        if (cursor)
            cursor->release();
        checkOn(FDb, st);
    }
    FCursor = cursor;
    FCursorTr = &tr;
    // As a client, the cursor is closed through transactionEnding when the transaction commits or
    // rolls back.
    tr.addClient(this);
    FRow.assign((FPrepared.layout->messageLength + 7) / 8, 0);
}

bool Statement::fetchNext()
{
    if (!FCursor)
        return false;
    // One Status object is created and reused for every fetch rather than one per row.
    if (!FFetchStatus)
        FFetchStatus = std::make_unique<Status>();
    Status &st = *FFetchStatus;
    // Anything but RESULT_OK is either the end of the rows or an error in st.
    const int rc = FCursor->fetchNext(&st, FRow.data());
    if (rc == Firebird::IStatus::RESULT_OK)
        return true;
    if (st.failed()) {
        try {
            checkOn(FDb, st);
        } catch (...) {
            // The cursor is closed before the error is rethrown, so a failed fetch leaves no
            // cursor open.
            closeCursor();
            throw;
        }
    }
    closeCursor();
    return false;
}

void Statement::closeCursor() noexcept
{
    if (!FCursor)
        return;
    Status st;
    // A successful close also releases the cursor; release is called only when close fails, so the
    // interface is freed once.
    FCursor->close(&st);
    if (st.failed())
        FCursor->release();
    FCursor = nullptr;
    // This removal is what lets Transaction::closeClients' loop end; its own removeClient
    // afterwards finds nothing.
    if (FCursorTr)
        FCursorTr->removeClient(this);
    FCursorTr = nullptr;
}

RawValue Statement::column(int index) const
{
    const RowLayout *layout = FPrepared.layout.get();
    if (!layout || index < 0 || size_t(index) >= layout->columns.size())
        throw Failure(QStringLiteral("Column %1 is out of range.").arg(index));
    return rawFromMessage(layout->columns[size_t(index)], row());
}

} // namespace fb
