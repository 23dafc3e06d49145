#pragma once

#include <QString>
#include <QStringList>

namespace fb {
class Attachment;
}

namespace Schema {

// The schema script as compiled into the program.
QString script();
// The fifteen generators the database holds.
const QStringList &generators();

// Creates a new database at connectionString from the schema script and adds the
// Super user with the given initial password (stored as its hash), and records the
// current schema version. Leaves db connected to the new database.
void createDatabase(fb::Attachment &db, const QString &connectionString, const QString &user,
                    const QString &password, const QString &superPassword);

} // namespace Schema
