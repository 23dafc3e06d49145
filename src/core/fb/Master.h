#pragma once

#include <firebird/Interface.h>

namespace fb {

class Attachment;

Firebird::IMaster *master();
Firebird::IProvider *provider();
Firebird::IUtil *util();

// A status vector for one or more calls; check() turns a reported error into FbError.
class Status {
public:
    Status();
    // For calls on the connection's objects: a lost connection found by check() is
    // marked on it.
    explicit Status(Attachment &db);
    ~Status();
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;

    Firebird::CheckStatusWrapper *operator&() { return &FWrapper; }
    bool failed() const;
    // Throws FbError when the last call failed, then clears the vector.
    void check();
    // The error (if any) as text, and the vector cleared; for paths that must not throw.
    void clear();

private:
    Firebird::IStatus *FStatus;
    Firebird::CheckStatusWrapper FWrapper;
    Attachment *FDb = nullptr;
};

[[noreturn]] void raise(Firebird::IStatus *status);

} // namespace fb
