// tavermoss-db: creates, configures and upgrades Tavermoss databases.
//   tavermoss-db create PATH [--password PW] [--configure]
//   tavermoss-db demo PATH [--scale N] [--password PW] [--configure]
//   tavermoss-db configure PATH
//   tavermoss-db upgrade PATH-OR-HOST[/PORT]:ALIAS

#include "DemoData.h"
#include "ScaleData.h"
#include "data/PasswordHash.h"
#include "data/SchemaUpgrade.h"
#include "data/cConfig.h"
#include "data/schema.h"
#include "fb/Attachment.h"
#include "fb/FbError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

namespace {

int usage(const QString &problem)
{
    if (!problem.isEmpty())
        std::fprintf(stderr, "tavermoss-db: %s\n\n", qPrintable(problem));
    std::fprintf(stderr,
                 "Usage: tavermoss-db create PATH [--password PW] [--configure]\n"
                 "       tavermoss-db demo PATH [--scale N] [--password PW] [--configure]\n"
                 "       tavermoss-db configure PATH\n"
                 "       tavermoss-db upgrade PATH | HOST[/PORT]:ALIAS\n\n"
                 "create     makes a new, empty embedded database at PATH\n"
                 "demo       makes one and fills it with a small example data set\n"
                 "configure  makes an existing database this workstation's database\n"
                 "upgrade    brings a database made by an earlier Tavermoss to this one's\n"
                 "           schema version (a server database with the configured user\n"
                 "           and password)\n"
                 "--scale    adds N times an organisation's five years: 200,000 orders with\n"
                 "           about 1,000,000 lines, 50,000 vendors, 100,000 invoices, 2,000\n"
                 "           people, 500 job and 500 account codes (N may be a fraction)\n"
                 "--password the initial password of the Super user (generated when not "
                 "given)\n"
                 "--configure  points this workstation's configuration at the new database\n"
                 "             and keeps its initial password there for the logon hint\n");
    return 2;
}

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
        db.connect(where, Config().DBUser(), Config().DBPassword());
        return true;
    } catch (const fb::FbError &e) {
        message = QFileInfo(where).isFile()
                      ? QStringLiteral("%1 is not a Firebird database, or cannot be opened:\n%2")
                            .arg(where, e.message())
                      : QStringLiteral("could not connect to %1:\n%2").arg(where, e.message());
        return false;
    }
}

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
    db.disconnect();
    // The logon hint was the previous database's and would mislead at this one's logon.
    if (Config().DBPath() != path)
        Config().SetInitialPassword(QString());
    Config().SetDBPath(path);
    std::printf("This workstation now uses %s\n", qPrintable(path));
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
        SchemaUpgrade::upgrade(db, [](const QString &line) {
            std::printf("%s\n", qPrintable(line));
            std::fflush(stdout);
        });
    } catch (const Failure &e) {
        return fail(QStringLiteral("%1 was not upgraded.\n%2").arg(where, e.message()));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavermoss-db"));

    QCommandLineParser parser;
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
    parser.addOptions({password, configure, scale, help});
    if (!parser.parse(app.arguments()))
        return usage(parser.errorText());
    if (parser.isSet(help))
        return usage(QString()), 0;

    const QStringList args = parser.positionalArguments();
    if (args.size() != 2)
        return usage(args.isEmpty() ? QStringLiteral("a command and a path are required")
                                    : QStringLiteral("expected a command and one path"));
    const QString command = args[0];
    if (command != QLatin1String("create") && command != QLatin1String("demo") &&
        command != QLatin1String("configure") && command != QLatin1String("upgrade"))
        return usage(QStringLiteral("unknown command '%1'").arg(command));
    if (args[1].trimmed().isEmpty())
        return usage(QStringLiteral("the path must not be empty"));
    const bool creates = command == QLatin1String("create") || command == QLatin1String("demo");
    if (!creates && (parser.isSet(password) || parser.isSet(configure)))
        return usage(QStringLiteral("--password and --configure go with create and demo only"));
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
    const QString path = QFileInfo(args[1]).absoluteFilePath();
    if (command == QLatin1String("configure"))
        return configureWorkstation(path);
    if (QFileInfo::exists(path)) {
        std::fprintf(stderr, "tavermoss-db: %s already exists; it is left as it is.\n",
                     qPrintable(path));
        return 1;
    }
    if (!QFileInfo(path).dir().exists()) {
        std::fprintf(stderr, "tavermoss-db: the folder of %s does not exist.\n", qPrintable(path));
        return 1;
    }
    if (parser.isSet(password) && parser.value(password).isEmpty())
        return usage(QStringLiteral("the password must not be empty"));
    const bool generated = !parser.isSet(password);
    const QString superPassword = generated ? PasswordHash::generate() : parser.value(password);

    try {
        fb::Attachment db;
        Schema::createDatabase(db, path, Config().DBUser(), Config().DBPassword(), superPassword);
        if (command == QLatin1String("demo"))
            fillDemoData(db);
        if (scaleFactor > 0) {
            // Each block's commit would otherwise wait for every page it wrote to reach
            // the disk; the file is new, so a failed fill loses nothing but itself, and
            // forced writes are on again before anyone uses it.
            QElapsedTimer timer;
            timer.start();
            db.disconnect();
            fb::AttachOptions load;
            load.forcedWrites = fb::AttachOptions::ForcedWrites::Off;
            load.pageBuffers = 32768;
            db.connect(path, Config().DBUser(), Config().DBPassword(), load);
            fillScaleData(db, scaleFactor, [](const QString &line) {
                std::printf("%s\n", qPrintable(line));
                std::fflush(stdout);
            });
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
        QFile::remove(path);
        return 1;
    }

    std::printf("Created %s\n", qPrintable(path));
    if (generated)
        std::printf("Log on as Super with the password: %s\n", qPrintable(superPassword));
    // The logon hint belongs to the database it was made for, so the workstation's
    // configuration changes only when this database becomes its database.
    if (parser.isSet(configure)) {
        Config().SetDBPath(path);
        Config().SetInitialPassword(superPassword);
        std::printf("This workstation now uses it; the initial password is kept in %s for "
                    "the logon hint.\n",
                    qPrintable(Config().ConfigFileName()));
    }
    return 0;
}
