#include "Transaction.h"

#include "Attachment.h"
#include "LostConnection.h"
#include "Master.h"
#include "base/Failure.h"

#include <algorithm>

namespace fb {

namespace {
constexpr unsigned char kLockTimeoutSeconds = 10;
}

Transaction::Transaction(Attachment &db, Access access) : FDb(db), FAccess(access)
{
    FDb.FTransactions.push_back(this);
}

Transaction::~Transaction()
{
    endOnDisconnect();
    auto &list = FDb.FTransactions;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

Firebird::ITransaction *Transaction::handle() const
{
    if (!FHandle)
        throw Failure(QStringLiteral("The transaction is not active."));
    return FHandle;
}

void Transaction::start()
{
    if (FHandle)
        return;
    // A lock held by another transaction of this same program would be waited on
    // for ever (everything runs on one thread), so waits end after a while with
    // the server's lock-conflict error instead.
    const unsigned char access = FAccess == Access::ReadOnly ? isc_tpb_read : isc_tpb_write;
    const unsigned char tpb[] = {
        isc_tpb_version3,     access, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait,
        isc_tpb_lock_timeout, 1,      kLockTimeoutSeconds};
    Status st;
    Firebird::ITransaction *handle = FDb.handle()->startTransaction(&st, sizeof tpb, tpb);
    if (st.failed()) {
        if (handle)
            handle->release();
        checkOn(FDb, st);
    }
    FHandle = handle;
    ++FGeneration;
}

void Transaction::commit()
{
    if (!FHandle)
        throw Failure(QStringLiteral("The transaction is not active."));
    closeClients();
    Status st;
    FHandle->commit(&st);
    checkOn(FDb, st); // a failed commit leaves the transaction active for rollback
    FHandle = nullptr;
    ++FGeneration;
    FPrepared.clear();
}

void Transaction::commitRetaining()
{
    Status st;
    handle()->commitRetaining(&st);
    checkOn(FDb, st);
    ++FGeneration;
}

void Transaction::rollback()
{
    if (!FHandle)
        return;
    closeClients();
    FPrepared.clear();
    ++FGeneration;
    Status st;
    FHandle->rollback(&st);
    if (st.failed()) {
        // The server refused (a lost connection, say): the handle is ours to free
        // and the transaction is gone either way.
        FHandle->release();
        FHandle = nullptr;
        checkOn(FDb, st);
    }
    FHandle = nullptr;
}

void Transaction::endOnDisconnect() noexcept
{
    try {
        rollback();
    } catch (const Failure &) {
        // The connection is going away; the server discards the transaction.
    }
}

void Transaction::closeClients()
{
    // A client removes itself while it closes.
    while (!FClients.empty()) {
        TransactionClient *client = FClients.back();
        client->transactionEnding();
        removeClient(client);
    }
}

void Transaction::addClient(TransactionClient *client)
{
    if (std::find(FClients.begin(), FClients.end(), client) == FClients.end())
        FClients.push_back(client);
}

void Transaction::removeClient(TransactionClient *client)
{
    FClients.erase(std::remove(FClients.begin(), FClients.end(), client), FClients.end());
}

} // namespace fb
