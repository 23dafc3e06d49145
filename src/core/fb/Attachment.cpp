/*
 * Holds one connection to a Firebird database through its OO API. attach builds the DPB with the
 * XpbBuilder wrapper, then creates or attaches the database through the client's dispatcher.
 * Transactions and statements, as friends, are kept in FTransactions and FStatements so that
 * disconnect and drop can end them before the handle goes. checkOn extends Status::check by
 * closing a lost server connection, and executeImmediate reports each statement's text to the
 * observer.
 */
#include "Attachment.h"

#include "FbError.h"
#include "LostConnection.h"
#include "Master.h"
#include "Statement.h"
#include "Transaction.h"
#include "base/Failure.h"

#include <algorithm>

namespace fb {

namespace {

// Frees an XPB builder on every path.
struct XpbBuilder {
    // check throws before construction completes, so the destructor never disposes a null builder.
    explicit XpbBuilder(unsigned kind)
    {
        Status st;
        ptr = util()->getXpbBuilder(&st, kind, nullptr, 0);
        st.check();
    }
    ~XpbBuilder() { ptr->dispose(); }
    void add(unsigned char tag, const QString &value)
    {
        Status st;
        const QByteArray bytes = value.toUtf8();
        ptr->insertString(&st, tag, bytes.constData());
        st.check();
    }
    void add(unsigned char tag, int value)
    {
        Status st;
        ptr->insertInt(&st, tag, value);
        st.check();
    }
    Firebird::IXpbBuilder *ptr = nullptr;
};

} // namespace

// Traced: "db:alias" has its colon at 2 and counts as a server. "/srv/x.fdb" starts with '/',
// "x.fdb" has no colon (-1), and ":x" has its colon at 0, so all three are local.
bool isServerConnection(const QString &connectionString)
{
    // Local databases are given as absolute paths; a server's start with its host.
    const int colon = connectionString.indexOf(u':');
    return colon > 0 && !connectionString.startsWith(u'/');
}

QString serverClientConfig()
{
    return QStringLiteral("WireCrypt = Required");
}

// Only ConnectionLost is caught. The cancel's own status is cleared so that its failure cannot
// replace the original error, which the bare throw rethrows.
void checkOn(Attachment &db, Status &st)
{
    try {
        st.check();
    } catch (const ConnectionLost &) {
        if (db.connected() && isServerConnection(db.connectionString())) {
            Status closing;
            db.handle()->cancelOperation(&closing, fb_cancel_abort);
            closing.clear();
        }
        throw;
    }
}

Attachment::~Attachment()
{
    disconnect();
}

Firebird::IAttachment *Attachment::handle() const
{
    if (!FHandle)
        throw Failure(QStringLiteral("The database is not connected."));
    return FHandle;
}

void Attachment::connect(const QString &connectionString, const QString &user,
                         const QString &password, const AttachOptions &options)
{
    attach(connectionString, user, password, false, 0, options);
}

void Attachment::create(const QString &connectionString, const QString &user,
                        const QString &password, int pageSize)
{
    attach(connectionString, user, password, true, pageSize, {});
}

void Attachment::attach(const QString &connectionString, const QString &user,
                        const QString &password, bool create, int pageSize,
                        const AttachOptions &options)
{
    // Disconnecting first keeps at most one handle per object, and a failed attach leaves the
    // object disconnected.
    disconnect();
    XpbBuilder dpb(Firebird::IXpbBuilder::DPB);
    // An empty user, password or role is left out of the DPB instead of being sent empty.
    if (!user.isEmpty())
        dpb.add(isc_dpb_user_name, user);
    if (!password.isEmpty())
        dpb.add(isc_dpb_password, password);
    if (!options.role.isEmpty())
        dpb.add(isc_dpb_sql_role_name, options.role);
    dpb.add(isc_dpb_lc_ctype, QStringLiteral("UTF8"));
    if (isServerConnection(connectionString))
        dpb.add(isc_dpb_config, serverClientConfig());
    if (create) {
        dpb.add(isc_dpb_page_size, pageSize);
        dpb.add(isc_dpb_set_db_charset, QStringLiteral("UTF8"));
        dpb.add(isc_dpb_sql_dialect, 3);
    }
    if (options.forcedWrites != AttachOptions::ForcedWrites::Unchanged)
        dpb.add(isc_dpb_force_write,
                options.forcedWrites == AttachOptions::ForcedWrites::On ? 1 : 0);
    if (options.pageBuffers > 0)
        dpb.add(isc_dpb_num_buffers, options.pageBuffers);
    Status st;
    const QByteArray name = connectionString.toUtf8();
    const unsigned length = dpb.ptr->getBufferLength(&st);
    st.check();
    const unsigned char *buffer = dpb.ptr->getBuffer(&st);
    st.check();
    Firebird::IAttachment *handle =
        create ? provider()->createDatabase(&st, name.constData(), length, buffer)
               : provider()->attachDatabase(&st, name.constData(), length, buffer);
    // A handle returned together with an error is released before check throws. FHandle and the
    // connection string change only on success.
    if (st.failed()) {
        if (handle)
            handle->release();
        st.check();
    }
    FHandle = handle;
    FConnectionString = connectionString;
}

void Attachment::disconnect() noexcept
{
    if (!FHandle)
        return;
    // Copies: ending a transaction or freeing a statement unregisters it.
    const auto transactions = FTransactions;
    for (Transaction *tr : transactions)
        tr->endOnDisconnect();
    const auto statements = FStatements;
    for (Statement *s : statements)
        s->unprepare();
    Status st;
    FHandle->detach(&st);
    // A failed detach still releases the client object. The error is dropped because disconnect
    // must not throw.
    if (st.failed())
        FHandle->release();
    FHandle = nullptr;
}

void Attachment::drop()
{
    const auto transactions = FTransactions;
    for (Transaction *tr : transactions)
        tr->endOnDisconnect();
    const auto statements = FStatements;
    for (Statement *s : statements)
        s->unprepare();
    Status st;
    handle()->dropDatabase(&st);
    // If the drop is refused, check throws with FHandle kept, so the object stays connected even
    // though its transactions and statements have already ended.
    st.check();
    // A dropped database's attachment is released with it.
    FHandle = nullptr;
}

void Attachment::executeImmediate(Transaction &tr, const QString &sql)
{
    // The observer hears the text before the statement runs, so failing statements are counted
    // too.
    if (FObserver)
        FObserver(sql);
    Status st;
    const QByteArray text = sql.toUtf8();
    handle()->execute(&st, tr.handle(), 0, text.constData(), 3, nullptr, nullptr, nullptr, nullptr);
    st.check();
}

} // namespace fb
