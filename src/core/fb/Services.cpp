#include "Services.h"

#include "Attachment.h"
#include "FbError.h"
#include "Master.h"
#include "Statement.h"
#include "Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace fb {

QString ServicePlace::connectionString() const
{
    return onServer() ? server + u':' + database : database;
}

ServicePlace ServicePlace::of(const QString &connectionString)
{
    const QFileInfo file(connectionString);
    // The same reading as the data module's: host, an optional port after a slash, a
    // colon, then the server's path or alias. A file of that name here wins.
    static const QRegularExpression remote(QStringLiteral("^([^/:]+(?:/[0-9]+)?):(.+)$"));
    const QRegularExpressionMatch m = remote.match(connectionString);
    if (!file.exists() && m.hasMatch())
        return {m.captured(1) + QStringLiteral(":service_mgr"), m.captured(2), m.captured(1)};
    return {QStringLiteral("service_mgr"), file.absoluteFilePath(), QString()};
}

namespace {

// Frees a parameter-block builder on every path.
class Spb {
public:
    explicit Spb(unsigned kind)
    {
        Status st;
        FPtr = util()->getXpbBuilder(&st, kind, nullptr, 0);
        st.check();
    }
    ~Spb() { FPtr->dispose(); }
    Spb(const Spb &) = delete;
    Spb &operator=(const Spb &) = delete;

    void tag(unsigned char tag)
    {
        Status st;
        FPtr->insertTag(&st, tag);
        st.check();
    }
    void add(unsigned char tag, const QString &value)
    {
        Status st;
        FPtr->insertString(&st, tag, value.toUtf8().constData());
        st.check();
    }
    void add(unsigned char tag, int value)
    {
        Status st;
        FPtr->insertInt(&st, tag, value);
        st.check();
    }
    unsigned length() const
    {
        Status st;
        const unsigned n = FPtr->getBufferLength(&st);
        st.check();
        return n;
    }
    const unsigned char *buffer() const
    {
        Status st;
        const unsigned char *b = FPtr->getBuffer(&st);
        st.check();
        return b;
    }

private:
    Firebird::IXpbBuilder *FPtr;
};

// What the engine reported when an action failed: its text, and the codes that tell
// the cause (Firebird's own and the operating system's).
struct Reported {
    QString text;
    std::vector<intptr_t> codes;
    std::vector<intptr_t> systemErrors;

