#pragma once

#include "base/Failure.h"

#include <QString>
#include <atomic>
#include <functional>

namespace fb {

// Where Firebird's service manager finds a database: the embedded engine's own manager
// for a file, or the server's for "host[/port]:path-or-alias". A name that is a file
// here is the file, whatever colons it holds.
struct ServicePlace {
    QString manager;  // "service_mgr" or "host[/port]:service_mgr"
    QString database; // the absolute file, or the path or alias on the server
    QString server;   // "host[/port]"; empty for the embedded engine
    bool onServer() const { return !server.isEmpty(); }
    // The connection string that reaches the same database.
    QString connectionString() const;
    static ServicePlace of(const QString &connectionString);
};

// A backup, restore or check that did not complete. The message says why in plain
// words where the cause is known, followed by the engine's own text.
class ServiceFailure : public Failure {
public:
    using Failure::Failure;
};

// The database to restore exists and is kept.
class DatabaseExists : public ServiceFailure {
public:
    using ServiceFailure::ServiceFailure;
};

// The database is open (attached by a workstation or a program) and is left alone.
class DatabaseInUse : public ServiceFailure {
public:
    using ServiceFailure::ServiceFailure;
};

// The user stopped the work; nothing half-made is left behind where we can remove it.
class ServiceCancelled : public ServiceFailure {
public:
    using ServiceFailure::ServiceFailure;
};

// Backup, restore and validation of a database by Firebird's own tools (gbak and
// gfix, run by the service manager). A server's database is worked on by its server:
// the backup file's path is then a path on the server machine.
class Services {
public:
    using Progress = std::function<void(const QString &line)>;

    Services(const QString &user, const QString &password);

    // Called with each line the engine reports while it works (the tools' verbose
    // output), on the thread that runs the work.
    void setProgress(Progress progress) { FProgress = std::move(progress); }
    // Looked at between lines, at least once a second: once true, the work stops with
    // ServiceCancelled.
    void setCancel(const std::atomic<bool> *cancel) { FCancel = cancel; }

    // Backs the database up into backupFile. An embedded file's backup is written
    // beside it under a temporary name and takes backupFile's name when it is whole, so
    // an older backup of that name is replaced only by a complete one.
    void backup(const QString &database, const QString &backupFile);

    enum class Existing { Refuse, Replace };
    // Restores backupFile into database. The restore goes to a temporary database beside
    // the target first; an existing database is replaced (Existing::Replace) only once
    // that restore succeeded, and only while nobody has it open. On a failure the
    // existing database is as it was and the temporary one is gone.
    void restore(const QString &backupFile, const QString &database, Existing existing);

    struct Findings {
        bool sound = true;
        QString text; // the engine's summary of what it found; empty when sound
    };
    // Reads every page and record of the database (gfix -v -full) and reports what is
    // damaged. Changes nothing.
    Findings validate(const QString &database);

private:
    struct Start;
    // Runs one service action to its end, passing its lines on; throws what it reports.
    void run(const ServicePlace &place, const Start &start, const QString &about);
    void restoreOnServer(const QString &backupFile, const ServicePlace &target, Existing existing);
    void restoreEmbedded(const QString &backupFile, const ServicePlace &target, Existing existing);
    void restoreTo(const QString &backupFile, const ServicePlace &target, bool replace);

    QString FUser;
    QString FPassword;
    Progress FProgress;
    const std::atomic<bool> *FCancel = nullptr;
};

} // namespace fb
