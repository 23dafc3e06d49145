// tavermoss-db: creates, configures and upgrades Tavermoss databases.
//   tavermoss-db create PATH [--password PW] [--configure]
//   tavermoss-db demo PATH [--scale N] [--password PW] [--configure]
//   tavermoss-db configure PATH
//   tavermoss-db upgrade PATH-OR-HOST[/PORT]:ALIAS
//   tavermoss-db backup DATABASE FILE
//   tavermoss-db restore FILE DATABASE [--replace]
//   tavermoss-db check DATABASE
//   tavermoss-db grant HOST[/PORT]:ALIAS USER [--create-user] [--role ROLE]

#include "DemoData.h"
#include "ScaleData.h"
#include "data/DatabaseAccess.h"
#include "data/PasswordHash.h"
#include "data/SchemaUpgrade.h"
#include "data/cConfig.h"
#include "data/schema.h"
#include "fb/Attachment.h"
#include "fb/FbError.h"
#include "fb/ServerUsers.h"
#include "fb/Services.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Prints the problem, when there is one, and the full usage to stderr. It returns 2, the exit
// status for wrong arguments; main returns that value as it is, except for --help, which prints
// the same text and returns 0.
int usage(const QString &problem)
{
    if (!problem.isEmpty())
        std::fprintf(stderr, "tavermoss-db: %s\n\n", qPrintable(problem));
    std::fprintf(stderr,
                 "Usage: tavermoss-db create PATH [--password PW] [--configure]\n"
                 "       tavermoss-db demo PATH [--scale N] [--password PW] [--configure]\n"
                 "       tavermoss-db configure PATH\n"
                 "       tavermoss-db upgrade PATH | HOST[/PORT]:ALIAS\n"
                 "       tavermoss-db backup DATABASE FILE\n"
                 "       tavermoss-db restore FILE DATABASE [--replace]\n"
                 "       tavermoss-db check DATABASE\n"
                 "       tavermoss-db grant HOST[/PORT]:ALIAS USER [--create-user] "
                 "[--role ROLE]\n\n"
                 "create     makes a new, empty embedded database at PATH\n"
                 "demo       makes one and fills it with a small example data set\n"
                 "configure  makes an existing database this workstation's database\n"
                 "upgrade    brings a database made by an earlier Tavermoss to this one's\n"
                 "           schema version (a server database with the configured user\n"
                 "           and password)\n"
                 "backup     writes a backup of DATABASE into FILE with Firebird's gbak (its\n"
                 "           service manager), printing its progress. An embedded file is\n"
                 "           backed up by the embedded engine; a server database\n"
                 "           (HOST[/PORT]:PATH or HOST[/PORT]:ALIAS) is backed up BY ITS\n"
                 "           SERVER, and FILE is then a path on the server machine, written\n"
                 "           by the server. An existing FILE is replaced only by a complete\n"
                 "           backup (embedded); a server overwrites it\n"
                 "restore    makes DATABASE from the backup FILE, printing its progress. An\n"
                 "           existing DATABASE is left as it is unless --replace is given.\n"
                 "           For a server database FILE is a path on the server machine\n"
                 "check      reads every page and record of DATABASE (as gfix -v -full does)\n"
                 "           and reports damage; changes nothing. The details of problems go\n"
                 "           to the Firebird log of the engine that checked (a server's\n"
                 "           firebird.log)\n"
                 "grant      gives the server account USER the role (TAVERMOSS_USER unless\n"
                 "           --role names another) that holds exactly the rights Tavermoss\n"
                 "           needs, making the role first; run with the administrator's\n"
                 "           account (SYSDBA) configured\n"
                 "--create-user  creates USER on the server first; its password is asked on\n"
                 "             the terminal, or taken from TAVERMOSS_NEW_USER_PASSWORD\n"
                 "--scale    adds N times an organisation's five years: 200,000 orders with\n"
                 "           about 1,000,000 lines, 50,000 vendors, 100,000 invoices, 2,000\n"
                 "           people, 500 job and 500 account codes (N may be a fraction)\n"
                 "--password the initial password of the Super user (generated when not "
                 "given)\n"
                 "--configure  points this workstation's configuration at the new database\n"
                 "             and keeps its initial password there for the logon hint\n"
                 "--replace  restore over an existing DATABASE: the backup is restored beside\n"
                 "           it under a temporary name first (DATABASE.restoring-XXXX) and\n"
                 "           replaces it only when that restore succeeded and nobody has\n"
                 "           DATABASE open; on any failure DATABASE is left as it was. On a\n"
                 "           server, which cannot rename its files, the server then restores\n"
                 "           the proven backup once more, over DATABASE\n"
                 "Server databases are reached with the user and password of the\n"
                 "configuration (DBUser, DBPassword in Tavermoss.ini).\n"
                 "Exit status: 0 done, 1 failed (the message says why), 2 wrong arguments,\n"
                 "3 check found problems.\n");
    return 2;
}

