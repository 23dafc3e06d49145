/*
 * Keeps one table's rows for a screen: the select's cursor is fetched a row at a time into a
 * packed buffer shared with the statement's output layout, and a row is copied into variants only
 * once it is posted or refreshed. Editing and inserting work on a separate buffer of variants
 * (FEdit), with a copy of the row as it was shown (FOriginal), and Post writes that buffer through
 * the insert or update statement. Each statement kind is prepared on first use and kept until its
 * text or the database changes. The select and transaction must be set before Open, and every
 * movement first posts a pending edit. TField is only a data set and a column index, so it always
 * reads the current row, including the edit buffer.
 */
#include "cData.h"

#include "Params.h"
#include "base/Seam.h"
#include "fb/Attachment.h"
#include "fb/Blob.h"
#include "fb/FbError.h"
#include "fb/Statement.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <cstring>
#include <firebird/Interface.h>

namespace {

// Turns a value set on a field into the type the column takes, so that binding and the later
// comparison with the stored row see the column's own type; a NULL or invalid value becomes a NULL
// variant, and a blob id passes through untouched.
QVariant convertForColumn(const fb::ColumnInfo &c, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    if (value.typeId() == qMetaTypeId<fb::BlobId>())
        return value;
    switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // Only unscaled integers stay integers; a scaled one (for example scale -2, two decimals)
        // falls through and is converted as a double, so the text "12.5" becomes 12.5.
        if (c.scale == 0) {
            qint64 n = 0;
            if (Params::toInteger(value, n))
                return QVariant::fromValue<qlonglong>(n);
            return value; // the server refuses it with its own message
        }
        [[fallthrough]];
    case SQL_FLOAT:
    case SQL_DOUBLE: {
        bool ok = false;
        // Text is trimmed first so " 3.5 " converts; a value that does not parse is kept as given.
        const double d = value.typeId() == QMetaType::QString
                             ? value.toString().trimmed().toDouble(&ok)
                             : value.toDouble(&ok);
        return ok ? QVariant(d) : value;
    }
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
        // A date alone becomes midnight of that day in local time.
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().startOfDay();
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        // Blank text means NULL rather than a date that fails to parse.
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return QVariant();
        return Params::toDateTime(value);
    case SQL_VARYING:
    case SQL_TEXT:
    case SQL_BLOB:
        // Bytes go to text and blob columns as they are; every other value goes as its text.
        if (value.typeId() == QMetaType::QByteArray)
            return value;
        return value.toString();
    default:
        return value;
    }
}

} // namespace

// The text of a packed column value, read without building a variant. Text is decoded as UTF-8,
// whole numbers are written as integers, and scaled or floating numbers use 15 significant digits,
// so a stored 0.1 reads "0.1" and not its full binary expansion.
QString FieldText(const fb::RawValue &raw)
{
    if (raw.null)
        return QString();
    const fb::ColumnInfo &c = *raw.column;
    if (c.isText())
        return QString::fromUtf8(raw.data, qsizetype(raw.size));
    if (c.isWholeNumber())
        return QString::number(raw.toInt64());
    if (c.type == SQL_DOUBLE || c.type == SQL_FLOAT || c.type == SQL_SHORT || c.type == SQL_LONG ||
        c.type == SQL_INT64)
        return QString::number(raw.toDouble(), 'g', 15);
    // Dates go through the local date and time, as a variant holds them.
    if (c.type == SQL_TIMESTAMP)
        return DateTimeText(raw.toVariant().toDateTime());
    // The remaining types go through TFieldValue's own conversion of the variant.
    return TFieldValue(QString(), raw.toVariant()).AsString();
}

// ---------------------------------------------------------------------------

QString TField::FieldName() const
{
    return FData->FieldName(FIndex);
}

// Built anew on each call, so it always reflects the current row and, in edit or insert, the edit
// buffer.
TFieldValue TField::current() const
{
    return TFieldValue(FieldName(), FData->CurrentValue(FIndex), FData->FieldSize(FIndex));
}

bool TField::IsNull() const
{
    return current().IsNull();
}

QVariant TField::Value() const
{
    return current().Value();
}

QString TField::AsString() const
{
    fb::RawValue raw;
    // The packed fast path applies only in browse on a fetched row; a blob needs CurrentValue,
    // which reads its content in place of its id.
    if (FData->CurrentRaw(FIndex, raw) && !raw.column->isBlob())
        return FieldText(raw);
    return current().AsString();
}

