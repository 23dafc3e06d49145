/*
 * Gives the whole process access to the Firebird client's master, dispatcher and utility
 * interfaces. It also turns a failed status into an FbError that carries the formatted text, the
 * first gds code and the SQL code.
 */
#include "Master.h"

#include "Failure.h"

#include <QString>

namespace fb {

Firebird::IMaster *master()
{
    // A function-local static is set once, on the first call, even when several threads call at
    // the same time.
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
    // Only errors count: a status that carries warnings alone has not failed.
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

void raise(Firebird::IStatus *status)
{
    char buffer[4096];
    const unsigned n = util()->formatStatus(buffer, sizeof buffer, status);
    QString text = QString::fromUtf8(buffer, int(n)).trimmed();
    const intptr_t *errors = status->getErrors();
    long gds = 0;
    // The gds code is taken only when the vector begins with an isc_arg_gds entry;
    // FbError::isUniqueViolation compares it.
    if (errors && errors[0] == isc_arg_gds)
        gds = long(errors[1]);
    int sqlCode = 0;
    if (errors)
        sqlCode = int(isc_sqlcode(errors));
    // Reset before throwing, so the same status can be used again for the next call.
    status->init();
    if (text.isEmpty())
        text = QStringLiteral("Unknown database error");
    throw FbError(text, gds, sqlCode);
}

} // namespace fb