// Every runtime failure ends the program with exit status 1 and a message on stderr.
int fail(const QString &message)
{
    std::fprintf(stderr, "tavermoss-db: %s\n", qPrintable(message));
    return 1;
}

// Connects to an existing embedded file, or to a server database when where is not a
// file but a "host[/port]:alias" string; the message says what is wrong otherwise.
bool connectExisting(fb::Attachment &db, const QString &where, QString &message)
{
    try {
        // A configured role is passed at attachment, so an account that holds only the role's
        // rights can still open the database.
        fb::AttachOptions options;
        options.role = Config().DBRole();
        db.connect(where, Config().DBUser(), Config().DBPassword(), options);
        return true;
    } catch (const fb::WireCryptRefused &e) {
        message = QStringLiteral("could not connect to %1:\n%2").arg(where, e.message());
        return false;
    } catch (const fb::FbError &e) {
        // The wording depends on whether where is an existing file here: a file that fails to open
        // is blamed on its content, and anything else is treated as a server address that could
        // not be reached.
        message = QFileInfo(where).isFile()
                      ? QStringLiteral("%1 is not a Firebird database, or cannot be opened:\n%2")
                            .arg(where, e.message())
                      : QStringLiteral("could not connect to %1:\n%2").arg(where, e.message());
        return false;
    }
}

// Makes path this workstation's database. The schema version is read before the configuration is
// changed, so a file that cannot be opened or read leaves the configuration as it was.
int configureWorkstation(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("%1 does not exist.").arg(path));
    fb::Attachment db;
    QString message;
    if (!connectExisting(db, path, message))
        return fail(message);
    int version = 0;
    try {
        version = SchemaUpgrade::databaseVersion(db);
    } catch (const Failure &e) {
        return fail(e.message() + QStringLiteral(" The configuration is unchanged."));
    }
    // The connection is only needed for the version, so it is closed before the configuration is
    // written.
    db.disconnect();
    // The logon hint was the previous database's and would mislead at this one's logon.
    if (Config().DBPath() != path)
        Config().SetInitialPassword(QString());
    Config().SetDBPath(path);
    std::printf("This workstation now uses %s\n", qPrintable(path));
    // A version mismatch only warns: the configuration has already changed, and the exit status
    // stays 0.
    if (version < SchemaUpgrade::currentVersion())
        std::printf("It has schema version %d; upgrade it to version %d before starting "
                    "Tavermoss:\n  tavermoss-db upgrade %s\n",
                    version, SchemaUpgrade::currentVersion(), qPrintable(path));
    else if (version > SchemaUpgrade::currentVersion())
        std::printf("It has schema version %d, newer than version %d that this Tavermoss "
                    "knows; use the newer Tavermoss with it.\n",
                    version, SchemaUpgrade::currentVersion());
    return 0;
}