qint64 TField::AsInteger() const
{
    fb::RawValue raw;
    // A NULL or non-integer column takes the general path, which decides what NULL reads as.
    if (FData->CurrentRaw(FIndex, raw) && !raw.null && raw.column->isWholeNumber())
        return raw.toInt64();
    return current().AsInteger();
}

double TField::AsFloat() const
{
    return current().AsFloat();
}

QDateTime TField::AsDateTime() const
{
    return current().AsDateTime();
}

bool TField::AsBoolean() const
{
    return current().AsBoolean();
}

int TField::Size() const
{
    return FData->FieldSize(FIndex);
}

void TField::SetValue(const QVariant &value)
{
    // Raises unless the data set is in edit or insert state.
    FData->SetCurrentValue(FIndex, value);
}

// ---------------------------------------------------------------------------

TData::TData(fb::Attachment *db, fb::Transaction *tr, QObject *parent)
    : QObject(parent), FDb(db), FTr(tr)
{}

TData::~TData()
{
    // Closing also removes the data set from its transaction's clients.
    Close();
}

void TData::setSql(Kind kind, const QString &sql)
{
    // Closing first leaves no cursor open on a statement that is about to be replaced.
    Close();
    if (FSql[kind] == sql)
        return; // the prepared statement serves again (loads by id repeat the same text)
    FSql[kind] = sql;
    FStatements[kind].reset();
    // The locking refresh is built from the refresh text, so it must be prepared again too.
    if (kind == RefreshSql)
        FLockRefresh.reset();
}

void TData::SetSelectSQL(const QString &sql)
{
    setSql(SelectSql, sql);
}

void TData::SetInsertSQL(const QString &sql)
{
    setSql(InsertSql, sql);
}

void TData::SetUpdateSQL(const QString &sql)
{
    setSql(UpdateSql, sql);
}

void TData::SetDeleteSQL(const QString &sql)
{
    setSql(DeleteSql, sql);
}

void TData::SetRefreshSQL(const QString &sql)
{
    setSql(RefreshSql, sql);
}

void TData::SetDatabase(fb::Attachment *db)
{
    // Every statement was prepared on the old attachment, so all are dropped, and so are the
    // generator statement and any reserved keys: next 0 past last -1 means none are left.
    Close();
    FDb = db;
    for (auto &s : FStatements)
        s.reset();
    FSeq.reset();
    FReservedNext = 0;
    FReservedLast = -1;
    FLockRefresh.reset();
}

void TData::SetTransaction(fb::Transaction *tr)
{
    // Prepared statements belong to the attachment, not the transaction, so they are kept.
    Close();
    FTr = tr;
}

fb::Statement &TData::statement(Kind kind)
{
    // Prepared lazily and raised about only when first needed, so a data set without, say, a
    // delete statement works until a row is deleted.
    if (!FStatements[kind]) {
        if (!FDb)
            throw Failure(QStringLiteral("The data set has no database."));
        if (FSql[kind].isEmpty())
            throw Failure(QStringLiteral("The data set has no statement for this operation."));
        FStatements[kind] = std::make_unique<fb::Statement>(*FDb, FSql[kind]);
    }
    return *FStatements[kind];
}

void TData::SetParams(const QVariantList &values, const QStringList &codes)
{
    // Binds to the prepared select, so it has to follow SetSelectSQL: a changed select text drops
    // the statement and the values bound to it. They take effect at the next Open.
    Params::bind(statement(SelectSql), values, codes, Params::Mode::DataSet);
}

qint64 TData::GetSeq(const QString &generator)
{
    return takeKeys(generator, 1);
}

