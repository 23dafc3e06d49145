// Kills a workstation in the middle of its saves, again and again, and checks after
// every kill that the database holds whole saves only (see stress::checkInvariants) and
// every save the workstation had seen committed. Places:
//   embedded     the workstation is killed (SIGKILL) while it saves into a database file
//   server       the same, through the loopback server
//   server-kill  the server itself is killed (SIGKILL) and started again while the
//                workstation saves: it must say the connection was lost, keep nothing
//                half-saved, and save again once connected again
//   full-disk    the disk holding the database file fills while the workstation saves:
//                each refused save says the disk is full, nothing committed is lost,
//                and the next save after space is freed succeeds
// The last line is "violations: N".

#include "StressWork.h"

#include "base/Failure.h"
#include "data/FailureWords.h"
#include "fb/Attachment.h"
#include "fb/FbError.h"
#include "fb/Services.h"
#include "support/RowCounts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace stress;

namespace {

struct Options {
    QString place = QStringLiteral("embedded");
    int kills = 20;
    quint32 seed = 0;
    QString dir;
    int maxDelayMs = 300;
    int gfixEvery = 10;
    // Server places: the private server's folder, port and the script that runs it.
    QString serverRoot;
    int port = 0;
    QString fbserver;
    // Where the engine logs what validation found.
    QString engineLog = QStringLiteral("/var/log/firebird/firebird3.0.log");
};

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// One line to the parent; written whole with one call, so a kill never leaves half a line.
void tell(const QString &line)
{
    const QByteArray bytes = (line.simplified() + u'\n').toUtf8();
    const ssize_t written = ::write(STDOUT_FILENO, bytes.constData(), size_t(bytes.size()));
    Q_UNUSED(written);
}

using Save = std::function<Saved(Workstation &)>;

// The saves of a day's work, in the proportions they come.
Save pickSave(QRandomGenerator &random)
{
    switch (random.bounded(12)) {
    case 0:
    case 1:
    case 2:
    case 3:
        return [](Workstation &w) { return w.raiseOrder(); };
    case 4:
    case 5:
        return [](Workstation &w) { return w.correctOrder(); };
    case 6:
    case 7:
        return [](Workstation &w) { return w.invoiceOrder(); };
    case 8:
        return [](Workstation &w) { return w.makeBatch(); };
    case 9:
        return [](Workstation &w) { return w.importVendors(); };
    case 10:
        return [](Workstation &w) { return w.saveSettings(); };
    default:
        return [](Workstation &w) { return w.authoriseOrder(); };
    }
}

// --- the workstation that is killed ------------------------------------------------------

// Saves for ever, telling the parent each committed save. When the connection is lost it
// says so, connects again (as the user answers Yes to reconnecting) and does the same
// save again.
int runChild(const Target &target, quint32 seed)
{
    Workstation w(target, QStringLiteral("w%1").arg(seed), seed);
    tell(QStringLiteral("ready"));
    for (;;) {
        const Save save = pickSave(w.random());
        for (;;) {
            try {
                const Saved s = save(w);
                w.takeMessages();
                if (!s.kind.isEmpty())
                    tell(QStringLiteral("saved %1 %2").arg(s.kind, s.key));
                break;
            } catch (const Failure &e) {
                const QStringList shown = w.takeMessages();
                const QString words = FailureWords::knownCause(e);
                if (dynamic_cast<const fb::ConnectionLost *>(&e) == nullptr || words.isEmpty()) {
                    tell(QStringLiteral("failed %1 | shown: %2")
                             .arg(e.message(), shown.join(QStringLiteral(" / "))));
                    break;
                }
                // What the user saw must say the connection was lost, not the engine's code.
                for (const QString &text : shown)
                    if (!FailureWords::saysKnownCause(text))
                        tell(QStringLiteral("unnamed %1").arg(text));
                tell(QStringLiteral("lost %1").arg(words.section(u'\n', 0, 0)));
                for (;;) {
                    try {
                        w.reconnect();
                        break;
                    } catch (const Failure &) {
                        QThread::msleep(100);
                    }
                }
                tell(QStringLiteral("reconnected"));
            }
        }
    }
}

// --- the parent ----------------------------------------------------------------------------

class Child {
public:
    Child(const QString &program, const QStringList &args)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw Failure(QStringLiteral("No pipe for the workstation"));
        std::vector<QByteArray> storage;
        storage.push_back(QFile::encodeName(program));
        for (const QString &a : args)
            storage.push_back(a.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        FPid = ::fork();
        if (FPid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        FFd = fds[0];
    }
    ~Child()
    {
        kill();
        ::close(FFd);
    }
    // Stops the workstation where it stands, and lets it go on: a check that reads the
    // database in several statements must not see a save committed between two of them.
    void pause() { ::kill(FPid, SIGSTOP); }
    void resume() { ::kill(FPid, SIGCONT); }
    void kill()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
            FPid = -1;
        }
    }
    // The lines the workstation writes within waitMs (those already written when 0), or
    // up to the first line that is `until`.
    QStringList lines(int waitMs, const QString &until = {})
    {
        QStringList out;
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            int at;
            while ((at = FPending.indexOf('\n')) >= 0) {
                out << QString::fromUtf8(FPending.left(at));
                FPending.remove(0, at + 1);
                if (!until.isEmpty() && out.last() == until)
                    return out;
            }
            const qint64 left = std::max<qint64>(0, waitMs - timer.elapsed());
            pollfd p{FFd, POLLIN, 0};
            if (::poll(&p, 1, int(left)) <= 0)
                return out;
            char buf[4096];
            const ssize_t n = ::read(FFd, buf, sizeof buf);
            if (n <= 0)
                return out;
            FPending.append(buf, int(n));
        }
    }

