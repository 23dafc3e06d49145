/*
 * Adds an account on a Firebird server through the server's service manager. The manager's address
 * comes from a database connection string. An attach block with the administrator's credentials
 * and the client configuration opens the service, and a start block with the add-user action and
 * the new name and password runs it. Its output is then polled until it ends. SpbBuilder and
 * ServiceHandle tie the builder and the attachment to scope, so they are disposed and detached
 * even when a step throws.
 */
#include "ServerUsers.h"

#include "Attachment.h"
#include "Master.h"
#include "base/Failure.h"

#include <QByteArray>

namespace fb::ServerUsers {

namespace {

// Frees a service parameter builder on every path.
struct SpbBuilder {
    explicit SpbBuilder(unsigned kind)
    {
        Status st;
        ptr = util()->getXpbBuilder(&st, kind, nullptr, 0);
        st.check();
    }
    ~SpbBuilder() { ptr->dispose(); }
    SpbBuilder(const SpbBuilder &) = delete;
    SpbBuilder &operator=(const SpbBuilder &) = delete;
    void tag(unsigned char value)
    {
        Status st;
        ptr->insertTag(&st, value);
        st.check();
    }
    void add(unsigned char tag, const QString &value)
    {
        Status st;
        const QByteArray bytes = value.toUtf8();
        ptr->insertString(&st, tag, bytes.constData());
        st.check();
    }
    unsigned length()
    {
        Status st;
        const unsigned n = ptr->getBufferLength(&st);
        st.check();
        return n;
    }
    const unsigned char *buffer()
    {
        Status st;
        const unsigned char *b = ptr->getBuffer(&st);
        st.check();
        return b;
    }
    Firebird::IXpbBuilder *ptr = nullptr;
};

// Detaches from the service manager on every path.
struct ServiceHandle {
    ~ServiceHandle()
    {
        // ptr stays null when the attach failed, and then there is nothing to detach.
        if (!ptr)
            return;
        Status st;
        ptr->detach(&st);
        if (st.failed())
            ptr->release();
    }
    Firebird::IService *ptr = nullptr;
};

// A service runs on in the server after it was started; its output lines end when
// it has finished, and a failure is reported on the way.
void waitUntilDone(Firebird::IService *service)
{
    const unsigned char items[] = {isc_info_svc_line};
    unsigned char result[1024];
    for (;;) {
        Status st;
        service->query(&st, 0, nullptr, sizeof items, items, sizeof result, result);
        st.check();
        // The reply starts with the item that was asked for; any other first byte is taken as the
        // end of the output.
        if (result[0] != isc_info_svc_line)
            return;
        // The line's length is the two bytes after the item, low byte first: bytes 0x05 0x01 give
        // 5 + 256 = 261.
        const unsigned length = unsigned(result[1]) | (unsigned(result[2]) << 8);
        // A line of length zero means the service has no more output.
        if (length == 0)
            return;
    }
}

} // namespace

QString serviceManagerOf(const QString &databaseConnectionString)
{
    if (!isServerConnection(databaseConnectionString))
        return QString();
    // Keeps what stands before the first colon, the host and optional port: "db/3050:sales" gives
    // "db/3050:service_mgr".
    return databaseConnectionString.left(databaseConnectionString.indexOf(u':')) +
           QStringLiteral(":service_mgr");
}

void addUser(const QString &databaseConnectionString, const QString &adminUser,
             const QString &adminPassword, const QString &user, const QString &password)
{
    const QString manager = serviceManagerOf(databaseConnectionString);
    if (manager.isEmpty())
        throw Failure(QStringLiteral("%1 is a local database file; accounts are made on a "
                                     "database server.")
                          .arg(databaseConnectionString));
    SpbBuilder attach(Firebird::IXpbBuilder::SPB_ATTACH);
    attach.add(isc_spb_user_name, adminUser);
    attach.add(isc_spb_password, adminPassword);
    attach.add(isc_spb_config, serverClientConfig());
    ServiceHandle service;
    {
        Status st;
        const QByteArray name = manager.toUtf8();
        service.ptr = provider()->attachServiceManager(&st, name.constData(), attach.length(),
                                                       attach.buffer());
        // A failed attach may still have returned an interface. It is released and cleared before
        // st.check() throws, so the ServiceHandle destructor does not detach it too.
        if (st.failed()) {
            if (service.ptr)
                service.ptr->release();
            service.ptr = nullptr;
            st.check();
        }
    }
    SpbBuilder start(Firebird::IXpbBuilder::SPB_START);
    start.tag(isc_action_svc_add_user);
    start.add(isc_spb_sec_username, user);
    start.add(isc_spb_sec_password, password);
    Status st;
    service.ptr->start(&st, start.length(), start.buffer());
    st.check();
    // start returns once the request is accepted. Waiting for the output to end lets a failure
    // that a later query reports reach the caller as a thrown error.
    waitUntilDone(service.ptr);
}

} // namespace fb::ServerUsers
