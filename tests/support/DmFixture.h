#pragma once

#include "TestDatabase.h"
#include "data/data.h"

#include <QTemporaryDir>
#include <QVariantList>
#include <memory>

// A test database, a fresh configuration folder and the data module connected to
// the database, as the application has them after start-up (logged on as Super).
class DmFixture {
public:
    DmFixture();
    // On a database of that place, whatever the running test row's.
    explicit DmFixture(DatabasePlace place);
    ~DmFixture();

    TestDatabase database;
    QTemporaryDir configDir;
    std::unique_ptr<TDM> dm;

    // A second connection of the test's own, to look at committed data.
    qint64 count(const QString &sql);
};

// Statements on the test's own connection, committed at once: what another
// workstation would have done.
void exec(DmFixture &f, const QString &sql, const QVariantList &values = {});
// The first column of the first row as committed; invalid when there is no row.
QVariant value(DmFixture &f, const QString &sql, const QVariantList &values = {});
qint64 count(DmFixture &f, const QString &sql, const QVariantList &values = {});

// Switches account and job codes on or off as Application Setup stores them, and has
// the data module read them as the logon does.
void useCodes(DmFixture &f, bool accountCodes, bool jobCodes);

// Ends the data module's connection from the test's own, as a database administrator
// (or a server going down) would: the data module's next call fails as a lost connection.
void endDataModuleConnection(DmFixture &f);

// Points the configuration at a fresh folder (and drops any earlier instance).
void useFreshConfig(const QTemporaryDir &dir);