private:
    pid_t FPid = -1;
    int FFd = -1;
    QByteArray FPending;
};

struct Tally {
    int kills = 0;
    std::vector<Saved> saved;
    QStringList violations;
    int lost = 0;
    int failed = 0;
    // Warnings validation fixed after a kill (see gfixFindings), by kind.
    std::map<QString, int> fixedWarnings;
    // Warnings only a backup and restore cleared, by kind, and how often one was needed.
    std::map<QString, int> restoredWarnings;
    int restores = 0;

    qsizetype said = 0;
    // The violations found since the last call, said at once.
    void sayNew()
    {
        for (; said < violations.size(); ++said)
            say(QStringLiteral("VIOLATION: ") + violations[said]);
    }

    // Takes in a workstation's lines; returns how many were committed saves.
    int take(const QStringList &lines)
    {
        int count = 0;
        for (const QString &line : lines) {
            if (line.startsWith(u"saved ")) {
                saved.push_back({line.section(u' ', 1, 1), line.section(u' ', 2)});
                ++count;
            } else if (line.startsWith(u"lost ")) {
                ++lost;
            } else if (line.startsWith(u"failed ")) {
                ++failed;
                violations << QStringLiteral("a save failed: ") + line.mid(7);
            } else if (line.startsWith(u"unnamed ")) {
                violations << QStringLiteral("the user was shown the engine's text: ") +
                                  line.mid(8);
            }
        }
        return count;
    }
};

struct GfixFindings {
    QString problems;
    // What validation warned of and fixed, its numbers taken out, with how often.
    std::map<QString, int> fixed;
    // Warnings a second validation still gave, cleared by a backup and restore.
    std::map<QString, int> restored;
};

// What the engine logged for the database's last validation: its warning and error lines.
QStringList loggedFindings(const Options &o, const QString &fileName)
{
    QFile log(o.engineLog);
    QStringList found;
    if (!log.open(QIODevice::ReadOnly))
        return found;
    if (log.size() > 4 * 1024 * 1024)
        log.seek(log.size() - 4 * 1024 * 1024);
    const QStringList lines = QString::fromLocal8Bit(log.readAll()).split(u'\n');
    int start = -1;
    for (int i = 1; i < lines.size(); ++i)
        if (lines[i].contains(u"Validation started") && lines[i - 1].contains(fileName))
            start = i;
    for (int i = std::max(0, start); start >= 0 && i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith(u"Warning:") || line.startsWith(u"Error:"))
            found << line;
    }
    return found;
}

