#pragma once

#include "FieldValue.h"
#include "base/Failure.h"
#include "fb/PackedRows.h"
#include "fb/Transaction.h"
#include "fb/Value.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <unordered_set>
#include <vector>

namespace fb {
class Attachment;
class Statement;
} // namespace fb

class TData;

// The text TFieldValue::AsString gives for a fetched value; texts and numbers
// are read straight from the fetched bytes, without a variant between.
QString FieldText(const fb::RawValue &raw);

// Posting an edit found that another transaction changed or deleted the row
// after this data set read it; nothing was written.
class ERecordConflict : public Failure {
public:
    enum class Kind { Changed, Deleted };
    ERecordConflict(Kind kind, const QString &message) : Failure(message), FKind(kind) {}
    Kind kind() const noexcept { return FKind; }

private:
    Kind FKind;
};

// A column of the current row of a TData, by position.
class TField {
public:
    TField(TData *data, int index) : FData(data), FIndex(index) {}

    QString FieldName() const;
    int Index() const { return FIndex; }
    bool IsNull() const;
    QVariant Value() const;
    QString AsString() const;
    qint64 AsInteger() const;
    double AsFloat() const;
    QDateTime AsDateTime() const;
    bool AsBoolean() const;
    int Size() const;

    void SetValue(const QVariant &value);
    void SetAsString(const QString &value) { SetValue(value); }
    void SetAsInteger(qint64 value) { SetValue(QVariant::fromValue<qlonglong>(value)); }
    void SetAsFloat(double value) { SetValue(value); }
    void SetAsDateTime(const QDateTime &value) { SetValue(value); }
    void Clear() { SetValue(QVariant()); }

private:
    TFieldValue current() const;
    TData *FData;
    int FIndex;
};

// An editable, buffered data set over the five statements of one table: select,
// refresh, insert, update and delete. Rows come from the select's cursor as they
// are needed (navigation or a view scrolling), so opening a large table costs the
// rows looked at. A new row is stamped with its audit columns and its generated
// key when it is appended; posting runs the insert or update statement with every
// "?column" parameter bound from the row. Before an edit is posted the row is read
// again by its key (with the refresh statement, then once more locking it) and the
// columns the update writes are compared with the values they had when the edit
// began: a row another workstation changed or deleted meanwhile raises
// ERecordConflict and stays in edit. A statement of the same transaction that
// changes a row held here must be followed by Refresh, or the next post takes it
// for another workstation's change. All statements run in the transaction given by
// the owner, which alone commits or rolls back.
class TData : public QObject, private fb::TransactionClient {
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit TData(fb::Attachment *db = nullptr, fb::Transaction *tr = nullptr,
                   QObject *parent = nullptr);
    ~TData() override;

    void SetSelectSQL(const QString &sql);
    void SetInsertSQL(const QString &sql);
    void SetUpdateSQL(const QString &sql);
    void SetDeleteSQL(const QString &sql);
    void SetRefreshSQL(const QString &sql);
    const QString &SelectSQL() const { return FSql[SelectSql]; }

    QString KeyField;
    QString FieldPrefix;
    qint64 UserId = 0;
    // How conflict messages name a row: its kind in words ("vendor") and the
    // column holding its name (the key stands in when empty).
    QString RecordKind;
    QString NameField;

    void SetDatabase(fb::Attachment *db);
    void SetTransaction(fb::Transaction *tr);
    fb::Attachment *Database() const { return FDb; }
    fb::Transaction *Transaction() const { return FTr; }

    // Binds the select statement's ":1", ":2" ... parameters.
    void SetParams(const QVariantList &values, const QStringList &codes);
    // The next value of a generator (shows "TData.GetSeq" when it fails).
    qint64 GetSeq(const QString &generator);
    // Takes the keys of the next `count` rows appended from the key field's generator
    // in one step; a key left unused is a gap in the numbers, as a cancelled row's is.
    void ReserveKeys(int count);

