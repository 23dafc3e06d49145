#pragma once

#include "PreparedCache.h"

#include <vector>

namespace Firebird {
class ITransaction;
}

namespace fb {

class Attachment;

// Something that holds server state inside a transaction (an open cursor, a data
// set) and must be closed before the transaction ends.
class TransactionClient {
public:
    virtual void transactionEnding() = 0;

protected:
    ~TransactionClient() = default;
};

// One transaction on a connection; several may run at once on the same connection.
// Read committed, record version, wait: the server's usual defaults.
class Transaction {
public:
    // A read-only transaction is refused every change by the server; reports read
    // through one so that running them can never write.
    enum class Access { ReadWrite, ReadOnly };

    explicit Transaction(Attachment &db, Access access = Access::ReadWrite);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void start();
    // Starts the transaction unless it is running: a screen's transaction may have
    // been ended by a rollback, and the next piece of work goes on in a new one.
    void ensureStarted()
    {
        if (!active())
            start();
    }
    void commit();
    // Commits and goes on in the same transaction; open cursors stay open.
    void commitRetaining();
    // Closes the attached cursors and data sets, then rolls back. Never leaves a handle.
    void rollback();
    bool active() const { return FHandle != nullptr; }
    // Counts the starts and ends (commit, commit-retaining, rollback) of this transaction:
    // what was read under one value belongs to one piece of work, and a new value means
    // that what other workstations committed since may be read.
    quint64 generation() const { return FGeneration; }
    Attachment &database() const { return FDb; }
    Access access() const { return FAccess; }

    // Closes every cursor and data set attached to this transaction.
    void closeClients();
    void addClient(TransactionClient *client);
    void removeClient(TransactionClient *client);

    Firebird::ITransaction *handle() const;

    // Statements prepared in this transaction and kept for their text to be run again.
    PreparedCache &prepared() { return FPrepared; }

private:
    friend class Attachment;
    void endOnDisconnect() noexcept;

    Attachment &FDb;
    Access FAccess;
    Firebird::ITransaction *FHandle = nullptr;
    quint64 FGeneration = 0;
    std::vector<TransactionClient *> FClients;
    PreparedCache FPrepared;
};

// Runs a block of work in a transaction of its own: committed by commit(),
// rolled back when the scope ends without it.
class TransactionScope {
public:
    explicit TransactionScope(Attachment &db) : FTr(db) { FTr.start(); }
    ~TransactionScope() = default;
    Transaction &transaction() { return FTr; }
    void commit() { FTr.commit(); }

private:
    Transaction FTr;
};

} // namespace fb