// The last of `count` values taken from the generator at once.
qint64 TData::takeKeys(const QString &generator, qint64 count)
{
    // gen_id adds count and returns the new value, the last of the block: with the generator at
    // 100 and count 5 the result is 105, and 101 to 105 are this caller's. The name is spliced
    // into the SQL text, so it is checked against the identifier pattern before a statement is
    // made for it; the statement is reused while the generator stays the same.
    try {
        // The name is checked once, when the statement for it is made.
        const bool known = FSeq && FSeqGenerator == generator;
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
        if (!known && !identifier.match(generator).hasMatch())
            throw Failure(QStringLiteral("'%1' is not a generator name").arg(generator));
        if (!FDb || !FTr)
            throw Failure(QStringLiteral("The data set has no database or transaction."));
        if (!known) {
            FSeq = std::make_unique<fb::Statement>(
                *FDb, QStringLiteral("select gen_id(") + generator +
                          QStringLiteral(", cast(:1 as bigint)) from dual"));
            FSeqGenerator = generator;
        }
        FSeq->setValue(0, QVariant::fromValue<qlonglong>(count));
        FSeq->openCursor(*FTr);
        if (!FSeq->fetchNext())
            throw Failure(QStringLiteral("Dual Table is empty. Aborting."));
        const qint64 value = FSeq->column(0).toInt64();
        FSeq->closeCursor();
        return value;
    } catch (const fb::DatabaseNotWritable &) {
        // Its cause is said in words where it is handled; the generator is not to blame.
        if (FSeq)
            FSeq->closeCursor();
        throw;
    } catch (const fb::ConnectionLost &) {
        // So is a lost connection.
        if (FSeq)
            FSeq->closeCursor();
        throw;
    } catch (const Failure &) {
        if (FSeq)
            FSeq->closeCursor();
        // Only the data set's own failures are reported here before being passed on.
        kit::showError(QStringLiteral("TData.GetSeq"));
        throw;
    }
}

void TData::ReserveKeys(int count)
{
    // Key values come from the generator named by KeyField; one key is not worth reserving, since
    // StampNewRecord would fetch it anyway.
    if (count <= 1 || KeyField.isEmpty())
        return;
    const qint64 last = takeKeys(KeyField, count);
    FReservedFor = KeyField;
    // With count 3 and last 42, keys 40 to 42 are handed out in turn by StampNewRecord, and only
    // while KeyField still names the same generator.
    FReservedNext = last - count + 1;
    FReservedLast = last;
}

