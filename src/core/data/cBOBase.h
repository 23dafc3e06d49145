#pragma once

#include "Catalogue.h"
#include "Settings.h"
#include "cData.h"
#include "cSimpleData.h"

#include <QObject>
#include <memory>
#include <optional>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

// What a business object is given when it is made: the connection and transaction
// its statements run in, the catalogue its table's statements come from, and the
// logged-on user (who stamps the rows it writes and whose level and rights it asks
// about) with the organisation's coding switches, and the settings of the screen's
// transaction, read once for all its objects. Nothing here is looked up in the central
// data module, so an object can be made on any connection.
struct TBOContext {
    fb::Attachment *Database = nullptr;
    fb::Transaction *Transaction = nullptr;
    qint64 UserId = 0;
    bool UseAccCode = false;
    bool UseJobCode = false;
    const TCatalogue *Statements = &TCatalogue::Standard();
    // Owned by whoever owns the transaction; none: each question reads the settings.
    TSettingsSnapshot *Settings = nullptr;
};

// True when the text has no more characters than a column of that width holds. A longer
// search text is found in no such column, and the server refuses to compare it with one
// ("string right truncation"), so searches answer "not found" without asking.
bool FitsColumn(const QString &text, int width);

// The base of every business object: one TData over the object's table, tied to
// a database and a transaction, with the common protocol (load, new, edit, save,
// delete) and plain statements run in the same transaction.
class TCBOBase {
public:
    // The constructor ("Create"): the data set on the context's transaction and database.
    TCBOBase(QObject *owner, const TBOContext &context);
    virtual ~TCBOBase();
    TCBOBase(const TCBOBase &) = delete;
    TCBOBase &operator=(const TCBOBase &) = delete;

    QObject *Owner() const { return FOwner; }
    TData *Data() const { return FData.get(); }
    fb::Transaction *Transaction() const { return FData->Transaction(); }
    fb::Attachment *Database() const { return FData->Database(); }
    void SetTransaction(fb::Transaction *tr) { FData->SetTransaction(tr); }
    void SetDatabase(fb::Attachment *db) { FData->SetDatabase(db); }
    // What this object was given, on the database and transaction it works in now:
    // what a helper object made for the same work is given.
    TBOContext Context() const;
    qint64 LoggedOnUserId() const { return FContext.UserId; }
    // The settings of the transaction the object was given.
    TSettings Settings();

    void SetStatements(const QString &select, const QString &insert, const QString &update,
                       const QString &refresh, const QString &del);

    // Opens the data set when inactive; true when its current row is being edited
    // or inserted.
    bool IsEditing();
    void Edit();
    // Deletes the current row at once (in the object's transaction).
    void Delete();
    // Opens the data set with its current select when inactive and appends a row,
    // which is stamped with its key and audit columns.
    virtual void New();
    // Posts the current row when it is being edited or inserted.
    virtual void Save();

    void ExecSQL(const QString &sql, const QVariantList &values, const QStringList &codes);
    std::unique_ptr<TSimpleData> OpenQuery(const QString &sql, const QVariantList &values,
                                           const QStringList &codes);
    void CloseQuery(std::unique_ptr<TSimpleData> query);
    // The first column of the first row, or no value when no row was fetched or the
    // column is NULL: a stored -1 is a value like any other.
    std::optional<QVariant> FindValue(const QString &sql, const QVariantList &values,
                                      const QStringList &codes);
    // FindValue with -1 for "no value", for the few operations whose callers expect -1.
    QVariant SelectValue(const QString &sql, const QVariantList &values, const QStringList &codes);
    QVariant SelectValue(const QString &sql);

protected:
    // Installs a catalogue family's five statements, key and audit prefix.
    void UseFamily(Catalogue::Family family);
    // The load pattern: a select with positional parameters, then open.
    void Load(const QString &select, const QVariantList &values, const QStringList &codes);

    // Accessors of the current row: getters open the data set when needed, setters
    // also put the row into edit state; a setter on a data set without a row
    // raises (New makes a row).
    TFieldValue Get(const QString &field);
    void Set(const QString &field, const QVariant &value);

private:
    QObject *FOwner;
    TBOContext FContext;
    std::unique_ptr<TData> FData;
};
