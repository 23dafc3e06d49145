#pragma once

#include "Failure.h"

namespace fb {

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

} // namespace fb
