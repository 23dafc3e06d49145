// tavermoss: the desktop application.

#include "kit/Application.h"
#include "kit/QtSeam.h"
#include "shell/fMain.h"

#include <QIcon>

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavermoss"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavermoss - Quendrelat"));
    QApplication::setApplicationVersion(QStringLiteral(TAVERMOSS_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/tavermoss.svg")));
    kit::QtSeam seam;
    kit::Seam::install(&seam);

    TFmMain window;
    app.SetMainWindow(&window);
    if (!window.Start())
        return 0;
    window.show();
    const int result = QApplication::exec();
    kit::Seam::install(nullptr);
    return result;
}
