// tavermoss-db: creates Tavermoss databases.
//   tavermoss-db create PATH [--password PW] [--configure]
//   tavermoss-db demo PATH [--password PW] [--configure]
//   tavermoss-db configure PATH

#include "DemoData.h"
#include "data/PasswordHash.h"
#include "data/cConfig.h"
#include "data/schema.h"
#include "fb/Attachment.h"
#include "fb/Failure.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

int usage(const QString &problem)
{
    if (!problem.isEmpty())
        std::fprintf(stderr, "tavermoss-db: %s\n\n", qPrintable(problem));
    std::fprintf(stderr,
                 "Usage: tavermoss-db create PATH [--password PW] [--configure]\n"
                 "       tavermoss-db demo PATH [--password PW] [--configure]\n"
                 "       tavermoss-db configure PATH\n\n"
                 "create     makes a new, empty embedded database at PATH\n"
                 "demo       makes one and fills it with a small example data set\n"
                 "configure  makes an existing database this workstation's database\n"
                 "--password the initial password of the Super user (generated when not "
                 "given)\n"
                 "--configure  points this workstation's configuration at the new database\n");
    return 2;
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
    parser.addOptions({password, configure, help});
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
        command != QLatin1String("configure"))
        return usage(QStringLiteral("unknown command '%1'").arg(command));

    const QString path = QFileInfo(args[1]).absoluteFilePath();
    if (command == QLatin1String("configure")) {
        if (!QFileInfo(path).isFile()) {
            std::fprintf(stderr, "tavermoss-db: %s does not exist.\n", qPrintable(path));
            return 1;
        }
        Config().SetDBPath(path);
        std::printf("This workstation now uses %s\n", qPrintable(path));
        return 0;
    }
    if (QFileInfo::exists(path)) {
        std::fprintf(stderr, "tavermoss-db: %s already exists; it is left as it is.\n",
                     qPrintable(path));
        return 1;
    }
    if (!QFileInfo(path).dir().exists()) {
        std::fprintf(stderr, "tavermoss-db: the folder of %s does not exist.\n",
                     qPrintable(path));
        return 1;
    }
    if (parser.isSet(password) && parser.value(password).isEmpty())
        return usage(QStringLiteral("the password must not be empty"));
    const bool generated = !parser.isSet(password);
    const QString superPassword = generated ? PasswordHash::generate() : parser.value(password);

    try {
        fb::Attachment db;
        Schema::createDatabase(db, path, Config().DBUser(), Config().DBPassword(),
                               superPassword);
        if (command == QLatin1String("demo"))
            fillDemoData(db);
        db.disconnect();
    } catch (const Failure &e) {
        std::fprintf(stderr, "tavermoss-db: could not create %s:\n%s\n", qPrintable(path),
                     qPrintable(e.message()));
        QFile::remove(path);
        return 1;
    }

    // The logon dialog shows the initial password as a hint until it is changed.
    Config().SetInitialPassword(superPassword);
    if (parser.isSet(configure))
        Config().SetDBPath(path);
    std::printf("Created %s\n", qPrintable(path));
    if (generated)
        std::printf("Log on as Super with the password: %s\n", qPrintable(superPassword));
    std::printf("The initial password is kept in %s for the logon hint.\n",
                qPrintable(Config().ConfigFileName()));
    return 0;
}