    explicit Reported(Firebird::IStatus *status)
    {
        char buffer[4096];
        const unsigned n = util()->formatStatus(buffer, sizeof buffer, status);
        text = QString::fromUtf8(buffer, int(n)).trimmed();
        for (const intptr_t *p = status->getErrors(); p && *p != isc_arg_end;) {
            if (p[0] == isc_arg_gds)
                codes.push_back(p[1]);
            else if (p[0] == isc_arg_unix)
                systemErrors.push_back(p[1]);
            // Every argument is one word after its kind, except a counted string (two).
            p += p[0] == isc_arg_cstring ? 3 : 2;
        }
    }
    bool has(std::initializer_list<intptr_t> wanted) const
    {
        return std::any_of(codes.begin(), codes.end(), [&](intptr_t c) {
            return std::find(wanted.begin(), wanted.end(), c) != wanted.end();
        });
    }
    bool hasSystem(intptr_t error) const
    {
        return std::find(systemErrors.begin(), systemErrors.end(), error) != systemErrors.end();
    }
    bool lostServer() const
    {
        return has({isc_network_error, isc_net_read_err, isc_net_write_err, isc_net_connect_err,
                    isc_lost_db_connection, isc_conn_lost});
    }
    bool refusedLogin() const { return has({isc_login, isc_login_error}); }
    bool diskFull() const { return hasSystem(ENOSPC); }
};

// Thrown inside this file by run(); each action says it in its own words.
struct EngineFailure {
    Reported reported;
};

// The number of threads of this process.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

// The service's attachment, detached on every path. Detaching stops a service that is
// still running, which is how a cancelled action ends.
class ServiceHandle {
public:
    ServiceHandle(const ServicePlace &place, const QString &user, const QString &password)
    {
        Spb spb(Firebird::IXpbBuilder::SPB_ATTACH);
        if (!user.isEmpty())
            spb.add(isc_spb_user_name, user);
        if (!password.isEmpty())
            spb.add(isc_spb_password, password);
        // A server's service manager is asked over an encrypted wire only, as every
        // database connection: the password and the backup's progress cross it.
        if (place.onServer())
            spb.add(isc_spb_config, serverClientConfig());
        const QString &manager = place.manager;
        Status st;
        const QByteArray name = manager.toUtf8();
        FHandle =
            provider()->attachServiceManager(&st, name.constData(), spb.length(), spb.buffer());
        if (st.failed()) {
            if (FHandle)
                FHandle->release();
            FHandle = nullptr;
            throw EngineFailure{Reported(&st)};
        }
        FThreadsBefore = threadCount();
    }
    ~ServiceHandle()
    {
        Status st;
        FHandle->detach(&st);
        if (st.failed())
            FHandle->release();
        // The embedded engine ends the threads of a service (and of the database it
        // opened) a moment after the service ended, and nothing waits for them: the
        // program could end under them while the engine is being unloaded, and crash.
        for (int waited = 0; waited < 1000 && threadCount() > FThreadsBefore; waited += 10)
            QThread::msleep(10);
    }
    ServiceHandle(const ServiceHandle &) = delete;
    ServiceHandle &operator=(const ServiceHandle &) = delete;
    Firebird::IService *operator->() const { return FHandle; }

private:
    Firebird::IService *FHandle = nullptr;
    int FThreadsBefore = 0;
};

unsigned readShort(const unsigned char *p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

QString randomSuffix()
{
    return QString::number(QRandomGenerator::global()->generate() % 0x10000, 16)
        .rightJustified(4, u'0');
}

// Whether a process holds the database file open: the engine keeps an exclusive lock
// on every file it has open, in this process as in any other.
bool fileOpenByEngine(const QString &path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

// The embedded engine's gbak asks on the program's console for the next volume of a
// backup file that ends too soon, and waits for an answer. With nothing to read there
// it gives up at once, and the restore fails as it should.
class NoConsoleInput {
public:
    NoConsoleInput() : FSaved(::dup(STDIN_FILENO))
    {
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::close(null);
        }
    }
    ~NoConsoleInput()
    {
        if (FSaved >= 0) {
            ::dup2(FSaved, STDIN_FILENO);
            ::close(FSaved);
        }
    }
    NoConsoleInput(const NoConsoleInput &) = delete;
    NoConsoleInput &operator=(const NoConsoleInput &) = delete;

private:
    int FSaved;
};

// The first attributes of every backup gbak writes: its own record, then the backup
// format. A file without them would make the embedded engine's restore stop in a way
// that brings down the program running it.
bool looksLikeBackup(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // the engine says why it cannot be read
    const QByteArray head = file.read(3);
    return head.size() == 3 && head[0] == 0 && head[1] == 2 && head[2] == 4;
}

QString wireCryptRefused(const ServicePlace &place)
{
    return QStringLiteral("The database server %1 does not accept an encrypted connection, and "
                          "Tavermoss connects to a server only over an encrypted one. The "
                          "server's administrator must enable wire encryption: WireCrypt = "
                          "Enabled (or Required) in the server's firebird.conf, then restart "
                          "the server.")
        .arg(place.server);
}

QString onServerMachine(const ServicePlace &place)
{
    return place.onServer() ? QStringLiteral(" on the server machine (%1)").arg(place.server)
                            : QString();
}

} // namespace

struct Services::Start {
    enum class Action { Backup, Restore, Validate };
    Start(Action a, const QString &backupFile) : action(a), file(backupFile) {}
    Action action;
    QString file; // the backup file, for the messages
    Spb spb{Firebird::IXpbBuilder::SPB_START};
};

Services::Services(const QString &user, const QString &password) : FUser(user), FPassword(password)
{}

void Services::run(const ServicePlace &place, const Start &start, const QString &about)
{
    try {
        ServiceHandle service(place, FUser, FPassword);
        Status st;
        service->start(&st, start.spb.length(), start.spb.buffer());
        if (st.failed())
            throw EngineFailure{Reported(&st)};
        // Wait at most a second for a line, so that a cancel is seen while the engine works
        // on a large table without a word.
        const unsigned char send[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0, isc_info_end};
        const unsigned char receive[] = {isc_info_svc_line, isc_info_svc_stdin};
        std::vector<unsigned char> buffer(16384);
        QString reportedError;
        bool restoreFinished = false;
        for (;;) {
            if (FCancel && FCancel->load())
                throw ServiceCancelled(QStringLiteral("%1 was cancelled.").arg(about));
            service->query(&st, sizeof send, send, sizeof receive, receive, unsigned(buffer.size()),
                           buffer.data());
            if (st.failed())
                throw EngineFailure{Reported(&st)};
            bool ended = false;
            bool waiting = false;
            bool wantsInput = false;
            const unsigned char *p = buffer.data();
            const unsigned char *end = p + buffer.size();
            while (p < end && *p != isc_info_end) {
                const unsigned char item = *p++;
                if (item == isc_info_svc_line) {
                    const unsigned length = readShort(p);
                    p += 2;
                    if (length == 0) {
                        ended = true;
                    } else {
                        QString line =
                            QString::fromUtf8(reinterpret_cast<const char *>(p), int(length))
                                .trimmed();
                        if (line.startsWith(QLatin1String("gbak:")))
                            line = line.mid(5);
                        // Some failures come only as a line, the service ending as if
                        // all went well (a backup file that ends too soon).
                        if (line.startsWith(QLatin1String("ERROR:")))
                            reportedError = line.mid(6).trimmed();
                        if (line == QLatin1String("finishing, closing, and going home"))
                            restoreFinished = true;
                        if (FProgress)
                            FProgress(line);
                    }
                    p += length;
                } else if (item == isc_info_svc_stdin) {
                    // A bare four-byte number, without a length before it.
                    wantsInput = p + 4 <= end && (p[0] | p[1] | p[2] | p[3]) != 0;
                    p += 4;
                } else if (item == isc_info_svc_timeout || item == isc_info_data_not_ready) {
                    waiting = true;
                } else {
                    break; // isc_info_truncated: the rest comes with the next query
                }
            }
            // gbak asks at the console for the next volume of a backup that ends too soon.
            if (wantsInput)
                throw ServiceFailure(
                    QStringLiteral("The backup file %1 ends before the backup does: it is "
                                   "incomplete or damaged.")
                        .arg(start.file));
            if (ended && !waiting)
                break;
        }
        // The embedded engine's gbak asks for the next volume of a backup file that ends
        // too soon on the program's own console, and ends the service without an error
        // when it gets none. Its last words tell a whole restore.
        if (start.action == Start::Action::Restore && !restoreFinished && reportedError.isEmpty())
            reportedError = QStringLiteral("The restore stopped before its end.");
        if (!reportedError.isEmpty())
            throw ServiceFailure(
                (start.action == Start::Action::Restore
                     ? QStringLiteral("The backup file %1 is incomplete or damaged.")
                           .arg(start.file)
                     : about + QStringLiteral(" failed.")) +
                u'\n' + reportedError);
    } catch (const EngineFailure &failed) {
        const Reported &r = failed.reported;
        const QString engine = u'\n' + r.text;
        using Action = Start::Action;
        if (r.has({isc_wirecrypt_incompatible}))
            throw ServiceFailure(wireCryptRefused(place) + engine);
        if (r.lostServer())
            throw ServiceFailure(
                QStringLiteral("The database server %1 cannot be reached.").arg(place.server) +
                engine);
        if (r.refusedLogin())
            throw ServiceFailure(QStringLiteral("The database server refused the configured "
                                                "user name and password.") +
                                 engine);
        if (r.has({isc_gbak_db_exists}))
            throw DatabaseExists(
                QStringLiteral("The database %1 already exists.").arg(place.connectionString()) +
                engine);
        if (r.diskFull() || r.has({isc_gbak_disk_space_ex}))
            throw ServiceFailure((start.action == Action::Backup
                                      ? QStringLiteral("The disk for the backup file %1%2 is full.")
                                            .arg(start.file, onServerMachine(place))
                                      : QStringLiteral("The disk for the database %1 is full.")
                                            .arg(place.connectionString())) +
                                 engine);
        if (r.has({isc_gbak_open_bkup_error, isc_gbak_open_error}))
            throw ServiceFailure(
                (start.action == Action::Backup
                     ? QStringLiteral("The backup file %1 cannot be created%2: its folder "
                                      "does not exist, or may not be written.")
                     : QStringLiteral("The backup file %1 cannot be read%2: it does not "
                                      "exist, or may not be read."))
                    .arg(start.file, onServerMachine(place)) +
                engine);
        if (r.has({isc_gbak_missing_bkup_desc, isc_gbak_inv_bkup_ver, isc_gbak_inv_bkup_ver2,
                   isc_gbak_bkup_corrupt, isc_gbak_xdr_len_expected}))
            throw ServiceFailure(
                QStringLiteral("%1 is not a Firebird backup file, or it is damaged.")
                    .arg(start.file) +
                engine);
        // Validation wants the database to itself and says so as a refused attachment.
        if (start.action == Action::Validate && r.has({isc_bad_dpb_content}))
            throw DatabaseInUse(QStringLiteral("The database %1 is in use: the check needs it "
                                               "to itself, with no workstation or program "
                                               "connected.")
                                    .arg(place.connectionString()) +
                                engine);
        if (r.has({isc_lock_timeout, isc_obj_in_use, isc_no_meta_update, isc_lock_conflict,
                   isc_gbak_db_in_use}))
            throw DatabaseInUse(
                QStringLiteral("The database %1 is in use.").arg(place.connectionString()) +
                engine);
        if (start.action != Action::Restore &&
            r.has({isc_io_error, isc_bad_db_format, isc_io_read_err}))
            throw ServiceFailure(
                QStringLiteral("The database %1 does not exist or cannot be opened.")
                    .arg(place.connectionString()) +
                engine);
        throw ServiceFailure(about + QStringLiteral(" failed.") + engine);
    }
    // The engine may have finished while its last lines were still being read: a cancel
    // that came meanwhile still counts, and what was made is undone as for any cancel.
    if (FCancel && FCancel->load())
        throw ServiceCancelled(QStringLiteral("%1 was cancelled.").arg(about));
}

void Services::backup(const QString &database, const QString &backupFile)
{
    const ServicePlace place = ServicePlace::of(database);
    const QString about = QStringLiteral("The backup of %1").arg(place.connectionString());
    Start start(Start::Action::Backup, backupFile);
    if (place.onServer()) {
        start.spb.tag(isc_action_svc_backup);
        start.spb.add(isc_spb_dbname, place.database);
        start.spb.add(isc_spb_bkp_file, backupFile);
        start.spb.tag(isc_spb_verbose);
        run(place, start, about);
        return;
    }
    const QFileInfo target(backupFile);
    if (!target.dir().exists())
        throw ServiceFailure(
            QStringLiteral("The backup file %1 cannot be created: its folder %2 does not exist.")
                .arg(backupFile, target.absolutePath()));
    if (target.isDir())
        throw ServiceFailure(
            QStringLiteral("%1 is a folder; the backup needs a file name.").arg(backupFile));
    const QString partial = target.absoluteFilePath() + QStringLiteral(".part-") + randomSuffix();
    start.spb.tag(isc_action_svc_backup);
    start.spb.add(isc_spb_dbname, place.database);
    start.spb.add(isc_spb_bkp_file, partial);
    start.spb.tag(isc_spb_verbose);
    try {
        run(place, start, about);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    if (::rename(QFile::encodeName(partial).constData(),
                 QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        const int error = errno;
        QFile::remove(partial);
        throw ServiceFailure(QStringLiteral("The backup could not be given the name %1: %2")
                                 .arg(backupFile, QString::fromLocal8Bit(std::strerror(error))));
    }
}

void Services::restoreTo(const QString &backupFile, const ServicePlace &target, bool replace)
{
    Start start(Start::Action::Restore, backupFile);
    start.spb.tag(isc_action_svc_restore);
    start.spb.add(isc_spb_bkp_file, backupFile);
    start.spb.add(isc_spb_dbname, target.database);
    start.spb.add(isc_spb_options, replace ? isc_spb_res_replace : isc_spb_res_create);
    start.spb.tag(isc_spb_verbose);
    run(target, start, QStringLiteral("The restore of %1").arg(backupFile));
}

void Services::restore(const QString &backupFile, const QString &database, Existing existing)
{
    const ServicePlace target = ServicePlace::of(database);
    if (target.onServer())
        restoreOnServer(backupFile, target, existing);
    else
        restoreEmbedded(backupFile, target, existing);
}

void Services::restoreEmbedded(const QString &backupFile, const ServicePlace &target,
                               Existing existing)
{
    const QString path = target.database;
    if (!QFileInfo::exists(backupFile))
        throw ServiceFailure(QStringLiteral("The backup file %1 does not exist.").arg(backupFile));
    if (!looksLikeBackup(backupFile))
        throw ServiceFailure(
            QStringLiteral("%1 is not a Firebird backup file, or it is damaged.").arg(backupFile));
    if (!QFileInfo(path).dir().exists())
        throw ServiceFailure(QStringLiteral("The folder of %1 does not exist.").arg(path));
    const bool exists = QFileInfo::exists(path);
    if (exists && existing == Existing::Refuse)
        throw DatabaseExists(QStringLiteral("The database %1 already exists.").arg(path));
    const auto inUse = [&] {
        return DatabaseInUse(QStringLiteral("The database %1 is in use: a workstation or "
                                            "program has it open. Nothing was changed.")
                                 .arg(path));
    };
    if (exists && fileOpenByEngine(path))
        throw inUse();

    ServicePlace temporary = target;
    temporary.database = path + QStringLiteral(".restoring-") + randomSuffix();
    try {
        const NoConsoleInput noInput;
        restoreTo(backupFile, temporary, false);
    } catch (...) {
        QFile::remove(temporary.database);
        throw;
    }
    // The restore took a while: the database may have been opened meanwhile. A rename
    // over a file the engine has open would leave that program writing into a file
    // nobody sees any more.
    if ((exists || QFileInfo::exists(path)) && fileOpenByEngine(path)) {
        QFile::remove(temporary.database);
        throw inUse();
    }
    if (!exists && QFileInfo::exists(path)) {
        QFile::remove(temporary.database);
        throw DatabaseExists(
            QStringLiteral("The database %1 was made by someone else during the restore; it "
                           "is left as it is.")
                .arg(path));
    }
    if (::rename(QFile::encodeName(temporary.database).constData(),
                 QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        QFile::remove(temporary.database);
        throw ServiceFailure(QStringLiteral("The restored database could not be given the "
                                            "name %1: %2")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
}

namespace {

// A server database as the client reaches it: whether it exists, where its file is on
// the server, and how many other connections it has.
struct ServerDatabase {
    bool exists = false;
    QString file;
    int otherConnections = 0;
};

ServerDatabase lookAt(const ServicePlace &place, const QString &user, const QString &password)
{
    ServerDatabase found;
    Attachment db;
    try {
        db.connect(place.connectionString(), user, password);
    } catch (const WireCryptRefused &) {
        throw ServiceFailure(wireCryptRefused(place));
    } catch (const FbError &e) {
        // Only a file that cannot be opened is a database that does not exist; a refused
        // password or an unreachable server is said as it is.
        constexpr long IoError = 335544344; // isc_io_error
        if (e.gdsCode() == IoError)
            return found;
        throw ServiceFailure(QStringLiteral("Could not connect to %1:\n%2")
                                 .arg(place.connectionString(), e.message()));
    }
    found.exists = true;
    Transaction tr(db, Transaction::Access::ReadOnly);
    tr.start();
    Statement name(db, QStringLiteral("select mon$database_name from mon$database"));
    name.openCursor(tr);
    if (name.fetchNext())
        found.file = name.column(0).toText().trimmed();
    name.closeCursor();
    Statement others(db, QStringLiteral("select count(*) from mon$attachments where "
                                        "mon$attachment_id <> current_connection and "
                                        "mon$system_flag = 0"));
    others.openCursor(tr);
    if (others.fetchNext())
        found.otherConnections = int(others.column(0).toInt64());
    others.closeCursor();
    tr.rollback();
    db.disconnect();
    return found;
}

} // namespace

void Services::restoreOnServer(const QString &backupFile, const ServicePlace &target,
                               Existing existing)
{
    const ServerDatabase before = lookAt(target, FUser, FPassword);
    if (!before.exists) {
        // The engine itself refuses to make a database over an existing file.
        try {
            restoreTo(backupFile, target, false);
        } catch (const DatabaseExists &) {
            throw;
        } catch (...) {
            // What the failed restore made is no database anyone had.
            try {
                Attachment made;
                made.connect(target.connectionString(), FUser, FPassword);
                made.drop();
            } catch (const Failure &) {
            }
            throw;
        }
        return;
    }
    if (existing == Existing::Refuse)
        throw DatabaseExists(
            QStringLiteral("The database %1 already exists.").arg(target.connectionString()));
    const auto inUse = [&](int connections) {
        return DatabaseInUse(QStringLiteral("The database %1 is in use: %2 other connection(s) "
                                            "have it open. Nothing was changed.")
                                 .arg(target.connectionString())
                                 .arg(connections));
    };
    if (before.otherConnections > 0)
        throw inUse(before.otherConnections);

    // The server's file can be neither renamed nor copied from here. The backup is first
    // restored beside it, which proves it whole and the disk large enough; only then the
    // server restores it once more, over the original.
    ServicePlace temporary = target;
    temporary.database = before.file + QStringLiteral(".restoring-") + randomSuffix();
    const auto dropTemporary = [&] {
        try {
            Attachment made;
            made.connect(temporary.connectionString(), FUser, FPassword);
            made.drop();
        } catch (const Failure &) {
        }
    };
    try {
        restoreTo(backupFile, temporary, false);
    } catch (...) {
        dropTemporary();
        throw;
    }
    const ServerDatabase now = lookAt(target, FUser, FPassword);
    if (now.otherConnections > 0) {
        dropTemporary();
        throw inUse(now.otherConnections);
    }
    try {
        restoreTo(backupFile, target, true);
    } catch (const ServiceFailure &e) {
        if (dynamic_cast<const DatabaseInUse *>(&e)) {
            dropTemporary();
            throw;
        }
        // The restored copy is whole: it stays for the administrator.
        throw ServiceFailure(e.message() +
                             QStringLiteral("\nThe backup restored completely into %1, which "
                                            "is kept on the server.")
                                 .arg(temporary.connectionString()));
    }
    dropTemporary();
}

Services::Findings Services::validate(const QString &database)
{
    const ServicePlace place = ServicePlace::of(database);
    Start start(Start::Action::Validate, QString());
    start.spb.tag(isc_action_svc_repair);
    start.spb.add(isc_spb_dbname, place.database);
    start.spb.add(isc_spb_options, isc_spb_rpr_validate_db | isc_spb_rpr_full);
    Findings findings;
    try {
        run(place, start, QStringLiteral("The check of %1").arg(place.connectionString()));
    } catch (const ServiceFailure &e) {
        // gfix ends with its summary of what it found as its failure.
        const qsizetype at = e.message().indexOf(QLatin1String("Summary of validation errors"));
        if (at < 0)
            throw;
        findings.sound = false;
        findings.text = e.message().mid(at);
    }
    return findings;
}

} // namespace fb