// Some leftovers of an engine killed during an index page split stay through any number
// of validations: the index's new child page is reached from its sibling but not yet
// from its parent, and validation frees no orphan page while an index warning stands.
// Readers follow the sibling chain, so no row is missing, but only rebuilding the index
// clears them, which for a key's index means the engine's own backup and restore. The
// restored database must hold every row and validate clean; it then takes the place of
// the old one. Returns what went wrong, or nothing.
QString repairByRestore(const Target &target, const QString &folder)
{
    const QString backupFile = folder + QStringLiteral("/repair.fbk");
    QFile::remove(backupFile);
    try {
        const RowCounts before = rowCounts(target.database, target.user, target.password);
        fb::Services services(target.user, target.password);
        services.backup(target.database, backupFile);
        services.restore(backupFile, target.database, fb::Services::Existing::Replace);
        QFile::remove(backupFile);
        if (rowCounts(target.database, target.user, target.password) != before)
            return QStringLiteral("the restored database does not hold the same rows");
        const QString after = validate(target);
        if (!after.isEmpty())
            return QStringLiteral("the restored database does not validate clean: ") + after;
    } catch (const Failure &e) {
        QFile::remove(backupFile);
        return QStringLiteral("backup and restore failed: ") + e.message();
    }
    return {};
}

// gfix -v -full on the database. An engine killed in the middle of its work may leave
// warnings only (a page it had allocated and not yet linked, a pointer page's swept bit
// not yet set): validation fixes most of those, and a second validation then finds
// nothing; the index leftovers it cannot fix are cleared by a backup and restore (see
// repairByRestore). Any error, or a warning that survives the restore, is a fault.
GfixFindings gfixFindings(const Target &target, const Options &o, const QString &folder)
{
    GfixFindings found;
    const QString out = validate(target);
    if (out.isEmpty())
        return found;
    const QStringList logged = loggedFindings(o, target.database.section(u':', -1));
    static const QRegularExpression errorCount(QStringLiteral("errors\\s*:\\s*[1-9]"));
    static const QRegularExpression number(QStringLiteral("\\d+|0x[0-9a-f]+"));
    if (out.contains(errorCount)) {
        found.problems = out + u'\n' + logged.join(u'\n');
        return found;
    }
    const QString again = validate(target);
    if (again.isEmpty()) {
        for (QString line : logged)
            ++found.fixed[line.replace(number, QStringLiteral("N"))];
        if (logged.isEmpty())
            ++found.fixed[out.simplified()];
        return found;
    }
    if (again.contains(errorCount)) {
        found.problems = out + u'\n' + logged.join(u'\n') + QStringLiteral("\nand again: ") + again;
        return found;
    }
    const QStringList stayed = loggedFindings(o, target.database.section(u':', -1));
    const QString failed = repairByRestore(target, folder);
    if (!failed.isEmpty()) {
        found.problems = out + u'\n' + logged.join(u'\n') + QStringLiteral("\nand again: ") +
                         again + u'\n' + failed;
        return found;
    }
    for (QString line : stayed)
        ++found.restored[line.replace(number, QStringLiteral("N"))];
    if (stayed.isEmpty())
        ++found.restored[again.simplified()];
    return found;
}

// Where a repair's backup file goes: beside the database, on the machine of its engine.
QString repairFolder(const Options &o, const Target &target)
{
    return o.serverRoot.isEmpty() ? QFileInfo(target.database).absolutePath() : o.serverRoot;
}

