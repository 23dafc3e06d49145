#pragma once

// Schema versions. Every database records the version of its schema under the
// setup key "SchemaVersion"; a database made before versions were recorded has no
// such key and is at version 1, the schema as it first shipped. `tavermoss-db
// upgrade` brings an older database to the program's version one step at a time;
// the application refuses any other version in words instead of running on a
// schema it does not know.
//
// Adding a rule or a column to the schema takes two edits: the new definition in
// schema.sql (which makes new databases at the current version) and one new entry
// at the end of steps() (which brings existing databases there). A step that has
// shipped is never edited. A test compares a database made by create with one
// made by the version 1 schema and upgraded, so the two cannot drift apart.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

namespace SchemaUpgrade {

// One step from version - 1 to version, applied in one transaction of its own.
struct Step {
    Step() = default;
    Step(int version, QString description, QString check, QStringList statements,
         QString changes = QString())
        : version(version), description(std::move(description)), check(std::move(check)),
          statements(std::move(statements)), changes(std::move(changes))
    {}

    int version = 0;
    // What the step does, in words ("user names are unique").
    QString description;
    // A select listing the existing rows that break the step's new rule, one row
    // each, its columns naming the row ("user name", "ann", "2 users"). Any row
    // refuses the whole upgrade before anything is changed. Empty when the step
    // cannot be broken by existing rows. Checks run on the database as the upgrade
    // finds it, so they read only columns that exist before the upgrade.
    QString check;
    // Run in order in the step's transaction.
    QStringList statements;
    // A select listing what the statements are about to change, one row each, its
    // columns naming the change ("role Viewer", "no rights on obExportBatch"); run
    // in the step's transaction before them, and its rows told with the step. Empty
    // when the description says it all.
    QString changes;
};

// Every step since version 1, in order.
const std::vector<Step> &steps();
// The version this program's schema.sql makes and needs.
int currentVersion();

// The tables every Tavermoss database has held since version 1.
const QStringList &baseTables();
// Which of baseTables() the database lacks: all of them for another program's
// database or an empty one.
QStringList missingTables(fb::Attachment &db);

// The recorded version (1 when none is recorded). Throws Failure when the database
// is not a Tavermoss database.
int databaseVersion(fb::Attachment &db);
// Records the version in tr; the caller commits.
void writeVersion(fb::Attachment &db, fb::Transaction &tr, int version);

// What the application tells the user when the database's version is not the one it
// needs, naming both versions and what to do; empty when the versions agree.
// connectionString is the database as the user configured it, for the upgrade command.
// A database without the setup table gives no text here: that it is not a
// Tavermoss database at all is told when start-up reads its settings.
// restrictedUser names the server account a workstation connects with when it may not
// change the database's structure: the text then says that the upgrade is the
// administrator's.
QString versionProblem(fb::Attachment &db, const QString &connectionString,
                       int needed = currentVersion(), const QString &restrictedUser = QString());

// Applies the steps of list missing from the database in order, each in its own
// transaction, telling report what it does. Returns the version reached. Throws
// Failure, having changed nothing, when the database is newer than list knows or when
// existing rows break a step's rule (the message names them); throws Failure when a
// step's statement fails, the earlier steps staying applied and that step not.
int upgrade(fb::Attachment &db, const std::function<void(const QString &)> &report,
            const std::vector<Step> &list = steps());

} // namespace SchemaUpgrade
