#pragma once

#include "base/Failure.h"
#include "data/cBOBase.h"
#include "data/dBase.h"
#include "data/data.h"

#include <functional>

// A save refused because another row already holds a value that must be unique;
// the message says which value.
class EDuplicate : public Failure {
public:
    using Failure::Failure;
};

// What the five reference-data modules share: a list of (id, text) rows, and
// one business object loaded, added, saved, cancelled and deleted in the
// module's transaction.
class TDmReference : public TDmBase {

public:
    // The rows of the screen's list.
    TPList ListRows();
    // The same rows, in the same order, as the list box shows them: the key as a
    // number and the texts joined by ";".
    std::vector<TLItemID> ListEntries();
    void LoadRow(qint64 id);
    void NewRow();
    // Posts the row when it is being edited or inserted, then commits (retaining).
    // A value the unique column already holds elsewhere raises EDuplicate; the row
    // stays as typed.
    void SaveRow();
    // Rolls the transaction back and starts it again; the row is closed.
    void CancelRow();
    // Deletes the current row; a refusal shows the integrity message, naming the
    // table that still refers to the row, and gives false.
    bool DeleteRow();

    TCBOBase &Object() const { return *FObject; }

protected:
    TDmReference(QObject *owner, const QString &listSql, bool sortList);
    // noun names one row in the integrity message ("this vendor").
    void SetObject(TCBOBase *object, const QString &noun, std::function<void(qint64)> load);
    // The column the database's constraint keeps unique, and the message (with %1
    // for the value) shown when a save would repeat a value.
    void SetUniqueColumn(const QString &field, const QString &constraint, const QString &message);

private:
    // "Orders" for a refusal by a reference from orders; empty when the database's
    // words name no reference.
    QString ReferringTable(const Failure &refusal);

    QString FListSql;
    bool FSortList;
    TCBOBase *FObject = nullptr;
    QString FNoun;
    std::function<void(qint64)> FLoad;
    QString FUniqueField;
    QString FUniqueConstraint;
    QString FDuplicateMessage;
};
