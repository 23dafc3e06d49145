#pragma once

#include "base/Failure.h"

namespace fb {

// A failure reported by the database client or server, carrying the server's own text.
class FbError : public Failure {
public:
    FbError(const QString &message, long gdsCode, int sqlCode)
        : Failure(message), FGdsCode(gdsCode), FSqlCode(sqlCode)
    {}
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

// The failures whose cause the status vector tells, so that the application can
// say it in words. Both are FbErrors: whoever handles those handles these too.

// The connection to the database is gone (the server stopped or shut the database
// down, the network failed): nothing more can be done on it, only a new connection
// helps.
class ConnectionLost : public FbError {
public:
    using FbError::FbError;
};

// The file opened is no database at all (another kind of file, one too short to
// hold a database header, a folder).
class NotADatabase : public FbError {
public:
    using FbError::FbError;
};

// The server would only talk over an unencrypted wire (its firebird.conf says
// WireCrypt = Disabled), which every connection of ours refuses. The message says so in
// words and what the server's administrator must change.
class WireCryptRefused : public FbError {
public:
    using FbError::FbError;
};

// The database refuses to be written: it is set read-only (gfix -mode read_only), or
// the engine cannot write its file (made read-only, a full or read-only disk). Reads
// still work; whatever was to be saved stays unsaved.
class DatabaseNotWritable : public FbError {
public:
    DatabaseNotWritable(const QString &message, long gdsCode, int sqlCode, bool setReadOnly,
                        bool diskFull = false)
        : FbError(message, gdsCode, sqlCode), FSetReadOnly(setReadOnly), FDiskFull(diskFull)
    {}
    // The database itself is marked read-only, rather than its file refusing the write.
    bool setReadOnly() const noexcept { return FSetReadOnly; }
    // The disk holding the database file has no room left for it.
    bool diskFull() const noexcept { return FDiskFull; }

private:
    bool FSetReadOnly;
    bool FDiskFull;
};

} // namespace fb
