#pragma once

#include <QString>
#include <stdexcept>

// The one kind of failure the system raises: an exception carrying a message text.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message)
    {
    }
    const QString &message() const noexcept { return FMessage; }

private:
    QString FMessage;
};

namespace fb {

// A failure reported by the database client or server, carrying the server's own text.
class FbError : public Failure {
public:
    FbError(const QString &message, long gdsCode, int sqlCode)
        : Failure(message), FGdsCode(gdsCode), FSqlCode(sqlCode)
    {
    }
    // The first error code of the status vector (isc_... constants of iberror.h).
    long gdsCode() const noexcept { return FGdsCode; }
    int sqlCode() const noexcept { return FSqlCode; }
    // A refusal by the named unique or primary key constraint, which the server
    // names in its text.
    bool isUniqueViolation(const QString &constraint) const
    {
        constexpr long UniqueKeyViolation = 335544665; // isc_unique_key_violation
        return FGdsCode == UniqueKeyViolation &&
               message().contains(u'"' + constraint + u'"', Qt::CaseInsensitive);
    }

private:
    long FGdsCode;
    int FSqlCode;
};

} // namespace fb
