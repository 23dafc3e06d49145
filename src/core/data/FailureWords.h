#pragma once

#include "base/Failure.h"

#include <QString>

// What the user is told when the database fails for a cause the engine names: a lost
// connection, a full disk, a database that cannot be written. Those are said in words
// first, with the engine's own text after them for whoever looks after the database,
// so that nobody has to read an engine's code to know what happened.
namespace FailureWords {

// The words for a failure of a known cause; empty for any other failure.
QString knownCause(const Failure &error);
// What to show for a failure: its known cause in words followed by the engine's text,
// or else the failure's own message.
QString text(const Failure &error);
// Whether a text shown to the user says a known cause in these words.
bool saysKnownCause(const QString &shown);

} // namespace FailureWords
