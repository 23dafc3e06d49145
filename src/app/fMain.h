#pragma once

#include "Commands.h"
#include "shell/fBaseChild.h"

#include <QMainWindow>
#include <QPointer>
#include <exception>
#include <map>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QToolBox;
class QListWidget;
class TFmBaseChild;
namespace fb {
class FbError;
class DatabaseNotWritable;
} // namespace fb

// The main window: starts the system (connection, coding flags, logon, view
// rights, placement), offers every command in the side bar and the menu, and
// shows exactly one working screen at a time in its display area.
class TFmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TFmMain(QWidget *parent = nullptr);
    ~TFmMain() override;

    // The start-up sequence; false when the application must end (no database or
    // no logon).
    bool Start();
    // On the connected database: reads the coding flags, runs the logon and applies
    // the view rights. A failure on the way (a database that is not a Tavermoss
    // database, a refused statement, a lost server) is said in words and the database
    // setup offered, until it works; false when the setup or the logon is cancelled.
    bool StartSession();

    // Opens the screen of a command (the body of every command handler).
    void OpenScreen(const QString &commandName);
    void OpenScreen(const Command &command);
    bool CanShowScreen(const QString &formName);
    void ApplyViewPermissions();
    // The application's exception handler: writes the report of a failure that no
    // screen handled to the log, then shows the "Unexpected Error" dialog. The
    // application and the screen in use carry on. Failures whose cause is known are
    // said in words instead: a file that could not be written (a warning), and a lost
    // connection to the database (see ConnectionLost).
    void AppException(const std::exception *error, QObject *sender);
    // Says that the connection to the database was lost, while the screen still shows
    // its unsaved changes, and offers to connect again (with a new logon), to quit,
    // or to leave things as they are for now.
    void ConnectionLost(const fb::FbError &error);
    // Says that the database refuses to be written, and why, while the screen keeps its
    // unsaved changes for when it can be written again.
    void DatabaseNotWritable(const fb::DatabaseNotWritable &error);
    // Ends the session on a termination signal (kill, Ctrl+C, the end of the desktop
    // session), whatever is open: every transaction, with the open screen's unsaved
    // changes, is rolled back as the connection closes, and the event is written to the
    // log. The caller ends the process at once: nothing shown may be used any more.
    void EndOnSignal(int signal);
    // Closes and removes the shown screen without asking.
    void CloseCurrentScreen();

    TFmBaseChild *CurrentScreen() const { return FCurrent; }
    QString CurrentFormName() const;
    QAction *CommandAction(const QString &name) const;
    QToolBar *DockMain() const { return FDockMain; }
    QLabel *StatusPane() const { return stPanel; }
    bool FCanClose = true;

public slots:
    void DatabaseSetup1Click();
    // Asks for a file and backs the connected database up into it with Firebird's gbak,
    // on a worker thread behind a progress dialog that can cancel it. A server database
    // is backed up by its server, into a file on the server machine.
    void BackupDatabase1Click();
    void ChangePassword1Click();
    void Exit1Click();
    void Help1Click();
    void About2Click();
    // Opens the sites screen, which has no command of its own: it goes with the
    // application setup and takes that command's rights.
    void obSitesExecute();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool FormCloseQuery();

private:
    void buildActions();
    void buildMenus();
    void buildSideBar();
    void buildSitesEntry();
    void syncSideBar();
    // Selects the side-bar entry of the screen that is open, and no other.
    void showCurrentInSideBar();
    void bindStatusPane(TFmBaseChild *screen);
    void showStatus();
    void FormDestroy();
    void ReportUnusableDatabase(const std::exception &error);
    void ReconnectAfterLoss();
    // Ends the application; the screen's unsaved work is discarded.
    void Quit();

    QToolBar *FDockMain;
    QToolBar *MainTB;
    QSplitter *FSplitter;
    QToolBox *dxSideBar1;
    QWidget *lfdForms;
    QLabel *RzStatusPane;
    QLabel *stPanel;
    QMenu *FMaintenanceMenu = nullptr;
    QMenu *FAboutMenu = nullptr;
    std::map<QString, QAction *> FActions;
    std::vector<QListWidget *> FSideLists;
    QPointer<TFmBaseChild> FCurrent;
    QString FCurrentFormName;
    QAction *FMergedMenu = nullptr;
    bool FExiting = false;
    bool FStarted = false;
};
