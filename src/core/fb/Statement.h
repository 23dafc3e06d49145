#pragma once

#include "SqlParams.h"
#include "Transaction.h"
#include "Value.h"

#include <QDateTime>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
} // namespace Firebird

namespace fb {

class Attachment;
class Status;

// A prepared statement with its parameters and, for a select, its cursor.
// Parameters are written ":1" or "?name" in the text (see parseParams); their
// values stay bound between executions until changed or cleared. The text is
// prepared once, on first use, and again only after a reconnect; a statement of
// the same text that ran in the same transaction before hands its preparation on.
class Statement : private TransactionClient {
public:
    Statement(Attachment &db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    const QString &sql() const { return FSql; }
    Attachment &database() const { return FDb; }

    // Parameters, by position from 0 or by name (every marker of that name).
    int paramCount() const { return int(FParsed.names.size()); }
    const QString &paramName(int position) const { return FParsed.names[size_t(position)]; }
    std::vector<int> positionsOf(const QString &name) const;
    void clearParams();
    void setNull(int position);
    void setString(int position, const QString &value);
    void setInt(int position, qint64 value);
    void setDouble(int position, double value);
    void setFloat(int position, float value);
    void setDateTime(int position, const QDateTime &value);
    void setBlobId(int position, BlobId value);
    void setBytes(int position, const QByteArray &value);
    // Binds by the variant's own type (string, integer, double, date-time, blob id).
    void setValue(int position, const QVariant &value);

    void prepare(Transaction &tr);
    bool isSelect(Transaction &tr);
    // The server's access plan for the statement (prepared in tr), as its tools print it.
    QString plan(Transaction &tr);
    // Runs a statement that returns no cursor.
    void execute(Transaction &tr);
    // The rows the last execute inserted, updated or deleted.
    quint64 affectedRecords();
    // Opens the cursor; rows come one by one with fetchNext.
    void openCursor(Transaction &tr);
    // Fetches the next row into the row buffer; false at the end (the cursor is then closed).
    bool fetchNext();
    bool cursorOpen() const { return FCursor != nullptr; }
    void closeCursor() noexcept;

    const RowLayout &outputLayout();
    const std::shared_ptr<const RowLayout> &sharedOutputLayout();
    const char *row() const
    {
        return FRow.data() ? reinterpret_cast<const char *>(FRow.data()) : nullptr;
    }
    RawValue column(int index) const;
    Transaction *cursorTransaction() const { return FCursorTr; }

    // Frees the server statement (before a disconnect); it is prepared again on next use.
    void unprepare() noexcept;

private:
    enum class Kind { Unset, Null, String, Int, Double, Float, DateTime, BlobId, Bytes };
    struct Param {
        Kind kind = Kind::Unset;
        QByteArray text;
        qint64 i = 0;
        double d = 0;
        std::int32_t date = 0;
        std::uint32_t time = 0;
        BlobId blob;
    };
    static Param makeParam(Kind kind)
    {
        Param p;
        p.kind = kind;
        return p;
    }

    // How one parameter travels in the input message: the kind sent (a text bound to
    // a blob column travels as the id of a blob written for it) and, for texts, the
    // declared length.
    struct InputSlot {
        Kind kind = Kind::Unset;
        unsigned length = 0;
        bool operator==(const InputSlot &) const = default;
    };

    void transactionEnding() override { closeCursor(); }
    Param &param(int position);
    // Makes the input message of the bound values, in three steps: what each value
    // travels as (writing blobs), the message layout (kept while the slots stay the
    // same), the values copied into the message.
    void buildInput(Transaction &tr);
    std::vector<InputSlot> inputSlots(Transaction &tr, std::vector<BlobId> &blobs);
    void describeInput(const std::vector<InputSlot> &inputs);
    void fillInput(const std::vector<InputSlot> &inputs, const std::vector<BlobId> &blobs);
    void releaseInputMeta() noexcept;
    // Hands the prepared statement to the transaction it last ran in, while that
    // one is still going, else frees it.
    void keepOrFree() noexcept;

    Attachment &FDb;
    QString FSql;
    ParsedSql FParsed;
    Prepared FPrepared;
    Transaction *FLastTr = nullptr; // compared with the live transactions, never followed blindly
    Firebird::IMessageMetadata *FInMeta = nullptr; // built for the bound kinds
    std::vector<InputSlot> FInSlots;               // what FInMeta was built for
    std::vector<std::uint64_t> FInBuffer;
    std::vector<std::uint64_t> FRow;
    std::vector<Param> FParams;
    Firebird::IResultSet *FCursor = nullptr;
    Transaction *FCursorTr = nullptr;
    std::unique_ptr<Status> FFetchStatus;
};

} // namespace fb
