#pragma once

// The server account a workstation works with. A workstation of a server database
// connects with an account of its own that may read and write the rows Tavermoss reads
// and writes and nothing more: no change to the database's structure, no right it does
// not use. The account holds no rights itself; it is given an SQL role that holds them
// (Firebird 3 has no default roles, so the workstation names the role when it
// connects). Upgrading the schema stays the administrator's work, with SYSDBA.

#include <QString>
#include <QStringList>
#include <vector>

namespace fb {
class Attachment;
}

namespace DatabaseAccess {

// The role `tavermoss-db grant` makes unless told another.
QString defaultRole();

// The rights the role holds on one table: some of SELECT, INSERT, UPDATE and DELETE.
struct TableRights {
    QString table;
    QStringList rights;
};
// Every table the program reads or writes, with exactly what it does there.
const std::vector<TableRights> &tableRights();
// The generators the program draws keys and numbers from; the role may use them.
QStringList generators();

// A user or role name as the server keeps it (upper case). Accepted are a letter
// followed by letters, digits and underscores, at most 31 in all, which is what an
// unquoted Firebird name may hold; anything else is refused with a Failure naming
// `what` ("user name"), so no text reaches a statement that is not a plain name.
QString checkedName(const QString &name, const QString &what);
// The name as a quoted Firebird identifier, for the statements that take names and no
// parameters (GRANT, CREATE ROLE). Only for names checkedName has returned.
QString quoted(const QString &checked);

// Whether the server's security database holds an account of that name; asked on a
// connection of the administrator's.
bool userExists(fb::Attachment &db, const QString &user);

// Makes the role when the database lacks it, gives it exactly the rights above (taking
// back any other it held, so a role of an earlier program loses what is no longer
// used), and grants it to user. Runs with the administrator's connection.
void grantAccess(fb::Attachment &db, const QString &role, const QString &user);

} // namespace DatabaseAccess
