/*
 * Runs one SQL text at a time against an attachment and a transaction. The statement is built from
 * the text on first use and dropped when the text or the database changes, so parameters must be
 * bound after SetSQL; Prepare does both in that order. Execute opens a cursor for a select and
 * fetches its first row, or else just executes. Next fetches until Eof.
 */
#include "cSimpleData.h"

#include "Params.h"
#include "base/Failure.h"
#include "fb/Attachment.h"
#include "fb/Blob.h"
#include "fb/Statement.h"

TSimpleData::TSimpleData(fb::Attachment *db, fb::Transaction *tr) : FDb(db), FTr(tr) {}

TSimpleData::~TSimpleData() = default;

void TSimpleData::SetDatabase(fb::Attachment *db)
{
    Close();
    FDb = db;
    // The old statement belongs to the previous attachment, so it is dropped and rebuilt on next
    // use.
    FStatement.reset();
}

void TSimpleData::SetTransaction(fb::Transaction *tr)
{
    Close();
    // The statement is kept, since only execution takes the transaction.
    FTr = tr;
}

fb::Statement &TSimpleData::Statement()
{
    if (!FStatement) {
        if (!FDb)
            throw Failure(QStringLiteral("The query has no database."));
        FStatement = std::make_unique<fb::Statement>(*FDb, FSql);
    }
    return *FStatement;
}

void TSimpleData::SetSQL(const QString &sql)
{
    Close();
    FSql = sql;
    FStatement.reset();
}

void TSimpleData::SetParams(const QVariantList &values, const QStringList &codes)
{
    Params::bind(Statement(), values, codes, Params::Mode::Plain);
}

void TSimpleData::Prepare(const QString &sql, const QVariantList &values, const QStringList &codes)
{
    SetSQL(sql);
    SetParams(values, codes);
}

void TSimpleData::Execute()
{
    if (!FTr)
        throw Failure(QStringLiteral("The query has no transaction."));
    fb::Statement &s = Statement();
    // Closes any cursor left by an earlier run and restarts the count at zero before running
    // again.
    Close();
    if (s.isSelect(*FTr)) {
        s.openCursor(*FTr);
        FEof = false;
        fetch();
    } else {
        s.execute(*FTr);
    }
}

void TSimpleData::fetch()
{
    // FCount counts rows fetched since the last Close. Field takes zero to mean there is no
    // current row.
    if (FStatement && FStatement->fetchNext()) {
        ++FCount;
        return;
    }
    FEof = true;
}

void TSimpleData::Next()
{
    if (!FEof)
        fetch();
}

void TSimpleData::Close()
{
    if (FStatement)
        FStatement->closeCursor();
    FEof = true;
    FCount = 0;
}

bool TSimpleData::IsOpen() const
{
    return FStatement && FStatement->cursorOpen();
}

int TSimpleData::FieldCount() const
{
    return FStatement && FStatement->row() ? int(FStatement->outputLayout().columns.size()) : 0;
}

QString TSimpleData::FieldName(int index) const
{
    return FStatement->outputLayout().columns.at(size_t(index)).name;
}

TFieldValue TSimpleData::Field(int index) const
{
    if (!FStatement || FCount == 0)
        throw Failure(QStringLiteral("The query has no current row."));
    const fb::RawValue raw = FStatement->column(index);
    QVariant value = raw.toVariant();
    // A non-null blob is read whole in this query's transaction. Text blobs become UTF-8 strings;
    // other blobs stay as bytes.
    if (raw.column->isBlob() && !raw.null) {
        const QByteArray bytes = fb::readBlob(*FDb, *FTr, value.value<fb::BlobId>());
        value = raw.column->isTextBlob() ? QVariant(QString::fromUtf8(bytes)) : QVariant(bytes);
    }
    return TFieldValue(raw.column->name, value, raw.column->charLength());
}

TFieldValue TSimpleData::FieldByName(const QString &name) const
{
    // Having no statement and an unknown name both raise the same failure.
    const int index = FStatement ? FStatement->outputLayout().indexOf(name) : -1;
    if (index < 0)
        throw Failure(QStringLiteral("Field '%1' not found").arg(name));
    return Field(index);
}
