// tavermoss: the desktop application.

#include "base/TerminationSignals.h"
#include "data/cConfig.h"
#include "fMain.h"
#include "kit/Application.h"
#include "kit/Colours.h"
#include "kit/Help.h"
#include "kit/Images.h"
#include "kit/QtSeam.h"

#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

// TAVERMOSS_QUIT_AT_LOGON=1 is for the test of scripts/run alone: every modal window
// that opens is named on standard output and closed at once, so the start-up runs
// through connecting to the configured database up to the logon window and the
// program then ends as if the user had cancelled there, with exit status 0.
void closeEveryModalWindow(QObject *parent)
{
    auto *timer = new QTimer(parent);
    QObject::connect(timer, &QTimer::timeout, [] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        std::printf("Closing %s \"%s\"\n", modal->metaObject()->className(),
                    qPrintable(modal->windowTitle()));
        std::fflush(stdout);
        modal->close();
    });
    timer->start(50);
}

void printUsage()
{
    std::printf("Usage: tavermoss [--dark] [Qt options, such as -platform NAME]\n"
                "       tavermoss --help | --version\n\n"
                "Tavermoss: purchase orders, their authorisation and printing, vendors'\n"
                "invoices and export batches, on a Firebird database.\n\n"
                "--dark     the Fusion style with a dark palette whatever the desktop's\n"
                "           colours (as TAVERMOSS_DARK=1 in the environment)\n"
                "--help     shows this text\n"
                "--version  shows the version\n\n");
    // What an administrator checks first on a workstation that does not start as expected.
    if (IsClientServer())
        std::printf("Mode: client of a Firebird server (no embedded engine in %s)\n",
                    qPrintable(ProgramFolder()));
    else
        std::printf("Mode: local, database files opened by the embedded engine (%s)\n",
                    qPrintable(ProgramFolder() + QStringLiteral("libEngine12.so")));
    std::printf("Help topics: %s\n"
                "Databases are made, upgraded, backed up and checked with tavermoss-db\n"
                "(tavermoss-db --help).\n",
                qPrintable(Help::folder()));
}

// Answered before the application object exists, so that they need no display.
bool answeredOnTheCommandLine(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QLatin1String arg(argv[i]);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            printUsage();
            return true;
        }
        if (arg == QLatin1String("--version")) {
            std::printf("tavermoss %s\n", TAVERMOSS_VERSION);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (answeredOnTheCommandLine(argc, argv))
        return 0;
    // Before the first thread starts, so that every thread inherits the mask.
    TerminationSignals::block();
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavermoss"));
    // Lets the desktop match the windows with the installed tavermoss.desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("tavermoss"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavermoss - Quendrelat"));
    QApplication::setApplicationVersion(QStringLiteral(TAVERMOSS_VERSION));
    QApplication::setWindowIcon(Images::AppIcon());
    // The desktop's own style and palette unless a dark look is asked for.
    if (QApplication::arguments().contains(QStringLiteral("--dark")) ||
        qEnvironmentVariable("TAVERMOSS_DARK") == QLatin1String("1"))
        kit::useDarkLook();
    kit::QtSeam seam;
    kit::Seam::install(&seam);

    TFmMain window;
    app.SetMainWindow(&window);
    // From here on, also in the logon window and the database setup.
    TerminationSignals::install([&window](int signal) {
        // A server that no longer answers cannot keep the program from ending.
        ::alarm(5);
        window.EndOnSignal(signal);
        TerminationSignals::endAs(signal);
    });
    if (qEnvironmentVariable("TAVERMOSS_QUIT_AT_LOGON") == QLatin1String("1"))
        closeEveryModalWindow(&app);
    if (!window.Start())
        return 0;
    window.show();
    const int result = QApplication::exec();
    TerminationSignals::uninstall();
    kit::Seam::install(nullptr);
    return result;
}
