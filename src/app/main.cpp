// tavermoss: the desktop application.

#include "base/TerminationSignals.h"
#include "fMain.h"
#include "kit/Application.h"
#include "kit/Colours.h"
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

} // namespace

int main(int argc, char **argv)
{
    // Before the first thread starts, so that every thread inherits the mask.
    TerminationSignals::block();
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavermoss"));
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