    // Data set operations.
    void Open();
    void Close();
    bool Active() const { return FState != State::Inactive; }
    State GetState() const { return FState; }
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Re-reads the current row by its key with the refresh statement.
    void Refresh();

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    bool IsEmpty();
    int RecNo() const { return FCurrent; }
    // Moves to a row (fetching up to it); false when there is no such row.
    bool MoveTo(int row);
    // Finds the first row whose column equals value, fetching as it goes.
    bool Locate(const QString &field, const QVariant &value);

    // Rows fetched so far, and whether the cursor has more.
    int RecordCount() const { return int(FRows.size()); }
    bool CanFetchMore() const;
    // Fetches up to count more rows; returns how many came.
    int FetchMore(int count);
    void FetchAll();

    int FieldCount() const;
    QString FieldName(int index) const;
    int FieldIndex(const QString &name) const;
    TField FieldByName(const QString &name);
    TField Field(int index) { return TField(this, index); }
    int FieldSize(int index) const;

    // The value of any buffered row (for views); blobs give their text.
    QVariant Value(int row, int column);
    QVariant CurrentValue(int column);
    // The current row's value as fetched, without conversion; false when the row
    // is being edited or was re-read (then CurrentValue holds it).
    bool CurrentRaw(int column, fb::RawValue &raw) const;
    void SetCurrentValue(int column, const QVariant &value);

signals:
    void stateChanged();
    void currentChanged(int row);
    void rowChanged(int row);
    void rowsReset();
    void rowsAppended(int first, int last);
    void rowInserted(int row);
    void rowRemoved(int row);

private:
    enum Kind { SelectSql, RefreshSql, InsertSql, UpdateSql, DeleteSql, KindCount };

    // A plain pair, so that a million of them are appended and moved as bytes.
    struct Row {
        const char *packed = nullptr; // as fetched
        int values = -1;              // in FRowValues, once posted or refreshed
    };

    void transactionEnding() override { Close(); }
    fb::Statement &statement(Kind kind);
    void setSql(Kind kind, const QString &sql);
    void requireActive() const;
    bool fetchOne();
    QVariant rowValue(const Row &row, int column) const;
    QVariant readBlobs(int column, const QVariant &value);
    std::vector<QVariant> rowValues(const Row &row) const;
    void bindFromRow(fb::Statement &s, const std::vector<QVariant> &values);
    void StampNewRecord();
    qint64 takeKeys(const QString &generator, qint64 count);
    void setState(State state);
    void setCurrent(int row);
    qint64 keyOf(const std::vector<QVariant> &values) const;
    // Keeps values as the row's own, in place of what it had.
    void setRowValues(Row &row, std::vector<QVariant> values);
    fb::Statement &lockingRefresh();
    void requireUnchangedSinceEdit();
    void compareWithStored(fb::Statement &s, const QSet<QString> &written);
    QByteArray blobBytes(const QVariant &value);
    bool sameStored(const fb::ColumnInfo &column, const QVariant &held, const QVariant &stored);
    QString recordWords() const;

    fb::Attachment *FDb;
    fb::Transaction *FTr;
    QString FSql[KindCount];
    std::unique_ptr<fb::Statement> FStatements[KindCount];
    std::unique_ptr<fb::Statement> FSeq;
    QString FSeqGenerator; // the generator FSeq reads
    QString FReservedFor;  // the generator of the keys reserved
    qint64 FReservedNext = 0;
    qint64 FReservedLast = -1;
    std::unique_ptr<fb::Statement> FLockRefresh;
    std::shared_ptr<const fb::RowLayout> FLayout;
    std::vector<Row> FRows;
    std::vector<std::vector<QVariant>> FRowValues;
    fb::PackedRows FPacked;
    bool FCursorDone = true;
    std::unordered_set<qint64> FPostedKeys; // rows inserted while the cursor is still open
    State FState = State::Inactive;
    int FCurrent = -1;
    bool FEof = true;
    bool FBof = true;
    std::vector<QVariant> FEdit;
    std::vector<QVariant> FOriginal; // the edited row as it was read, for the post's check
};
