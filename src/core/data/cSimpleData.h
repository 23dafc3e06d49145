#pragma once

#include "FieldValue.h"

#include <QStringList>
#include <QVariantList>
#include <memory>

namespace fb {
class Attachment;
class Transaction;
class Statement;
} // namespace fb

// One statement with positional parameters, for counts, single values and plain
// inserts, updates and deletes. Runs in the caller's transaction; never starts,
// commits or rolls one back.
class TSimpleData {
public:
    TSimpleData(fb::Attachment *db = nullptr, fb::Transaction *tr = nullptr);
    ~TSimpleData();
    TSimpleData(const TSimpleData &) = delete;
    TSimpleData &operator=(const TSimpleData &) = delete;

    void SetDatabase(fb::Attachment *db);
    void SetTransaction(fb::Transaction *tr);
    fb::Transaction *Transaction() const { return FTr; }

    void SetSQL(const QString &sql);
    const QString &SQL() const { return FSql; }
    void SetParams(const QVariantList &values, const QStringList &codes);
    void Prepare(const QString &sql, const QVariantList &values, const QStringList &codes);
    // Runs the statement; a select fetches its first row at once.
    void Execute();

    bool Eof() const { return FEof; }
    // Rows fetched so far: after Execute, 1 when a row exists and 0 when none does.
    int RecordCount() const { return FCount; }
    void Next();
    void Close();
    bool IsOpen() const;

    int FieldCount() const;
    QString FieldName(int index) const;
    TFieldValue Field(int index) const;
    TFieldValue FieldByName(const QString &name) const;

    fb::Statement &Statement();

private:
    void fetch();

    fb::Attachment *FDb;
    fb::Transaction *FTr;
    QString FSql;
    std::unique_ptr<fb::Statement> FStatement;
    bool FEof = true;
    int FCount = 0;
};