void check(const Options &o, const Target &target, Tally &tally, bool withGfix)
{
    QStringList breaches;
    try {
        fb::Attachment db;
        db.connect(target.database, target.user, target.password);
        breaches = checkInvariants(db) + checkCommitted(db, tally.saved);
        db.disconnect();
    } catch (const Failure &e) {
        // A database that cannot be read after a kill is a fault of its own; the run goes
        // on, so that what follows is still counted.
        breaches << QStringLiteral("the database could not be read: ") + e.message();
    }
    for (const QString &b : breaches)
        tally.violations << QStringLiteral("after kill %1: %2").arg(tally.kills).arg(b);
    if (withGfix) {
        const GfixFindings found = gfixFindings(target, o, repairFolder(o, target));
        for (const auto &[kind, count] : found.fixed)
            tally.fixedWarnings[kind] += count;
        for (const auto &[kind, count] : found.restored)
            tally.restoredWarnings[kind] += count;
        if (!found.restored.empty()) {
            ++tally.restores;
            say(QStringLiteral("after kill %1: validation warnings stayed; cleared by backup and "
                               "restore, every row kept")
                    .arg(tally.kills));
        }
        if (!found.problems.isEmpty())
            tally.violations << QStringLiteral("after kill %1: gfix -v -full: %2")
                                    .arg(tally.kills)
                                    .arg(found.problems);
    }
}

QStringList childArgs(const Target &target, quint32 seed)
{
    return {QStringLiteral("--child"), target.database, target.user, target.password,
            QString::number(seed)};
}

// The workstation killed at a random moment of its work, kills times.
void killWorkstations(const Options &o, const Target &target, Tally &tally)
{
    QRandomGenerator random(o.seed);
    const QString self = QCoreApplication::applicationFilePath();
    for (int k = 1; k <= o.kills; ++k) {
        Child child(self, childArgs(target, random.generate()));
        QStringList lines = child.lines(60000, QStringLiteral("ready"));
        if (!lines.contains(QStringLiteral("ready"))) {
            tally.violations << QStringLiteral("the workstation of kill %1 did not start").arg(k);
            continue;
        }
        // The first save shows the workstation at work; the kill comes at any moment
        // of the saves after it.
        int saves = tally.take(lines);
        QElapsedTimer waited;
        waited.start();
        while (saves == 0 && waited.elapsed() < 60000)
            saves += tally.take(child.lines(50));
        tally.take(child.lines(int(random.bounded(o.maxDelayMs + 1))));
        child.kill();
        tally.kills = k;
        tally.take(child.lines(0));
        check(o, target, tally, k % o.gfixEvery == 0 || k == o.kills);
        tally.sayNew();
        if (k % 50 == 0 || k == o.kills)
            say(QStringLiteral("kills %1, committed saves %2, violations %3")
                    .arg(k)
                    .arg(tally.saved.size())
                    .arg(tally.violations.size()));
    }
}

