#pragma once

#include "Failure.h"

// A file that could not be written (no such folder, no right to it, a folder or a
// system file in its place): says which file and why. The user can choose another
// place, so it is shown as a warning, not as an unexpected error.
class FileWriteFailure : public Failure {
public:
    FileWriteFailure(const QString &fileName, const QString &reason)
        : Failure(QStringLiteral("The file \"%1\" could not be written: %2").arg(fileName, reason)),
          FFileName(fileName), FReason(reason)
    {}
    const QString &fileName() const noexcept { return FFileName; }
    const QString &reason() const noexcept { return FReason; }

private:
    QString FFileName;
    QString FReason;
};
