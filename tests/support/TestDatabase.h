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
    // The account the fixture's database is reached with.
    QString user() const { return FUser; }
    QString password() const { return FPassword; }
    // Connects db to the fixture's database with that account.
    void connect(fb::Attachment &db) const;
    // A connection of the fixture's own (not the data module's).
    fb::Attachment &db() { return *FDb; }

    // The Super user's password in test databases.
    static QString superPassword();

    // Makes a database at path as the first release made them: from the version 1
    // schema (tests/core/data/fixtures/schema-v1.sql), with no schema version recorded.
    // Leaves db connected to it.
    static void createVersionOne(fb::Attachment &db, const QString &path);

    // The loopback server that scripts/test starts; empty host when none runs.
    struct Server {
        QString host;
        int port = 0;
        QString alias;
        QString user;
        QString password;
        bool available() const { return !host.isEmpty(); }
    };
    static Server server();

private:
    DatabasePlace FPlace;
    QTemporaryDir FDir;
    QString FPath;
    QString FUser = QStringLiteral("SYSDBA");
    QString FPassword;
    std::unique_ptr<fb::Attachment> FDb;
};
