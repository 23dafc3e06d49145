#pragma once

#include <QString>
#include <stdexcept>

// The one kind of failure the system raises: an exception carrying a message text.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message)
    {}
    const QString &message() const noexcept { return FMessage; }

private:
    QString FMessage;
};
