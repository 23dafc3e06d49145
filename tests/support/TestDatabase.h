#pragma once

#include "fb/Attachment.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

// Where a test's databases live: an embedded file, or a database of the loopback
// server that scripts/test starts.
enum class DatabasePlace { Embedded, Server };

// For a test's initTestCase_data(): every test function then runs once per place, in
// the global rows "embedded" and "server", the way Qt's own SQL tests run once per
// database. Fixtures made without a place take the running row's.
void addDatabasePlaces();
// The place of the running global row; embedded for a test without those rows.
DatabasePlace currentDatabasePlace();

// A new database as the schema script makes it, in a temporary folder or on the test
// server, removed again with the fixture.
class TestDatabase {
public:
    TestDatabase();
    explicit TestDatabase(DatabasePlace place);
    ~TestDatabase();

    DatabasePlace place() const { return FPlace; }
    // The connection string: the file, or host/port:file on the server.
    QString path() const { return FPath; }
    QString folder() const { return FDir.path(); }
    // The account the program's work reaches the fixture's database with: on the
    // server a workstation's own account with the role tavermoss-db grant gives it, so
    // that a statement needing a right the role lacks fails its test.
    QString user() const { return FUser; }
    QString password() const { return FPassword; }
    QString role() const { return FRole; }
    // The administrator's account that made the database, for set-up the program may
    // not do (tables of a test's own, rows written directly, gfix).
    QString adminUser() const { return FAdminUser; }
    QString adminPassword() const { return FAdminPassword; }
    // Connects db to the fixture's database with the program's account.
    void connect(fb::Attachment &db) const;
    // Connects db to it with the administrator's account.
    void connectAdmin(fb::Attachment &db) const;
    // A connection of the fixture's own (not the data module's), with the
    // administrator's account.
    fb::Attachment &db() { return *FDb; }

    // The Super user's password in test databases.
    static QString superPassword();

    // Makes a database at path as the first release made them: from the version 1
    // schema (tests/core/data/fixtures/schema-v1.sql), with no schema version recorded.
    // Leaves db connected to it.
    static void createVersionOne(fb::Attachment &db, const QString &path);

    // The loopback server that scripts/test starts; empty host when none runs. user
    // and password are its administrator's (SYSDBA).
    struct Server {
        QString host;
        int port = 0;
        QString alias;
        QString user;
        QString password;
        bool available() const { return !host.isEmpty(); }
    };
    static Server server();

    // A workstation's account on the test server: made once per server (the server
    // keeps its accounts for all its databases), its password derived from the
    // administrator's, which every start of the server draws afresh.
    struct Account {
        QString user;
        QString password;
        QString role;
    };
    static Account workstationAccount();
    // Gives the workstation's account its role on the server database the
    // administrator's connection db is attached to, as tavermoss-db grant does; once
    // per database, whatever the number of calls and processes.
    static Account grantWorkstationAccount(fb::Attachment &db);

private:
    DatabasePlace FPlace;
    QTemporaryDir FDir;
    QString FPath;
    QString FUser = QStringLiteral("SYSDBA");
    QString FPassword;
    QString FRole;
    QString FAdminUser = QStringLiteral("SYSDBA");
    QString FAdminPassword;
    std::unique_ptr<fb::Attachment> FDb;
};