void TData::requireActive() const
{
    if (FState == State::Inactive)
        throw Failure(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TData::setState(State state)
{
    // Signals only a real change, so repeated calls cost listeners nothing.
    if (FState == state)
        return;
    FState = state;
    emit stateChanged();
}

void TData::setCurrent(int row)
{
    FCurrent = row;
    emit currentChanged(row);
}

void TData::Open()
{
    // Opening an open data set changes nothing, so callers may call it freely.
    if (FState != State::Inactive)
        return;
    if (!FTr)
        throw Failure(QStringLiteral("The data set has no transaction."));
    fb::Statement &select = statement(SelectSql);
    select.openCursor(*FTr);
    // The packed buffer takes the select's output layout, and FieldCount and FieldName read it;
    // until Open there are no fields.
    FLayout = select.sharedOutputLayout();
    FPacked.reset(FLayout);
    // Close removes it from the transaction's clients again.
    FTr->addClient(this);
    FCursorDone = false;
    FRows.clear();
    FRowValues.clear();
    FPostedKeys.clear();
    FEdit.clear();
    FOriginal.clear();
    FState = State::Browse;
    // Only the first row is fetched: Eof and the current row (0 or -1) follow from whether the
    // cursor had one. State is set directly so that rowsReset reaches listeners before
    // stateChanged.
    fetchOne();
    FCurrent = FRows.empty() ? -1 : 0;
    FBof = true;
    FEof = FRows.empty();
    emit rowsReset();
    emit stateChanged();
    emit currentChanged(FCurrent);
}

void TData::Close()
{
    if (FState == State::Inactive)
        return;
    if (FStatements[SelectSql])
        FStatements[SelectSql]->closeCursor();
    if (FTr)
        FTr->removeClient(this);
    FCursorDone = true;
    FRows.clear();
    FRowValues.clear();
    FPostedKeys.clear();
    FPacked.reset(nullptr);
    FEdit.clear();
    FOriginal.clear();
    FCurrent = -1;
    FEof = FBof = true;
    FState = State::Inactive;
    emit rowsReset();
    emit stateChanged();
}

// Returns false at the end of the cursor, and from then on without asking it again.
bool TData::fetchOne()
{
    while (!FCursorDone) {
        fb::Statement &select = *FStatements[SelectSql];
        if (!select.fetchNext()) {
            FCursorDone = true;
            // Once the cursor is done it can return no more of this data set's own inserts, so
            // their keys are no longer needed.
            FPostedKeys.clear();
            return false;
        }
        // The transaction sees its own inserts, so the open cursor may return a row that Post
        // already put into the buffer; such a row is skipped by its key.
        if (!FPostedKeys.empty() && !KeyField.isEmpty()) {
            // A row this data set inserted itself is already in the buffer.
            const int key = FLayout->indexOf(KeyField);
            if (key >= 0 && FPostedKeys.count(select.column(key).toInt64()))
                continue;
        }
        // A values index of -1 means the row is read from the packed buffer.
        FRows.push_back(Row{FPacked.pack(select.row()), -1});
        return true;
    }
    return false;
}

bool TData::CanFetchMore() const
{
    return FState != State::Inactive && !FCursorDone;
}

int TData::FetchMore(int count)
{
    const int first = int(FRows.size());
    // Stops early at the end of the cursor; the return value counts only the rows actually added,
    // and listeners get one signal for the whole range.
    for (int i = 0; i < count && fetchOne(); ++i) {
    }
    const int last = int(FRows.size()) - 1;
    if (last >= first)
        emit rowsAppended(first, last);
    return last - first + 1;
}

void TData::FetchAll()
{
    const int first = int(FRows.size());
    while (fetchOne()) {
    }
    const int last = int(FRows.size()) - 1;
    if (last >= first)
        emit rowsAppended(first, last);
}

bool TData::IsEmpty()
{
    // An inactive data set counts as empty instead of raising.
    return FState == State::Inactive || FRows.empty();
}

int TData::FieldCount() const
{
    return FLayout ? int(FLayout->columns.size()) : 0;
}

QString TData::FieldName(int index) const
{
    if (!FLayout || index < 0 || index >= FieldCount())
        throw Failure(QStringLiteral("Field index %1 out of range").arg(index));
    return FLayout->columns[size_t(index)].name;
}

int TData::FieldIndex(const QString &name) const
{
    return FLayout ? FLayout->indexOf(name) : -1;
}

int TData::FieldSize(int index) const
{
    // Returns 0 out of range instead of raising, unlike FieldName.
    if (!FLayout || index < 0 || index >= FieldCount())
        return 0;
    return FLayout->columns[size_t(index)].charLength();
}

TField TData::FieldByName(const QString &name)
{
    requireActive();
    const int index = FieldIndex(name);
    if (index < 0)
        throw Failure(QStringLiteral("Field '%1' not found").arg(name));
    return TField(this, index);
}

// A posted or refreshed row is held as variants in FRowValues; any other row is read from the
// packed buffer.
QVariant TData::rowValue(const Row &row, int column) const
{
    if (row.values >= 0)
        return FRowValues[size_t(row.values)][size_t(column)];
    return FPacked.value(row.packed, column).toVariant();
}

std::vector<QVariant> TData::rowValues(const Row &row) const
{
    if (row.values >= 0)
        return FRowValues[size_t(row.values)];
    std::vector<QVariant> values(static_cast<size_t>(FieldCount()));
    for (int i = 0; i < FieldCount(); ++i)
        values[size_t(i)] = rowValue(row, i);
    return values;
}

// Replaces a blob id with its content, decoded as UTF-8 for a text blob, and needs both the
// database and the transaction.
QVariant TData::readBlobs(int column, const QVariant &value)
{
    if (value.typeId() != qMetaTypeId<fb::BlobId>())
        return value;
    const QByteArray bytes = fb::readBlob(*FDb, *FTr, value.value<fb::BlobId>());
    if (FLayout->columns[size_t(column)].isTextBlob())
        return QString::fromUtf8(bytes);
    return bytes;
}

QVariant TData::Value(int row, int column)
{
    requireActive();
    if (column < 0 || column >= FieldCount())
        throw Failure(QStringLiteral("Field index %1 out of range").arg(column));
    // The row being edited shows its unsaved values.
    if ((FState == State::Edit || FState == State::Insert) && row == FCurrent)
        return CurrentValue(column);
    // A row not yet fetched reads as NULL; this does not fetch.
    if (row < 0 || size_t(row) >= FRows.size())
        return QVariant();
    return readBlobs(column, rowValue(FRows[size_t(row)], column));
}

bool TData::CurrentRaw(int column, fb::RawValue &raw) const
{
    // False tells the caller to take the variant path: outside browse, on a row held as variants,
    // or on an appended row that has no packed data.
    if (FState != State::Browse || FCurrent < 0 || column < 0 || column >= FieldCount())
        return false;
    const Row &row = FRows[size_t(FCurrent)];
    if (row.values >= 0 || !row.packed)
        return false;
    raw = FPacked.value(row.packed, column);
    return true;
}

QVariant TData::CurrentValue(int column)
{
    requireActive();
    if (column < 0 || column >= FieldCount())
        throw Failure(QStringLiteral("Field index %1 out of range").arg(column));
    if (FState == State::Edit || FState == State::Insert) {
        QVariant &v = FEdit[size_t(column)];
        // The content is stored in the edit buffer in place of the id, so it is read once per edit
        // and Post binds the content.
        v = readBlobs(column, v);
        return v;
    }
    if (FCurrent < 0)
        return QVariant();
    return readBlobs(column, rowValue(FRows[size_t(FCurrent)], column));
}

void TData::SetCurrentValue(int column, const QVariant &value)
{
    if (FState != State::Edit && FState != State::Insert)
        throw Failure(QStringLiteral("Dataset not in edit or insert mode"));
    if (column < 0 || column >= FieldCount())
        throw Failure(QStringLiteral("Field index %1 out of range").arg(column));
    // The value is converted to the column's type before it is stored, so Post binds what the
    // column stores.
    FEdit[size_t(column)] = convertForColumn(FLayout->columns[size_t(column)], value);
    emit rowChanged(FCurrent);
}

void TData::StampNewRecord()
{
    if (FState != State::Edit && FState != State::Insert)
        Edit();
    // The audit columns are named from FieldPrefix, as in "<prefix>_date" and "<prefix>_user_id";
    // both must exist or FieldByName raises.
    FieldByName(FieldPrefix + QStringLiteral("_date")).SetValue(QDateTime::currentDateTime());
    FieldByName(FieldPrefix + QStringLiteral("_user_id")).SetAsInteger(UserId);
    const bool reserved = FReservedNext <= FReservedLast && FReservedFor == KeyField;
    // A reserved key is used first; otherwise one is taken from the generator named by KeyField.
    const qint64 key = reserved ? FReservedNext++ : GetSeq(KeyField);
    FieldByName(KeyField).SetAsInteger(key);
}

void TData::Append()
{
    requireActive();
    // A pending edit is posted first, and if it is refused nothing is appended.
    if (FState == State::Edit || FState == State::Insert)
        Post();
    // An appended row has no packed data, only the edit buffer, until Post gives it values.
    FRows.push_back(Row{nullptr, -1});
    FEdit.assign(size_t(FieldCount()), QVariant());
    FOriginal.clear();
    FCurrent = int(FRows.size()) - 1;
    FState = State::Insert;
    try {
        StampNewRecord();
    } catch (...) {
        // The new row never appears: it has no key.
        FRows.pop_back();
        FEdit.clear();
        // After a failure the current row becomes the last one, not the row that was current
        // before.
        FCurrent = FRows.empty() ? -1 : int(FRows.size()) - 1;
        FState = State::Browse;
        throw;
    }
    FBof = FEof = false;
    emit rowInserted(FCurrent);
    emit stateChanged();
    emit currentChanged(FCurrent);
}

void TData::Edit()
{
    requireActive();
    if (FState == State::Edit || FState == State::Insert)
        return;
    if (FRows.empty()) {
        // Editing an empty data set starts a new row, as the data set protocol has it.
        Append();
        return;
    }
    // Starts from the row as it is shown, posted values included.
    FEdit = rowValues(FRows[size_t(FCurrent)]);
    // Kept only for the row being edited, so fetching costs nothing more.
    FOriginal = FEdit;
    setState(State::Edit);
}

qint64 TData::keyOf(const std::vector<QVariant> &values) const
{
    const int key = FieldIndex(KeyField);
    // A data set without a key column reports 0.
    return key >= 0 ? values[size_t(key)].toLongLong() : 0;
}

void TData::bindFromRow(fb::Statement &s, const std::vector<QVariant> &values)
{
    // Parameters are matched to columns by name, so each statement's parameter names must be
    // column names of the select; a parameter that names no column raises before anything is run.
    for (int i = 0; i < s.paramCount(); ++i) {
        const int column = FieldIndex(s.paramName(i));
        if (column < 0)
            throw Failure(QStringLiteral("Field '%1' not found").arg(s.paramName(i)));
        s.setValue(i, values[size_t(column)]);
    }
}

void TData::Post()
{
    requireActive();
    if (FState != State::Edit && FState != State::Insert)
        return;
    const bool inserting = FState == State::Insert;
    fb::Statement &s = statement(inserting ? InsertSql : UpdateSql);
    // An update first checks that nobody changed the stored row since Edit.
    if (!inserting)
        requireUnchangedSinceEdit();
    bindFromRow(s, FEdit);
    s.execute(*FTr); // a refusal leaves the row in edit, to be corrected or cancelled
    Row &row = FRows[size_t(FCurrent)];
    // The posted values become the row's own, held as variants from now on.
    setRowValues(row, std::move(FEdit));
    FEdit.clear();
    FOriginal.clear();
    // Remembered only while the cursor is still open, so that fetchOne does not return the same
    // row again.
    if (inserting && !FCursorDone)
        FPostedKeys.insert(keyOf(FRowValues[size_t(row.values)]));
    setState(State::Browse);
    emit rowChanged(FCurrent);
}

void TData::setRowValues(Row &row, std::vector<QVariant> values)
{
    if (row.values < 0) {
        row.values = int(FRowValues.size());
        FRowValues.push_back(std::move(values));
    } else {
        FRowValues[size_t(row.values)] = std::move(values);
    }
}

fb::Statement &TData::lockingRefresh()
{
    if (!FLockRefresh)
        FLockRefresh =
            std::make_unique<fb::Statement>(*FDb, FSql[RefreshSql] + QStringLiteral(" with lock"));
    return *FLockRefresh;
}

void TData::requireUnchangedSinceEdit()
{
    // Without a refresh statement the row cannot be read again by its key.
    if (FOriginal.empty() || FSql[RefreshSql].isEmpty())
        return;
    // Only what the update writes can be overwritten: a statement that sets one
    // flag by key leaves every other column to whoever changed it.
    const fb::Statement &update = statement(UpdateSql);
    QSet<QString> written;
    // Parameter names are lower-cased so that they match the refresh columns whatever their case.
    for (int i = 0; i < update.paramCount(); ++i)
        written.insert(update.paramName(i).toLower());
    // The plain read finds most conflicts without holding a lock the other
    // workstation would then wait on; the locking read closes the gap up to the
    // update, which then cannot be overtaken.
    compareWithStored(statement(RefreshSql), written);
    try {
        compareWithStored(lockingRefresh(), written);
    } catch (const fb::FbError &e) {
        const long code = e.gdsCode();
        // A lock that another workstation holds or that it has just taken means the row is being
        // changed there, so it is reported as a conflict; every other error passes unchanged.
        if (code == isc_deadlock || code == isc_update_conflict || code == isc_lock_conflict)
            throw ERecordConflict(ERecordConflict::Kind::Changed,
                                  QStringLiteral("%1 was changed on another workstation after "
                                                 "it was shown here, so your changes were not "
                                                 "saved.")
                                      .arg(recordWords()));
        throw;
    }
}

void TData::compareWithStored(fb::Statement &s, const QSet<QString> &written)
{
    // Bound from the original values, so the row is looked up by the key it had when shown.
    bindFromRow(s, FOriginal);
    s.openCursor(*FTr);
    if (!s.fetchNext())
        throw ERecordConflict(ERecordConflict::Kind::Deleted,
                              QStringLiteral("%1 was deleted on another workstation after it was "
                                             "shown here, so your changes were not saved.")
                                  .arg(recordWords()));
    const fb::RowLayout &layout = s.outputLayout();
    bool same = true;
    try {
        // Only columns that are both in the data set and written by the update are compared, and
        // the loop stops at the first difference.
        for (int from = 0; same && from < int(layout.columns.size()); ++from) {
            const fb::ColumnInfo &c = layout.columns[size_t(from)];
            const int column = FieldIndex(c.name);
            if (column >= 0 && written.contains(c.name.toLower()))
                same = sameStored(c, FOriginal[size_t(column)], s.column(from).toVariant());
        }
    } catch (...) {
        // The cursor is closed on every path, so the statement can be opened again by the next
        // post.
        s.closeCursor();
        throw;
    }
    s.closeCursor();
    if (!same)
        throw ERecordConflict(ERecordConflict::Kind::Changed,
                              QStringLiteral("%1 was changed on another workstation after it was "
                                             "shown here, so your changes were not saved.")
                                  .arg(recordWords()));
}

QByteArray TData::blobBytes(const QVariant &value)
{
    if (value.typeId() == qMetaTypeId<fb::BlobId>())
        return fb::readBlob(*FDb, *FTr, value.value<fb::BlobId>());
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    // Text is compared as its UTF-8 bytes.
    return value.toString().toUtf8();
}

// Compares a value held for the row with the stored one as the column stores it:
// a value this data set posted itself went through the column's own type (a
// timestamp keeps tenths of milliseconds, a date no time), and a blob's id says
// nothing about its content once it was written again.
bool TData::sameStored(const fb::ColumnInfo &c, const QVariant &held, const QVariant &stored)
{
    const bool heldNull = !held.isValid() || held.isNull();
    const bool storedNull = !stored.isValid() || stored.isNull();
    // NULL equals only NULL.
    if (heldNull || storedNull)
        return heldNull == storedNull;
    switch (c.type) {
    case SQL_BLOB:
        // The same blob id means the same content, so nothing is read.
        if (held.typeId() == qMetaTypeId<fb::BlobId>() &&
            held.value<fb::BlobId>() == stored.value<fb::BlobId>())
            return true;
        return blobBytes(held) == blobBytes(stored);
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (c.scale == 0)
            return held.toLongLong() == stored.toLongLong();
        // Scaled values are compared as the integers the column stores: at scale -2 a held 12.3,
        // which is not exact as a double, and a stored 12.30 both round to 1230.
        return qRound64(held.toDouble() * std::pow(10.0, -c.scale)) ==
               qRound64(stored.toDouble() * std::pow(10.0, -c.scale));
    case SQL_FLOAT:
        // A FLOAT column stores single precision, so both sides are cut to float first.
        return float(held.toDouble()) == float(stored.toDouble());
    case SQL_DOUBLE:
        // Both sides are the stored bits or the very double that was posted.
        return held.toDouble() == stored.toDouble();
    case SQL_TIMESTAMP:
        return held.toDateTime() == stored.toDateTime();
    case SQL_TYPE_DATE:
        // The held value may be midnight of the date that convertForColumn made, so only the dates
        // are compared.
        return held.toDateTime().date() == stored.toDate();
    case SQL_TEXT: {
        // A fixed-width column pads what was posted with spaces.
        static const QRegularExpression trailing(QStringLiteral(" +$"));
        return held.toString().remove(trailing) == stored.toString().remove(trailing);
    }
    case SQL_VARYING:
        return held.toString() == stored.toString();
    default:
        return held == stored;
    }
}

QString TData::recordWords() const
{
    // The row's name, from NameField in the original values, when it has one; otherwise its id, as
    // in "The record with id 42".
    const QString kind = RecordKind.isEmpty() ? QStringLiteral("record") : RecordKind;
    const int nameColumn = NameField.isEmpty() ? -1 : FieldIndex(NameField);
    const QString name = nameColumn >= 0 && size_t(nameColumn) < FOriginal.size()
                             ? FOriginal[size_t(nameColumn)].toString().trimmed()
                             : QString();
    if (!name.isEmpty())
        return QStringLiteral("The %1 \"%2\"").arg(kind, name);
    return QStringLiteral("The %1 with id %2").arg(kind).arg(keyOf(FOriginal));
}

void TData::Cancel()
{
    // Cancelling an insert removes the appended row and keeps the same index, or the last row;
    // cancelling an edit discards the edit buffer; in browse nothing happens.
    if (FState == State::Insert) {
        const int removed = FCurrent;
        FRows.erase(FRows.begin() + removed);
        FEdit.clear();
        FOriginal.clear();
        FCurrent = std::min(removed, int(FRows.size()) - 1);
        FEof = FRows.empty();
        setState(State::Browse);
        emit rowRemoved(removed);
        emit currentChanged(FCurrent);
    } else if (FState == State::Edit) {
        FEdit.clear();
        FOriginal.clear();
        setState(State::Browse);
        emit rowChanged(FCurrent);
    }
}

void TData::Delete()
{
    requireActive();
    // A row that was never posted is just dropped.
    if (FState == State::Insert) {
        Cancel();
        return;
    }
    if (FRows.empty())
        throw Failure(QStringLiteral("Cannot perform this operation on an empty dataset"));
    fb::Statement &s = statement(DeleteSql);
    // Bound from the stored row values, not the edit buffer, so a pending edit is discarded along
    // with the row.
    bindFromRow(s, rowValues(FRows[size_t(FCurrent)]));
    s.execute(*FTr);
    FEdit.clear();
    FOriginal.clear();
    const int removed = FCurrent;
    FRows.erase(FRows.begin() + removed);
    // When the deleted row was the last one fetched, the next row from the cursor takes its place;
    // only at the end of the cursor does the current row step back.
    if (size_t(FCurrent) >= FRows.size() && !fetchOne())
        FCurrent = int(FRows.size()) - 1;
    FEof = FRows.empty();
    setState(State::Browse);
    emit rowRemoved(removed);
    emit currentChanged(FCurrent);
}

void TData::Refresh()
{
    requireActive();
    // Nothing is refreshed during an edit or insert, so unsaved values are never overwritten.
    if (FState == State::Edit || FState == State::Insert || FCurrent < 0)
        return;
    fb::Statement &s = statement(RefreshSql);
    bindFromRow(s, rowValues(FRows[size_t(FCurrent)]));
    s.openCursor(*FTr);
    if (s.fetchNext()) {
        const fb::RowLayout &layout = s.outputLayout();
        std::vector<QVariant> values(static_cast<size_t>(FieldCount()));
        for (int i = 0; i < FieldCount(); ++i) {
            // Matched by name; a column the refresh does not return becomes NULL.
            const int from = layout.indexOf(FieldName(i));
            if (from >= 0)
                values[size_t(i)] = s.column(from).toVariant();
        }
        setRowValues(FRows[size_t(FCurrent)], std::move(values));
        s.closeCursor();
        emit rowChanged(FCurrent);
    } else {
        // The row is gone from the database.
        const int removed = FCurrent;
        FRows.erase(FRows.begin() + removed);
        FCurrent = std::min(removed, int(FRows.size()) - 1);
        emit rowRemoved(removed);
        emit currentChanged(FCurrent);
    }
}

void TData::First()
{
    requireActive();
    // Every movement posts a pending edit first, so a refused post stops the movement with its
    // error.
    Post();
    FBof = true;
    FEof = FRows.empty();
    setCurrent(FRows.empty() ? -1 : 0);
}

void TData::Next()
{
    requireActive();
    Post();
    // At the end of the buffer one more row is fetched before Eof is set.
    if (size_t(FCurrent + 1) < FRows.size() || FetchMore(1) == 1) {
        FBof = false;
        FEof = false;
        setCurrent(FCurrent + 1);
    } else {
        FEof = true;
    }
}

void TData::Prior()
{
    requireActive();
    Post();
    if (FCurrent > 0) {
        FEof = false;
        FBof = false;
        setCurrent(FCurrent - 1);
    } else {
        FBof = true;
    }
}

void TData::Last()
{
    requireActive();
    Post();
    // Fetches the rest of the cursor.
    FetchAll();
    FEof = true;
    FBof = FRows.empty();
    setCurrent(int(FRows.size()) - 1);
}

bool TData::MoveTo(int row)
{
    requireActive();
    Post();
    // Fetches in blocks of 256 until the row is in the buffer or the cursor is done.
    while (size_t(row) >= FRows.size() && FetchMore(256) > 0) {
    }
    if (row < 0 || size_t(row) >= FRows.size())
        return false;
    FBof = FEof = false;
    setCurrent(row);
    return true;
}

bool TData::Locate(const QString &field, const QVariant &value)
{
    requireActive();
    const int column = FieldIndex(field);
    if (column < 0)
        throw Failure(QStringLiteral("Field '%1' not found").arg(field));
    for (int row = 0;; ++row) {
        // Searches from the first row, fetching in blocks of 256 as it goes; the first match
        // becomes current through MoveTo, which posts a pending edit.
        if (size_t(row) >= FRows.size() && FetchMore(256) == 0)
            return false;
        const QVariant v = Value(row, column);
        const bool equal =
            value.typeId() == QMetaType::QString ? v.toString() == value.toString() : v == value;
        if (equal)
            return MoveTo(row);
    }
}