int upgradeDatabase(const QString &where)
{
    fb::Attachment db;
    QString message;
    if (!connectExisting(db, where, message))
        return fail(message);
    try {
        // Each progress line is flushed at once, so it appears while a long upgrade is still
        // running, even when stdout is a pipe.
        SchemaUpgrade::upgrade(db, [](const QString &line) {
            std::printf("%s\n", qPrintable(line));
            std::fflush(stdout);
        });
    } catch (const Failure &e) {
        QString message = QStringLiteral("%1 was not upgraded.\n%2").arg(where, e.message());
        // The role hint is added only when the configuration sets a role, since only then is the
        // connection limited to that role's rights.
        if (!Config().DBRole().isEmpty())
            message +=
                QStringLiteral("\nThis configuration connects as %1 with the role %2, which may "
                               "not change the database's structure: run the upgrade with the "
                               "administrator's account (SYSDBA) configured.")
                    .arg(Config().DBUser(), Config().DBRole());
        return fail(message);
    }
    return 0;
}

void printLine(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Milliseconds become seconds with one decimal: 12345 ms is shown as "12.3".
QString seconds(const QElapsedTimer &timer)
{
    return QString::number(double(timer.elapsed()) / 1000.0, 'f', 1);
}

// Each command gets its own service session, with the configured credentials and printLine as its
// progress sink.
fb::Services services()
{
    fb::Services s(Config().DBUser(), Config().DBPassword());
    s.setProgress(printLine);
    return s;
}

int backupDatabase(const QString &database, const QString &file)
{
    const fb::ServicePlace place = fb::ServicePlace::of(database);
    // A server reads and writes FILE on its own machine, so that path is passed as given. A local
    // path is made absolute first: "b.fbk" given in /data becomes /data/b.fbk.
    const QString target = place.onServer() ? file : QFileInfo(file).absoluteFilePath();
    QElapsedTimer timer;
    timer.start();
    try {
        services().backup(database, target);
    } catch (const Failure &e) {
        return fail(
            QStringLiteral("%1 was not backed up.\n%2").arg(place.connectionString(), e.message()));
    }
    // The size is read only for a local target, because a file written on the server machine
    // cannot be seen here.
    if (place.onServer())
        printLine(QStringLiteral("Backed up %1 into %2 on the server machine (%3) in %4 s")
                      .arg(place.connectionString(), target, place.server, seconds(timer)));
    else
        printLine(QStringLiteral("Backed up %1 into %2 (%3 bytes) in %4 s")
                      .arg(place.connectionString(), target)
                      .arg(QFileInfo(target).size())
                      .arg(seconds(timer)));
    return 0;
}

int restoreDatabase(const QString &file, const QString &database, bool replace)
{
    const fb::ServicePlace place = fb::ServicePlace::of(database);
    const QString source = place.onServer() ? file : QFileInfo(file).absoluteFilePath();
    QElapsedTimer timer;
    timer.start();
    try {
        // Without --replace an existing database is refused, and a DatabaseExists is thrown.
        services().restore(source, database,
                           replace ? fb::Services::Existing::Replace
                                   : fb::Services::Existing::Refuse);
    } catch (const fb::DatabaseExists &e) {
        // This handler adds the --replace hint; every other failure gets the general not-restored
        // message.
        return fail(e.message() +
                    QStringLiteral("\nIt is left as it is; restore with --replace to replace it."));
    } catch (const Failure &e) {
        return fail(QStringLiteral("%1 was not restored.\n%2").arg(source, e.message()));
    }
    printLine(QStringLiteral("Restored %1 into %2 in %3 s")
                  .arg(source, place.connectionString(), seconds(timer)));
    return 0;
}

int checkDatabase(const QString &database)
{
    const fb::ServicePlace place = fb::ServicePlace::of(database);
    fb::Services::Findings findings;
    try {
        findings = services().validate(database);
    } catch (const Failure &e) {
        return fail(QStringLiteral("%1 could not be checked.\n%2")
                        .arg(place.connectionString(), e.message()));
    }
    // A sound database exits with 0. Problems go to stderr with exit status 3, so scripts can tell
    // damage (3) from a check that could not run (1).
    if (findings.sound) {
        printLine(QStringLiteral("No problems found in %1").arg(place.connectionString()));
        return 0;
    }
    std::fprintf(stderr,
                 "tavermoss-db: problems found in %s:\n%s\nThe details are in the Firebird log "
                 "of the %s. Restore the last good backup, or ask a database administrator to "
                 "mend it (gfix -mend) on a copy.\n",
                 qPrintable(place.connectionString()), qPrintable(findings.text),
                 place.onServer() ? "server" : "embedded engine (firebird.log)");
    return 3;
}

// One line from the terminal with its echo off, so that the password is not shown;
// false when there is no terminal to ask.
bool askHidden(const char *prompt, QString &answer)
{
    // The terminal is opened directly rather than stdin, so the prompt works even when stdin is
    // redirected. O_CLOEXEC keeps the descriptor from being inherited by child programs.
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return false;
    termios saved{};
    // tcgetattr fails when the opened device is not a terminal; the line is still read, but the
    // result is false.
    const bool isTerminal = ::tcgetattr(tty, &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        // Echo is turned off so the typed characters are not shown. ECHONL still echoes the
        // newline, so the cursor moves on after Enter. TCSAFLUSH discards anything typed ahead.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    [[maybe_unused]] const ssize_t shown = ::write(tty, prompt, std::strlen(prompt));
    QByteArray line;
    char c = 0;
    // Reads one byte at a time until a newline, end of file or an error. The newline itself is not
    // stored.
    while (::read(tty, &c, 1) == 1 && c != '\n')
        line.append(c);
    if (isTerminal)
        ::tcsetattr(tty, TCSAFLUSH, &saved);
    ::close(tty);
    answer = QString::fromUtf8(line);
    // Overwrites the raw bytes once they have been converted into answer.
    line.fill('\0');
    return isTerminal;
}

// The new account's password: from the environment for scripts, else asked twice on
// the terminal. Never taken from the command line, where others could read it.
bool newUserPassword(const QString &user, QString &password, QString &problem)
{
    // The environment variable comes first; an empty value counts as unset and falls through to
    // the terminal.
    const QByteArray fromEnvironment = qgetenv("TAVERMOSS_NEW_USER_PASSWORD");
    if (!fromEnvironment.isEmpty()) {
        password = QString::fromUtf8(fromEnvironment);
        return true;
    }
    const QByteArray prompt = QStringLiteral("Password for %1: ").arg(user).toUtf8();
    QString again;
    // The second question is asked only after the first succeeded; failing to ask either one gives
    // the same message.
    if (!askHidden(prompt.constData(), password) ||
        !askHidden("The same password again: ", again)) {
        problem = QStringLiteral("there is no terminal to ask the new password on; give it in "
                                 "the environment variable TAVERMOSS_NEW_USER_PASSWORD.");
        return false;
    }
    // Checked only on the terminal path, because an empty environment value never reaches this
    // point.
    if (password.isEmpty()) {
        problem = QStringLiteral("the password must not be empty; nothing was changed.");
        return false;
    }
    if (password != again) {
        problem = QStringLiteral("the two passwords differ; nothing was changed.");
        return false;
    }
    return true;
}

int grantAccess(const QString &where, const QString &userGiven, const QString &roleGiven,
                bool createUser)
{
    // Server accounts and roles apply only to server databases, so a local file is refused before
    // any name is checked or any connection is made.
    if (!fb::isServerConnection(where))
        return fail(QStringLiteral("%1 is a local database file: the program opens it itself "
                                   "and server accounts do not apply to it. Give a server "
                                   "database as HOST[/PORT]:ALIAS.")
                        .arg(where));
    QString user;
    QString role;
    try {
        // Both names are checked before use and throw a Failure when they are not acceptable; that
        // exits with 1 before anything is changed.
        user = DatabaseAccess::checkedName(userGiven, QStringLiteral("user name"));
        role = DatabaseAccess::checkedName(roleGiven, QStringLiteral("role name"));
    } catch (const Failure &e) {
        return fail(e.message());
    }
    // Refuses the literal SYSDBA and the configured account in upper case, because those are
    // administrator accounts that need no role.
    if (user == QLatin1String("SYSDBA") || user == Config().DBUser().toUpper())
        return fail(QStringLiteral("%1 is the administrator's account, which needs no role; "
                                   "give the account the workstations are to use.")
                        .arg(user));
    fb::Attachment db;
    QString message;
    if (!connectExisting(db, where, message))
        return fail(message);
    try {
        // The returned version is not used; a Failure from this call ends the command before any
        // account is touched.
        SchemaUpgrade::databaseVersion(db);
        const bool exists = DatabaseAccess::userExists(db, user);
        // --create-user must agree with whether the account exists: a new user requires
        // --create-user, and an existing one must not have it. Either refusal happens before
        // anything is written.
        if (createUser && exists)
            return fail(QStringLiteral("the server already has a user %1; run the command "
                                       "without --create-user to give it the role (its "
                                       "password stays as it is). Nothing was changed.")
                            .arg(user));
        if (!createUser && !exists)
            return fail(QStringLiteral("the server has no user %1; add --create-user to create "
                                       "it. Nothing was changed.")
                            .arg(user));
        if (createUser) {
            QString password;
            QString problem;
            if (!newUserPassword(user, password, problem))
                return fail(problem);
            // The account is created with the configured administrator credentials before the role
            // is granted.
            fb::ServerUsers::addUser(where, Config().DBUser(), Config().DBPassword(), user,
                                     password);
            std::printf("Created the user %s on the server.\n", qPrintable(user));
        }
        DatabaseAccess::grantAccess(db, role, user);
    } catch (const Failure &e) {
        return fail(QStringLiteral("%1 was not given the role %2 on %3:\n%4")
                        .arg(user, role, where, e.message()));
    }
    // Prints the settings each workstation needs in order to use the account, and a reminder to
    // run the grant again after a schema upgrade.
    std::printf("The role %s holds the rights Tavermoss needs on %s, and %s holds the role.\n"
                "On each workstation that is to use this account, set in the section [Setup] "
                "of its\nTavermoss.ini (the program keeps DBPassword there, readable by that "
                "system user alone):\n"
                "  DBUser=%s\n"
                "  DBPassword=(the password of %s)\n"
                "  DBRole=%s\n"
                "Schema upgrades change the database's structure, which the role may not: run "
                "them\nwith the administrator's account (SYSDBA), and run this command again "
                "after an\nupgrade so that the role holds the rights the new version needs.\n",
                qPrintable(role), qPrintable(where), qPrintable(user), qPrintable(user),
                qPrintable(user), qPrintable(role));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavermoss-db"));

    QCommandLineParser parser;
    // Options may follow the positional arguments, as in "demo x.fdb --scale 2".
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("Initial password of the Super user."),
                                      QStringLiteral("PW"));
    const QCommandLineOption configure(QStringLiteral("configure"),
                                       QStringLiteral("Use the new database from now on."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption scale(QStringLiteral("scale"),
                                   QStringLiteral("Adds N times a large organisation's rows."),
                                   QStringLiteral("N"));
    const QCommandLineOption replace(QStringLiteral("replace"),
                                     QStringLiteral("Restore over an existing database."));

    const QCommandLineOption createUser(QStringLiteral("create-user"),
                                        QStringLiteral("Create the server account first."));
    const QCommandLineOption role(QStringLiteral("role"),
                                  QStringLiteral("The role to make and grant."),
                                  QStringLiteral("ROLE"));
    parser.addOptions({password, configure, scale, replace, createUser, role, help});
    // Unknown options or missing option values end the program with the parser's message and exit
    // status 2.
    if (!parser.parse(app.arguments()))
        return usage(parser.errorText());
    if (parser.isSet(help))
        return usage(QString()), 0;

    const QStringList args = parser.positionalArguments();
    // grant is checked first because its arguments are a server address and a user name rather
    // than paths, and it takes options of its own.
    const bool grants = !args.isEmpty() && args[0] == QLatin1String("grant");
    if (!grants && (parser.isSet(createUser) || parser.isSet(role)))
        return usage(QStringLiteral("--create-user and --role go with grant only"));
    if (grants) {
        if (args.size() != 3)
            return usage(QStringLiteral("grant takes a server database and a user name"));
        if (parser.isSet(password) || parser.isSet(configure) || parser.isSet(scale) ||
            parser.isSet(replace))
            return usage(QStringLiteral("grant takes no password on the command line, nor "
                                        "--configure, --scale or --replace"));
        // The address is trimmed; the user name is passed as given and checked inside grantAccess.
        // When --role is not set, the default role is used.
        return grantAccess(args[1].trimmed(), args[2],
                           parser.isSet(role) ? parser.value(role) : DatabaseAccess::defaultRole(),
                           parser.isSet(createUser));
    }
    // value(0) gives an empty string when no arguments are given. The count check below then
    // reports "a command and a path are required".
    const QString command = args.value(0);
    // backup and restore take two paths, every other command one.
    const bool twoPaths = command == QLatin1String("backup") || command == QLatin1String("restore");
    // The count is checked before the command name: "foo" alone gets "expected a command and one
    // path", while "foo x" reaches the unknown-command check.
    if (args.size() != (twoPaths ? 3 : 2))
        return usage(args.isEmpty() ? QStringLiteral("a command and a path are required")
                     : twoPaths     ? QStringLiteral("expected a command and two paths")
                                    : QStringLiteral("expected a command and one path"));
    if (command != QLatin1String("create") && command != QLatin1String("demo") &&
        command != QLatin1String("configure") && command != QLatin1String("upgrade") &&
        command != QLatin1String("check") && !twoPaths)
        return usage(QStringLiteral("unknown command '%1'").arg(command));
    // A path made only of blanks is refused as well as an empty one.
    for (const QString &path : args.mid(1))
        if (path.trimmed().isEmpty())
            return usage(QStringLiteral("the path must not be empty"));
    const bool creates = command == QLatin1String("create") || command == QLatin1String("demo");
    // Each option is refused with any command it does not belong to, before anything is opened or
    // created.
    if (!creates && (parser.isSet(password) || parser.isSet(configure)))
        return usage(QStringLiteral("--password and --configure go with create and demo only"));
    if (parser.isSet(replace) && command != QLatin1String("restore"))
        return usage(QStringLiteral("--replace goes with restore only"));
    // backup, restore and check are dispatched before --scale is read.
    if (command == QLatin1String("backup"))
        return backupDatabase(args[1], args[2]);
    if (command == QLatin1String("restore"))
        return restoreDatabase(args[1], args[2], parser.isSet(replace));
    if (command == QLatin1String("check"))
        return checkDatabase(args[1]);
    double scaleFactor = 0;
    if (parser.isSet(scale)) {
        if (command != QLatin1String("demo"))
            return usage(QStringLiteral("--scale goes with demo only"));
        bool ok = false;
        scaleFactor = parser.value(scale).toDouble(&ok);
        // Keys are 32-bit integers: a thousand times a million order lines still fit.
        if (!ok || !(scaleFactor > 0) || scaleFactor > 1000)
            return usage(QStringLiteral("--scale takes a number above 0 and at most 1000"));
    }

    if (command == QLatin1String("upgrade")) {
        // A name that is no file here is taken as a server's host[/port]:alias.
        const QFileInfo file(args[1]);
        return upgradeDatabase(file.exists() ? file.absoluteFilePath() : args[1]);
    }
    // create, demo and configure work with absolute paths, so the configuration and the messages
    // name the full path.
    const QString path = QFileInfo(args[1]).absoluteFilePath();
    if (command == QLatin1String("configure"))
        return configureWorkstation(path);
    // An existing file is never overwritten. This exits with 1 rather than 2, because the
    // arguments themselves are well formed.
    if (QFileInfo::exists(path)) {
        std::fprintf(stderr, "tavermoss-db: %s already exists; it is left as it is.\n",
                     qPrintable(path));
        return 1;
    }
    if (!QFileInfo(path).dir().exists()) {
        std::fprintf(stderr, "tavermoss-db: the folder of %s does not exist.\n", qPrintable(path));
        return 1;
    }
    // An empty --password is a usage error; without the option a password is generated.
    if (parser.isSet(password) && parser.value(password).isEmpty())
        return usage(QStringLiteral("the password must not be empty"));
    const bool generated = !parser.isSet(password);
    const QString superPassword = generated ? PasswordHash::generate() : parser.value(password);

    try {
        fb::Attachment db;
        Schema::createDatabase(db, path, Config().DBUser(), Config().DBPassword(), superPassword);
        // --scale is accepted with demo only, so the scaled rows always find the users, setup row
        // and VAT code that the demo data adds.
        if (command == QLatin1String("demo"))
            fillDemoData(db);
        if (scaleFactor > 0) {
            // Each block's commit would otherwise wait for every page it wrote to reach
            // the disk; the file is new, so a failed fill loses nothing but itself, and
            // forced writes are on again before anyone uses it.
            QElapsedTimer timer;
            timer.start();
            // The load options are given when connecting, so the attachment is closed and made
            // again with forced writes off and 32768 page buffers.
            db.disconnect();
            fb::AttachOptions load;
            load.forcedWrites = fb::AttachOptions::ForcedWrites::Off;
            load.pageBuffers = 32768;
            db.connect(path, Config().DBUser(), Config().DBPassword(), load);
            fillScaleData(db, scaleFactor, [](const QString &line) {
                std::printf("%s\n", qPrintable(line));
                std::fflush(stdout);
            });
            // Forced writes are set on again through a fresh attachment before the timing is
            // reported, so the finished file does not keep the load settings.
            db.disconnect();
            fb::AttachOptions done;
            done.forcedWrites = fb::AttachOptions::ForcedWrites::On;
            db.connect(path, Config().DBUser(), Config().DBPassword(), done);
            std::printf("Scale %s filled in %.1f s\n", qPrintable(QString::number(scaleFactor)),
                        double(timer.elapsed()) / 1000.0);
        }
        db.disconnect();
    } catch (const Failure &e) {
        std::fprintf(stderr, "tavermoss-db: could not create %s:\n%s\n", qPrintable(path),
                     qPrintable(e.message()));
        // The file did not exist before this run, since that was checked above, so removing it on
        // any Failure discards only the partly made database.
        QFile::remove(path);
        return 1;
    }

    std::printf("Created %s\n", qPrintable(path));
    if (generated)
        std::printf("Log on as Super with the password: %s\n", qPrintable(superPassword));
    // The logon hint belongs to the database it was made for, so the workstation's
    // configuration changes only when this database becomes its database.
    if (parser.isSet(configure)) {
        // The configuration changes only with --configure; the new password is then kept as the
        // logon hint for this database.
        Config().SetDBPath(path);
        Config().SetInitialPassword(superPassword);
        std::printf("This workstation now uses it; the initial password is kept in %s for "
                    "the logon hint.\n",
                    qPrintable(Config().ConfigFileName()));
    }
    return 0;
}
