#pragma once

#include <QString>

namespace fb {

// The accounts of a Firebird server, kept in its security database and reached through
// its service manager. The password travels as a value of the service request, never
// inside SQL text, and over an encrypted wire as every server connection of ours.
namespace ServerUsers {

// The service manager's connection string for the server a database connection string
// names: "host/port:alias" gives "host/port:service_mgr". Empty for a local file.
QString serviceManagerOf(const QString &databaseConnectionString);

// Adds the account user with password on the server; the administrator's account
// (SYSDBA) asks. Throws FbError when the server refuses (an account of that name
// exists, the administrator's password is wrong).
void addUser(const QString &databaseConnectionString, const QString &adminUser,
             const QString &adminPassword, const QString &user, const QString &password);

} // namespace ServerUsers

} // namespace fb
