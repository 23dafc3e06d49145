/*
 * Turns database failures whose cause the engine names into plain words for the user, and
 * recognises those words later. knownCause picks the words from the failure's dynamic type. text()
 * puts them in front of the engine's message, and saysKnownCause searches shown text for any of
 * the four fixed texts.
 */
#include "FailureWords.h"

#include "fb/FbError.h"

namespace FailureWords {

namespace {

const QString Lost = QStringLiteral(
    "The connection to the database was lost, so this was not saved. Connect again, then save "
    "again.");
const QString DiskFull = QStringLiteral(
    "The disk holding the database is full, so this was not saved. Free some space on it, then "
    "save again.");
const QString SetReadOnly = QStringLiteral(
    "The database is set read-only, so this was not saved. A database administrator can set it "
    "back to read-write (gfix -mode read_write).");
const QString NotWritable = QStringLiteral(
    "The database file cannot be written (it or its folder was made read-only, or the disk "
    "refuses the write), so this was not saved.");

} // namespace

QString knownCause(const Failure &error)
{
    if (dynamic_cast<const fb::ConnectionLost *>(&error))
        return Lost;
    // A full disk is checked before the read-only flag, so a refusal that reports both is shown
    // with the disk-full words.
    if (const auto *refused = dynamic_cast<const fb::DatabaseNotWritable *>(&error)) {
        if (refused->diskFull())
            return DiskFull;
        return refused->setReadOnly() ? SetReadOnly : NotWritable;
    }
    return {};
}

QString text(const Failure &error)
{
    const QString words = knownCause(error);
    // A lost connection shows the Lost words, a newline, then the engine's message. Any other
    // failure shows its message unchanged.
    return words.isEmpty() ? error.message() : words + u'\n' + error.message();
}

bool saysKnownCause(const QString &shown)
{
    // Uses contains rather than equality, because text() adds the engine's message after the
    // words.
    for (const QString *words : {&Lost, &DiskFull, &SetReadOnly, &NotWritable})
        if (shown.contains(*words))
            return true;
    return false;
}

} // namespace FailureWords
