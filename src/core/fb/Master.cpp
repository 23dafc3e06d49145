#include "Master.h"

#include "FbError.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace fb {

Firebird::IMaster *master()
{
    static Firebird::IMaster *m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IProvider *provider()
{
    // The dispatcher is owned by the client library for the life of the process.
    static Firebird::IProvider *p = master()->getDispatcher();
    return p;
}

Firebird::IUtil *util()
{
    return master()->getUtilInterface();
}

Status::Status() : FStatus(master()->getStatus()), FWrapper(FStatus) {}

Status::~Status()
{
    FStatus->dispose();
}

bool Status::failed() const
{
    return (FWrapper.getState() & Firebird::IStatus::STATE_ERRORS) != 0;
}

void Status::check()
{
    if (failed())
        raise(&FWrapper);
}

void Status::clear()
{
    FWrapper.init();
}

namespace {

// Whether the status vector holds one of the codes anywhere: the client often puts
// a summary of its own before the code that tells the cause.
bool holds(const intptr_t *errors, std::initializer_list<intptr_t> codes)
{
    for (const intptr_t *p = errors; p && *p != isc_arg_end;) {
        if (p[0] == isc_arg_gds && std::find(codes.begin(), codes.end(), p[1]) != codes.end())
            return true;
        // Every argument is one word after its kind, except a counted string (two).
        p += p[0] == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

// A file that opened but could not be read as a database: its header is not one
// (bad format), it is too short to hold one, or it is a folder. An I/O error of the
// "read" operation says the last two; one of "open" (no right to the file) does not.
bool saysNotADatabase(const intptr_t *errors)
{
    if (holds(errors, {isc_bad_db_format, isc_io_read_err}))
        return true;
    for (const intptr_t *p = errors; p && *p != isc_arg_end;) {
        if (p[0] == isc_arg_gds && p[1] == isc_io_error && p[2] == isc_arg_string &&
            std::strcmp(reinterpret_cast<const char *>(p[3]), "read") == 0)
            return true;
        p += p[0] == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

// Whether the operating system's error behind the failure is `code` (an errno value).
bool holdsSystemError(const intptr_t *errors, intptr_t code)
{
    for (const intptr_t *p = errors; p && *p != isc_arg_end;) {
        if (p[0] == isc_arg_unix && p[1] == code)
            return true;
        p += p[0] == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

} // namespace

void raise(Firebird::IStatus *status)
{
    char buffer[4096];
    const unsigned n = util()->formatStatus(buffer, sizeof buffer, status);
    QString text = QString::fromUtf8(buffer, int(n)).trimmed();
    const intptr_t *errors = status->getErrors();
    long gds = 0;
    if (errors && errors[0] == isc_arg_gds)
        gds = long(errors[1]);
    int sqlCode = 0;
    if (errors)
        sqlCode = int(isc_sqlcode(errors));
    const bool lost =
        holds(errors, {isc_network_error, isc_net_read_err, isc_net_write_err,
                       isc_lost_db_connection, isc_conn_lost, isc_att_shutdown, isc_shutdown});
    const bool notADatabase = saysNotADatabase(errors);
    const bool setReadOnly = holds(errors, {isc_read_only_database});
    const bool diskFull = holdsSystemError(errors, ENOSPC);
    const bool wireCryptRefused = holds(errors, {isc_wirecrypt_incompatible});
    const bool notWritable = setReadOnly || diskFull || holds(errors, {isc_io_write_err});
    status->init();
    if (text.isEmpty())
        text = QStringLiteral("Unknown database error");
    if (wireCryptRefused)
        throw WireCryptRefused(
            QStringLiteral("The database server does not accept an encrypted connection, and "
                           "Tavermoss connects to a server only over an encrypted one.\n"
                           "The server's administrator must enable wire encryption: "
                           "WireCrypt = Enabled (or Required) in the server's firebird.conf, "
                           "then restart the server."),
            gds, sqlCode);
    if (lost)
        throw ConnectionLost(text, gds, sqlCode);
    if (notADatabase)
        throw NotADatabase(text, gds, sqlCode);
    if (notWritable)
        throw DatabaseNotWritable(text, gds, sqlCode, setReadOnly, diskFull);
    throw FbError(text, gds, sqlCode);
}

} // namespace fb