qint64 serverPid(const Options &o)
{
    QFile f(o.serverRoot + QStringLiteral("/server.pid"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().trimmed().toLongLong();
}

bool restartServer(const Options &o)
{
    QProcess p;
    p.start(o.fbserver, {QStringLiteral("resume"), o.serverRoot});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The server killed at a random moment of the workstation's work, kills times.
void killServers(const Options &o, const Target &target, Tally &tally)
{
    QRandomGenerator random(o.seed);
    Child child(QCoreApplication::applicationFilePath(), childArgs(target, random.generate()));
    if (!child.lines(60000, QStringLiteral("ready")).contains(QStringLiteral("ready"))) {
        tally.violations << QStringLiteral("the workstation did not start");
        return;
    }
    for (int k = 1; k <= o.kills; ++k) {
        // Some saves first, then a moment in the middle of the next ones.
        QElapsedTimer waited;
        waited.start();
        int saves = 0;
        while (saves == 0 && waited.elapsed() < 60000)
            saves += tally.take(child.lines(200));
        tally.take(child.lines(int(random.bounded(o.maxDelayMs + 1))));
        const qint64 pid = serverPid(o);
        if (pid <= 0 || ::kill(pid_t(pid), SIGKILL) != 0) {
            tally.violations << QStringLiteral("kill %1: no server to kill").arg(k);
            break;
        }
        while (::kill(pid_t(pid), 0) == 0)
            QThread::msleep(20);
        tally.kills = k;
        const int lostBefore = tally.lost;
        if (!restartServer(o)) {
            tally.violations << QStringLiteral("kill %1: the server did not start again").arg(k);
            break;
        }
        // The workstation must have said the connection was lost, and then save again.
        bool reconnected = false;
        int after = 0;
        waited.restart();
        while (after == 0 && waited.elapsed() < 60000) {
            const QStringList lines = child.lines(200);
            for (const QString &line : lines)
                if (line == u"reconnected")
                    reconnected = true;
            const int count = tally.take(lines);
            if (reconnected)
                after += count;
        }
        if (tally.lost == lostBefore)
            tally.violations << QStringLiteral(
                                    "kill %1: the workstation never said the connection was lost")
                                    .arg(k);
        else if (after == 0)
            tally.violations
                << QStringLiteral("kill %1: no save succeeded after connecting again").arg(k);
        child.pause();
        check(o, target, tally, false);
        child.resume();
        tally.sayNew();
        if (k % 10 == 0 || k == o.kills)
            say(QStringLiteral("server kills %1, committed saves %2, violations %3")
                    .arg(k)
                    .arg(tally.saved.size())
                    .arg(tally.violations.size()));
    }
    child.kill();
    tally.take(child.lines(0));
    check(o, target, tally, true);
}

// Fills the disk: a file grown until the disk refuses more, less `margin` bytes.
void fill(const QString &path, qint64 margin)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw Failure(QStringLiteral("Cannot write %1").arg(path));
    const QByteArray block(64 * 1024, 'x');
    while (f.write(block) == block.size() && f.flush()) {
    }
    f.close();
    if (margin > 0)
        f.resize(std::max<qint64>(0, f.size() - margin));
}

// The disk filled while the workstation saves, `o.kills` times over.
void fillDisks(const Options &o, const Target &target, Tally &tally)
{
    QRandomGenerator random(o.seed);
    const QString filler = o.dir + QStringLiteral("/filler");
    Workstation w(target, QStringLiteral("d"), random.generate());
    for (int round = 1; round <= o.kills; ++round) {
        fill(filler, random.bounded(256) * 1024);
        Save save;
        QString words;
        for (int attempt = 0; attempt < 100000 && words.isEmpty(); ++attempt) {
            save = pickSave(random);
            try {
                const Saved s = save(w);
                if (!s.kind.isEmpty())
                    tally.saved.push_back(s);
                const QStringList shown = w.takeMessages();
                if (!shown.isEmpty())
                    tally.violations << QStringLiteral("round %1: a save that went through "
                                                       "showed: %2")
                                            .arg(round)
                                            .arg(shown.join(u'/'));
            } catch (const Failure &e) {
                ++tally.failed;
                const QStringList shown = w.takeMessages();
                words = FailureWords::knownCause(e);
                const auto *refused = dynamic_cast<const fb::DatabaseNotWritable *>(&e);
                // A module that says its failures itself says it in a message box.
                bool said = refused && refused->diskFull();
                for (const QString &text : shown)
                    if (text.contains(QStringLiteral("disk holding the database is full"))) {
                        said = true;
                        if (words.isEmpty())
                            words = text;
                    }
                if (!said)
                    tally.violations << QStringLiteral("round %1: the refused save did not "
                                                       "say the disk is full: %2")
                                            .arg(round)
                                            .arg(e.message());
                for (const QString &text : shown)
                    if (!text.contains(QStringLiteral("disk holding the database is full")))
                        tally.violations << QStringLiteral("round %1: the user was shown: %2")
                                                .arg(round)
                                                .arg(text);
                if (words.isEmpty())
                    words = QStringLiteral("(no words)");
            }
        }
        if (round == 1)
            say(QStringLiteral("a refused save said: ") + words.section(u'\n', 0, 0));
        QFile::remove(filler);
        tally.kills = round;
        check(o, target, tally, false);
        tally.sayNew();
        // Space again: the same save goes through. A save with nothing to do (no order
        // open for invoicing, say) counts, as long as it does not fail.
        try {
            const Saved s = save(w);
            if (!s.kind.isEmpty())
                tally.saved.push_back(s);
        } catch (const Failure &e) {
            tally.violations << QStringLiteral("round %1: the save after freeing space failed: %2")
                                    .arg(round)
                                    .arg(e.message());
            try {
                w.reconnect();
            } catch (const Failure &) {
            }
        }
        w.takeMessages();
    }
    w.dm().DB.disconnect();
    check(o, target, tally, true);
}

Options parse(const QStringList &args)
{
    Options o;
    o.seed = QRandomGenerator::global()->generate();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const QString value = args.value(i + 1);
        if (a == u"--kills")
            o.kills = value.toInt(), ++i;
        else if (a == u"--place")
            o.place = value, ++i;
        else if (a == u"--seed")
            o.seed = value.toUInt(), ++i;
        else if (a == u"--dir")
            o.dir = value, ++i;
        else if (a == u"--max-delay-ms")
            o.maxDelayMs = value.toInt(), ++i;
        else if (a == u"--gfix-every")
            o.gfixEvery = std::max(1, value.toInt()), ++i;
        else if (a == u"--server-root")
            o.serverRoot = value, ++i;
        else if (a == u"--port")
            o.port = value.toInt(), ++i;
        else if (a == u"--engine-log")
            o.engineLog = value, ++i;
        else if (a == u"--fbserver")
            o.fbserver = value, ++i;
        else
            throw Failure(QStringLiteral("unknown option %1").arg(a));
    }
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir config;
    qputenv("TAVERMOSS_CONFIG_DIR", QFile::encodeName(config.path()));
    try {
        if (args.value(1) == u"--child")
            return runChild({args.value(2), args.value(3), args.value(4)}, args.value(5).toUInt());
        const Options o = parse(args);
        QTemporaryDir work;
        const QString dir = o.dir.isEmpty() ? work.path() : o.dir;
        Target target;
        if (o.place == u"embedded" || o.place == u"full-disk") {
            target.database = dir + QStringLiteral("/crash.fdb");
        } else if (o.place == u"server" || o.place == u"server-kill") {
            QFile pw(o.serverRoot + QStringLiteral("/sysdba.password"));
            if (o.serverRoot.isEmpty() || o.port <= 0 || !pw.open(QIODevice::ReadOnly))
                throw Failure(QStringLiteral("--server-root and --port name the running "
                                             "server of scripts/fbserver"));
            target.password = QString::fromUtf8(pw.readAll()).trimmed();
            target.database = QStringLiteral("127.0.0.1/%1:%2/crash-%3.fdb")
                                  .arg(o.port)
                                  .arg(o.serverRoot)
                                  .arg(o.place);
        } else {
            throw Failure(QStringLiteral("unknown place %1").arg(o.place));
        }
        // A file an earlier run left (on the server: the part after the port).
        QFile::remove(target.database.section(u':', -1));
        say(QStringLiteral("place %1, %2 %3, seed %4")
                .arg(o.place)
                .arg(o.kills)
                .arg(o.place == u"full-disk" ? "rounds" : "kills")
                .arg(o.seed));
        createDatabase(target);
        Tally tally;
        if (o.place == u"server-kill")
            killServers(o, target, tally);
        else if (o.place == u"full-disk")
            fillDisks(o, target, tally);
        else
            killWorkstations(o, target, tally);
        tally.sayNew();
        say(QStringLiteral("%1: %2, committed saves %3, connection lost said %4 times, "
                           "refused saves %5")
                .arg(o.place)
                .arg(o.place == u"full-disk" ? QStringLiteral("disk full %1 times").arg(tally.kills)
                                             : QStringLiteral("kills %1").arg(tally.kills))
                .arg(tally.saved.size())
                .arg(tally.lost)
                .arg(tally.failed));
        for (const auto &[kind, count] : tally.fixedWarnings)
            say(QStringLiteral("validation warned and fixed %1 times: %2").arg(count).arg(kind));
        if (tally.restores > 0)
            say(QStringLiteral("warnings validation could not fix, cleared by %1 backup and "
                               "restore(s) with every row kept:")
                    .arg(tally.restores));
        for (const auto &[kind, count] : tally.restoredWarnings)
            say(QStringLiteral("  %1 times: %2").arg(count).arg(kind));
        say(QStringLiteral("violations: %1").arg(tally.violations.size()));
        return tally.violations.isEmpty() ? 0 : 1;
    } catch (const Failure &e) {
        say(QStringLiteral("crash-test: ") + e.message());
        say(QStringLiteral("violations: 1"));
        return 2;
    }
}
