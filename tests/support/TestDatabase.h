#pragma once

#include "fb/Attachment.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

// A new embedded database made from the schema script in a temporary folder,
// removed again with the fixture.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();

    QString path() const { return FPath; }
    QString folder() const { return FDir.path(); }
    // A connection of the fixture's own (not the data module's).
    fb::Attachment &db() { return *FDb; }

    // The Super user's password in test databases.
    static QString superPassword();

    // Makes a database at path as the first release made them: from the version 1
    // schema (tests/data/fixtures/schema-v1.sql), with no schema version recorded.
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
    QTemporaryDir FDir;
    QString FPath;
    std::unique_ptr<fb::Attachment> FDb;
};
