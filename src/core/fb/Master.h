#pragma once

#include <firebird/Interface.h>

namespace fb {

Firebird::IMaster *master();
Firebird::IProvider *provider();
Firebird::IUtil *util();

// A status vector for one or more calls; check() turns a reported error into FbError.
class Status {
public:
    Status();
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
};

[[noreturn]] void raise(Firebird::IStatus *status);

} // namespace fb
