#pragma once

#include "TestDatabase.h"
#include "data/data.h"
#include "fb/Attachment.h"

#include <QTemporaryDir>
#include <QVariantList>
#include <memory>

// One database reached by two workstations, each with a connection of its own: the
// data module's (this workstation, logged on as user 1) and another's. The database is
// an embedded file, or one made afresh on the loopback server and dropped again.
class Workstations {
public:
    explicit Workstations(bool server = false);
    ~Workstations();
    Workstations(const Workstations &) = delete;
    Workstations &operator=(const Workstations &) = delete;

    // The other workstation runs a statement and commits.
    void otherRuns(const QString &sql, const QVariantList &values = {});
    // Set-up no workstation may do (a generator set back), run and committed on the
    // administrator's connection.
    void adminRuns(const QString &sql);
    // The first column of the first row the database holds as committed; invalid when
    // there is no row.
    QVariant stored(const QString &sql, const QVariantList &values = {});

    std::unique_ptr<TDM> dm;
    fb::Attachment other;

private:
    // Dropped after the destructor has closed both connections.
    TestDatabase FDatabase;
    QTemporaryDir FConfig;
};
