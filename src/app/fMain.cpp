#include "fMain.h"

#include "base/FileWriteFailure.h"
#include "base/Seam.h"
#include "base/TerminationSignals.h"
#include "data/cConfig.h"
#include "data/data.h"
#include "fb/FbError.h"
#include "fb/Services.h"
#include "kit/Application.h"
#include "kit/ExceptionReporter.h"
#include "kit/Help.h"
#include "kit/Images.h"
#include "orders/fRepPO.h"
#include "reference/fSites.h"
#include "shell/DatabaseSetup.h"
#include "shell/fBaseChild.h"
#include "shell/fError.h"
#include "shell/fLogon.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <QToolBox>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>

namespace {

// The window's placement as the configuration stores it.
class WindowGeometry : public IWindowGeometry {
public:
    explicit WindowGeometry(QWidget *w) : FWindow(w) {}
    QRect geometry() const override
    {
        return FWindow->isMinimized() ? QRect() : FWindow->normalGeometry();
    }
    // A placement kept from a larger display is brought inside this one's free area:
    // the screens are laid out for the window they are given, not for one off screen.
    void setGeometry(const QRect &r) override
    {
        QRect placement = r;
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect available = screen->availableGeometry();
            placement.setSize(placement.size().boundedTo(available.size()));
            placement.moveLeft(std::clamp(placement.left(), available.left(),
                                          available.right() + 1 - placement.width()));
            placement.moveTop(std::clamp(placement.top(), available.top(),
                                         available.bottom() + 1 - placement.height()));
        }
        FWindow->setGeometry(placement);
    }
    // With no placement kept yet (the first run) the window takes the whole free area
    // of the display, maximised.
    void centreOnScreen() override
    {
        if (QScreen *screen = QGuiApplication::primaryScreen())
            FWindow->setGeometry(screen->availableGeometry());
        FWindow->setWindowState(FWindow->windowState() | Qt::WindowMaximized);
    }

private:
    QWidget *FWindow;
};

// The hourglass for as long as a screen change takes.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TFmMain::TFmMain(QWidget *parent) : QMainWindow(parent)
{
    // First, so that a failure anywhere later reaches the report and the dialog. A
    // failure after this window is gone (while the application shuts down) is still
    // written to the log.
    if (auto *app = qobject_cast<TApplication *>(qApp))
        app->ExceptionHandler = [window = QPointer<TFmMain>(this)](const std::exception *error,
                                                                   QObject *sender) {
            if (window)
                window->AppException(error, sender);
            else
                kit::ExceptionReporter::WriteReport(error, sender, {});
        };
    setObjectName(QStringLiteral("FmMain"));
    setWindowTitle(QStringLiteral("Tavermoss - Quendrelat"));
    resize(1024, 720);

    FDockMain = new QToolBar(tr("Main"), this);
    FDockMain->setObjectName(QStringLiteral("DockMain"));
    MainTB = FDockMain;
    FDockMain->setMovable(false);
    FDockMain->setIconSize(QSize(24, 24));
    auto *logo = new QAction(QApplication::windowIcon().isNull() ? Images::GetBitmap(0)
                                                                 : QApplication::windowIcon(),
                             QString(), this);
    FDockMain->addAction(logo);
    addToolBar(Qt::TopToolBarArea, FDockMain);

    FSplitter = new QSplitter(this);
    FSplitter->setObjectName(QStringLiteral("Splitter"));
    dxSideBar1 = new QToolBox(FSplitter);
    dxSideBar1->setObjectName(QStringLiteral("dxSideBar1"));
    dxSideBar1->setMinimumWidth(190);
    lfdForms = new QWidget(FSplitter);
    lfdForms->setObjectName(QStringLiteral("lfdForms"));
    auto *display = new QVBoxLayout(lfdForms);
    display->setContentsMargins(0, 0, 0, 0);
    FSplitter->addWidget(dxSideBar1);
    FSplitter->addWidget(lfdForms);
    FSplitter->setStretchFactor(1, 1);
    setCentralWidget(FSplitter);

    RzStatusPane = new QLabel(this);
    RzStatusPane->setObjectName(QStringLiteral("RzStatusPane"));
    stPanel = new QLabel(this);
    stPanel->setObjectName(QStringLiteral("stPanel"));
    stPanel->setMinimumWidth(120);
    statusBar()->addWidget(RzStatusPane, 1);
    statusBar()->addPermanentWidget(stPanel);

    buildActions();
    buildMenus();
    buildSideBar();
    buildSitesEntry();
}

TFmMain::~TFmMain()
{
    CloseCurrentScreen();
    if (FStarted)
        FormDestroy();
}

namespace {

// The commands as the menus show them, each with an Alt letter of its own in its menu.
QString menuText(const Command &command)
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("obPOP"), QStringLiteral("&Purchase Order Processing")},
        {QStringLiteral("obReprint"), QStringLiteral("P&rint && Reprint Purchase Orders")},
        {QStringLiteral("obSearchPO"), QStringLiteral("&Search for Purchase Orders")},
        {QStringLiteral("obInvoice"), QStringLiteral("Process &Invoices")},
        {QStringLiteral("obSearchInvoice"), QStringLiteral("Search f&or Invoices")},
        {QStringLiteral("obExportBatch"), QStringLiteral("&Export Batch Maintenance")},
        {QStringLiteral("obAccountCodes"), QStringLiteral("&Account Codes Maintenance")},
        {QStringLiteral("obJobCodes"), QStringLiteral("&Job Code Maintenance")},
        {QStringLiteral("obVatRate"), QStringLiteral("&Vat Code Maintenance")},
        {QStringLiteral("obRoles"), QStringLiteral("Permission &Roles Maintenance")},
        {QStringLiteral("obUsers"), QStringLiteral("&User Maintenance")},
        {QStringLiteral("obSetup"), QStringLiteral("Application &Setup")},
    };
    return texts.value(command.name, command.caption);
}

} // namespace

void TFmMain::buildActions()
{
    for (const Command &c : Commands()) {
        auto *action = new QAction(Images::SideBarImage(c.name), menuText(c), this);
        action->setObjectName(c.name);
        action->setToolTip(c.hint);
        action->setStatusTip(c.hint);
        action->setEnabled(bool(c.factory));
        const QString name = c.name;
        connect(action, &QAction::triggered, this, [this, name] { OpenScreen(name); });
        connect(action, &QAction::changed, this, &TFmMain::syncSideBar);
        FActions[c.name] = action;
    }
}

QAction *TFmMain::CommandAction(const QString &name) const
{
    const auto it = FActions.find(name);
    return it == FActions.end() ? nullptr : it->second;
}

void TFmMain::buildMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("File1"));
    file->addAction(tr("&Database Setup"), this, &TFmMain::DatabaseSetup1Click)
        ->setObjectName(QStringLiteral("DatabaseSetup1"));
    // For those who may see the application setup, once logged on (ApplyViewPermissions).
    QAction *backup =
        file->addAction(tr("&Backup Database..."), this, &TFmMain::BackupDatabase1Click);
    backup->setObjectName(QStringLiteral("BackupDatabase1"));
    backup->setEnabled(false);
    file->addSeparator();
    file->addAction(tr("Change &Password"), this, &TFmMain::ChangePassword1Click)
        ->setObjectName(QStringLiteral("ChangePassword1"));
    file->addSeparator();
    QAction *exit = file->addAction(tr("&Exit"), this, &TFmMain::Exit1Click);
    exit->setObjectName(QStringLiteral("Exit1"));
    exit->setShortcut(QKeySequence::Quit);

    auto fill = [this](QMenu *menu, std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (name[0] == '-')
                menu->addSeparator();
            else
                menu->addAction(CommandAction(QString::fromLatin1(name)));
        }
    };
    QMenu *main = menuBar()->addMenu(tr("&Main"));
    main->setObjectName(QStringLiteral("Main1"));
    fill(main, {"obPOP", "obReprint", "obSearchPO", "-", "obInvoice", "obSearchInvoice",
                "obExportBatch"});
    FMaintenanceMenu = menuBar()->addMenu(tr("M&aintenance"));
    FMaintenanceMenu->setObjectName(QStringLiteral("Maintenance1"));
    fill(FMaintenanceMenu,
         {"obAccountCodes", "obJobCodes", "obVatRate", "-", "obRoles", "obUsers", "-", "obSetup"});

    // Alt+A is the maintenance menu's.
    FAboutMenu = menuBar()->addMenu(tr("A&bout"));
    FAboutMenu->setObjectName(QStringLiteral("About1"));
    QAction *help = FAboutMenu->addAction(tr("&Help"), this, &TFmMain::Help1Click);
    help->setObjectName(QStringLiteral("Help1"));
    help->setShortcut(QKeySequence::HelpContents);
    FAboutMenu->addSeparator();
    FAboutMenu->addAction(tr("&About"), this, &TFmMain::About2Click)
        ->setObjectName(QStringLiteral("About2"));
}

namespace {
// Side-bar entries carry their command's name and the form it opens.
constexpr int FormNameRole = Qt::UserRole + 1;
} // namespace

void TFmMain::buildSideBar()
{
    for (const SideBarGroup &group : SideBarGroups()) {
        auto *list = new QListWidget(dxSideBar1);
        list->setObjectName(QStringLiteral("SideBar_") + QString(group.caption).remove(u' '));
        list->setViewMode(QListView::ListMode);
        list->setIconSize(QSize(32, 32));
        list->setSpacing(4);
        list->setWordWrap(true);
        list->setUniformItemSizes(true);
        for (const QString &name : group.commands) {
            QAction *action = CommandAction(name);
            auto *item =
                new QListWidgetItem(action->icon(), FindCommand(name)->shownCaption(), list);
            item->setData(Qt::UserRole, name);
            item->setData(FormNameRole, FindCommand(name)->formName);
            item->setToolTip(action->toolTip());
        }
        connect(list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
            QAction *action = CommandAction(item->data(Qt::UserRole).toString());
            if (action && action->isEnabled())
                action->trigger();
            // The click selected the entry; when the open screen stayed (its close
            // question was cancelled, say), the selection goes back to it.
            showCurrentInSideBar();
        });
        connect(list, &QListWidget::itemClicked, list, &QListWidget::itemActivated);
        dxSideBar1->addItem(list, group.caption);
        FSideLists.push_back(list);
    }
    syncSideBar();
}

void TFmMain::buildSitesEntry()
{
    // Kept with the commands' actions, where its side-bar item looks it up; it is not
    // in the command table, whose commands the roles screen lists.
    auto *sites = new QAction(Images::SideBarImage(QStringLiteral("obSites")), tr("S&ites"), this);
    sites->setObjectName(QStringLiteral("obSites"));
    sites->setToolTip(tr("Maintain Sites"));
    sites->setStatusTip(tr("Maintain Sites"));
    connect(sites, &QAction::triggered, this, &TFmMain::obSitesExecute);
    connect(sites, &QAction::changed, this, &TFmMain::syncSideBar);
    FActions[sites->objectName()] = sites;
    FMaintenanceMenu->addAction(sites);
    if (auto *group = findChild<QListWidget *>(QStringLiteral("SideBar_Maintenance"))) {
        auto *item = new QListWidgetItem(sites->icon(), tr("Sites"), group);
        item->setData(Qt::UserRole, sites->objectName());
        item->setData(FormNameRole, QString::fromUtf8(TFmSites::Preamble.formName));
        item->setToolTip(sites->toolTip());
    }
    syncSideBar();
}

void TFmMain::obSitesExecute()
{
    OpenScreen(Command{
        QStringLiteral("obSetup"), tr("Sites"), tr("Maintain Sites"), QStringLiteral("Maintenance"),
        QStringLiteral("Maintenance"), TFmSites::Preamble.formName, TFmSites::Preamble.helpContext,
        [](QWidget *owner, const CommandList &) -> TFmBaseChild * { return new TFmSites(owner); }});
}

void TFmMain::showCurrentInSideBar()
{
    const QString current = CurrentFormName();
    for (QListWidget *list : FSideLists) {
        QListWidgetItem *shown = nullptr;
        for (int i = 0; i < list->count() && !current.isEmpty(); ++i)
            if (list->item(i)
                    ->data(FormNameRole)
                    .toString()
                    .compare(current, Qt::CaseInsensitive) == 0)
                shown = list->item(i);
        if (shown) {
            list->setCurrentItem(shown);
        } else {
            list->clearSelection();
            list->setCurrentItem(nullptr);
        }
    }
}

void TFmMain::syncSideBar()
{
    for (QListWidget *list : FSideLists)
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem *item = list->item(i);
            QAction *action = CommandAction(item->data(Qt::UserRole).toString());
            Qt::ItemFlags flags = item->flags();
            flags.setFlag(Qt::ItemIsEnabled, action->isEnabled());
            item->setFlags(flags);
        }
}

bool TFmMain::Start()
{
    if (!DM)
        new TDM(this);
    // The real dialogs, unless the caller (a test, say) installed its own.
    if (!DM->DatabaseSetupDialog)
        DM->DatabaseSetupDialog = [](bool clientServer) {
            return RunDatabaseSetupDialog(clientServer);
        };
    if (!DM->LogonDialog)
        DM->LogonDialog = [](bool changed, qint64 &userId) {
            return RunLogonDialog(changed, userId);
        };
    if (!DM->OrderPrinter)
        DM->OrderPrinter = [](qint64 orderId, fb::Transaction &tr, bool toScreen) {
            return PrintOrderReport(int(orderId), tr, toScreen) != kit::report::ReportDevice::None;
        };
    if (!DM->Connect() || !StartSession())
        return false;
    WindowGeometry geometry(this);
    Config().RestoreWindow(geometry);
    QSettings layout(DM->SystemIniPath(), QSettings::IniFormat);
    FSplitter->restoreState(layout.value(QStringLiteral("FmMain/Splitter")).toByteArray());
    FStarted = true;
    return true;
}

bool TFmMain::StartSession()
{
    for (;;) {
        try {
            DM->LoadCodingFlags();
            if (!DM->Logon())
                return false;
            ApplyViewPermissions();
            return true;
        } catch (const std::exception &e) {
            // Before the main window runs nothing would catch it: the program would end.
            ReportUnusableDatabase(e);
        }
        if (!DM->RunDatabaseSetup() || !DM->Reconnect())
            return false;
    }
}

void TFmMain::ReportUnusableDatabase(const std::exception &error)
{
    kit::ExceptionReporter::Context context;
    context.userId = DM->UserId;
    kit::ExceptionReporter::WriteReport(&error, this, context);
    const auto *failure = dynamic_cast<const Failure *>(&error);
    kit::showError(tr("Tavermoss cannot work with the database %1.\n%2\n"
                      "Choose the database in the database setup.")
                       .arg(Config().DatabaseName(),
                            failure ? failure->message() : QString::fromUtf8(error.what())));
}

void TFmMain::ApplyViewPermissions()
{
    fb::Transaction TMain(DM->DB);
    TMain.start();
    TPList list;
    try {
        DM->UserPermissionList(list, TMain);
    } catch (...) {
        TMain.rollback();
        throw;
    }
    TMain.rollback();
    for (const Command &c : Commands()) {
        QAction *action = CommandAction(c.name);
        bool enabled = bool(c.factory);
        for (const TPListItem &item : list)
            if (item.Texts.value(0) == c.name) {
                enabled = enabled && item.Texts.value(1) == QLatin1String("T");
                break;
            }
        action->setEnabled(enabled);
    }
    // Sites are part of the application setup and open only for those who may see it.
    const bool administers = CommandAction(QStringLiteral("obSetup"))->isEnabled();
    CommandAction(QStringLiteral("obSites"))->setEnabled(administers);
    // A backup holds every row of the database, passwords' hashes and all: it is the
    // administrator's, as the application setup is.
    findChild<QAction *>(QStringLiteral("BackupDatabase1"))->setEnabled(administers);
}

QString TFmMain::CurrentFormName() const
{
    return FCurrent ? FCurrentFormName : QString();
}

bool TFmMain::CanShowScreen(const QString &formName)
{
    WaitCursor wait;
    if (!FCurrent)
        return true;
    if (FCurrentFormName.compare(formName, Qt::CaseInsensitive) == 0)
        return false;
    if (!FCurrent->FormCloseQuery())
        return false;
    CloseCurrentScreen();
    return true;
}

void TFmMain::CloseCurrentScreen()
{
    if (!FCurrent)
        return;
    TFmBaseChild *screen = FCurrent;
    if (FMergedMenu) {
        menuBar()->removeAction(FMergedMenu);
        FMergedMenu = nullptr;
    }
    for (QToolBar *bar : screen->Toolbars())
        removeToolBar(bar);
    bindStatusPane(nullptr);
    screen->FormClose();
    FCurrent = nullptr;
    FCurrentFormName.clear();
    delete screen;
    showCurrentInSideBar();
}

void TFmMain::OpenScreen(const QString &commandName)
{
    if (const Command *command = FindCommand(commandName))
        OpenScreen(*command);
}

void TFmMain::OpenScreen(const Command &command)
{
    if (!command.factory)
        return;
    if (!CanShowScreen(command.formName))
        return;
    TFmBaseChild *screen = command.factory(lfdForms, Commands());
    FCurrent = screen;
    FCurrentFormName = command.formName;
    // The rights are in place before the user sees the screen. When they cannot be
    // read the screen is shown locked, and the failure is reported.
    std::exception_ptr rightsFailure;
    try {
        screen->ApplyPermissions(command.name);
    } catch (...) {
        rightsFailure = std::current_exception();
    }
    lfdForms->layout()->addWidget(screen);
    for (QToolBar *bar : screen->Toolbars()) {
        // A toolbar the screen keeps hidden until it is wanted (a search criterion's)
        // stays hidden: all shown at once, in one line, they would widen the window.
        const bool keptHidden =
            bar->isHidden() && bar->testAttribute(Qt::WA_WState_ExplicitShowHide);
        addToolBar(Qt::TopToolBarArea, bar);
        if (!keptHidden)
            bar->show();
    }
    screen->show();
    // The user goes on from the keyboard: the side bar entry that opened the screen
    // does not keep the focus.
    screen->FocusFirstField();
    bindStatusPane(screen);
    // A screen whose rights or kind leave its menu without a command adds no menu.
    const QList<QAction *> entries = screen->MainMenu1->actions();
    if (std::any_of(entries.begin(), entries.end(),
                    [](const QAction *a) { return a->isVisible() && !a->isSeparator(); }))
        FMergedMenu = menuBar()->insertMenu(FAboutMenu->menuAction(), screen->MainMenu1);
    showCurrentInSideBar();
    if (rightsFailure)
        std::rethrow_exception(rightsFailure);
}

void TFmMain::bindStatusPane(TFmBaseChild *screen)
{
    RzStatusPane->setText(screen ? screen->StatusText() : QString());
    if (screen) {
        connect(screen, &TFmBaseChild::statusTextChanged, RzStatusPane, &QLabel::setText);
        connect(screen->GetDataSource(), &kit::TDataSource::stateChanged, this,
                &TFmMain::showStatus);
        connect(screen->GetDataSource(), &kit::TDataSource::currentChanged, this,
                &TFmMain::showStatus);
    }
    showStatus();
}

void TFmMain::showStatus()
{
    if (!FCurrent) {
        stPanel->clear();
        return;
    }
    stPanel->setText(kit::TDataSource::StateText(FCurrent->GetDataSource()->State()));
}

bool TFmMain::FormCloseQuery()
{
    FCanClose = FCurrent ? !FCurrent->FModified : true;
    if (!FCanClose)
        kit::showInformation(tr("Cannot close application. Please save or cancel all pending\n"
                                "data on the current form before shutting down Tavermoss."));
    return FCanClose;
}

void TFmMain::closeEvent(QCloseEvent *event)
{
    if (!FExiting && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
}

void TFmMain::FormDestroy()
{
    WindowGeometry geometry(this);
    Config().SaveWindow(geometry);
    if (DM) {
        QSettings layout(DM->SystemIniPath(), QSettings::IniFormat);
        layout.setValue(QStringLiteral("FmMain/Splitter"), FSplitter->saveState());
    }
}

void TFmMain::Exit1Click()
{
    // Unsaved work is discarded only when the user says so.
    if (FCurrent && !FCurrent->FormCloseQuery())
        return;
    Quit();
}

void TFmMain::Quit()
{
    FExiting = true;
    close();
    QApplication::quit();
}

void TFmMain::ChangePassword1Click()
{
    const QString lastLogin = Config().LastLogin();
    qint64 userId = 0;
    if (!DM->VerifyLogon(userId))
        return;
    if (userId != DM->UserId && FCurrent) {
        // The open screen shows what the previous user's rights let him see: the other
        // user is logged on only once it is closed. Kept, it stays his, as it was.
        if (!FCurrent->FormCloseQuery()) {
            const QString refused = Config().LastLogin();
            Config().SetLastLogin(lastLogin);
            kit::showInformation(tr("%1 was not logged on: the screen stays open, as it was, "
                                    "for the user logged on before.")
                                     .arg(refused));
            return;
        }
        CloseCurrentScreen();
    }
    DM->UserId = userId;
    // A different user may have logged on: the commands follow that user's rights.
    ApplyViewPermissions();
}

namespace {

// Where the configuration says the database is, as the database setup dialogs write it.
struct DatabaseSettings {
    QString path;
    QString alias;
    int port;

    static DatabaseSettings read()
    {
        const TSPConfig &config = Config();
        return {config.DBPath(), config.DBAlias(), config.DBPort()};
    }
    void write() const
    {
        TSPConfig &config = Config();
        config.SetDBPath(path);
        config.SetDBAlias(alias);
        config.SetDBPort(port);
        config.Flush();
    }
};

} // namespace

void TFmMain::DatabaseSetup1Click()
{
    const DatabaseSettings before = DatabaseSettings::read();
    const QString connected = Config().DatabaseName();
    if (!DM->RunDatabaseSetup())
        return;
    // On a server another alias or port is another database as much as another host.
    const QString after = Config().DatabaseName();
    if (after == connected)
        return;
    // The screen's unsaved work goes with the old connection: the user decides. A
    // configuration naming one database while the program works on another would send
    // the next start, and every report of a failure, to the wrong one.
    if (!kit::confirmYesNo(tr("Database Configuation Changed.\n") +
                           tr("Connect to Database %1 now?").arg(after)) ||
        (FCurrent && !FCurrent->FormCloseQuery())) {
        before.write();
        kit::showInformation(tr("Tavermoss stays connected to the database %1.\n"
                                "The database setup was put back as it was; choose %2 "
                                "again when you want to connect to it.")
                                 .arg(connected, after));
        return;
    }
    CloseCurrentScreen();
    // Another database has other users: the logon comes again, as at the start.
    if (!DM->Reconnect() || !StartSession()) {
        FExiting = true;
        QApplication::exit(0);
        return;
    }
}

void TFmMain::BackupDatabase1Click()
{
    const QString database = DM->DB.connectionString();
    const fb::ServicePlace place = fb::ServicePlace::of(database);
    const QString suggested = QStringLiteral("%1-%2.fbk")
                                  .arg(QFileInfo(place.database).completeBaseName(),
                                       QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    const QString file = kit::Seam::instance().saveFileName(
        place.onServer()
            ? tr("Backup file on the database server %1 (a path on that machine)").arg(place.server)
            : tr("Backup Database"),
        place.onServer() ? suggested : QFileInfo(place.database).dir().filePath(suggested),
        tr("Firebird backups (*.fbk);;All files (*)"));
    if (file.isEmpty())
        return;

    QProgressDialog progress(tr("Backing up %1...").arg(database), tr("Cancel"), 0, 0, this);
    progress.setObjectName(QStringLiteral("BackupProgress"));
    progress.setWindowTitle(tr("Backup Database"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    std::atomic<bool> cancel = false;
    // The Cancel button, the window's close button and Escape (which only rejects the
    // dialog) all stop the backup.
    const auto stop = [&progress, &cancel] {
        cancel = true;
        progress.setLabelText(tr("Stopping the backup..."));
        progress.show();
    };
    connect(&progress, &QProgressDialog::canceled, &progress, stop);
    connect(&progress, &QDialog::rejected, &progress, stop);

    fb::Services services(Config().DBUser(), Config().DBPassword());
    services.setCancel(&cancel);
    // Each line gbak reports is shown as it comes; the dialog drops the ones still on their
    // way when it closes.
    services.setProgress([&progress, &cancel](const QString &line) {
        QMetaObject::invokeMethod(
            &progress,
            [&progress, &cancel, line] {
                if (!cancel)
                    progress.setLabelText(line);
            },
            Qt::QueuedConnection);
    });
    QString failure;
    bool cancelled = false;
    QThread *worker = QThread::create([&] {
        try {
            services.backup(database, file);
        } catch (const fb::ServiceCancelled &) {
            cancelled = true;
        } catch (const std::exception &e) {
            const auto *said = dynamic_cast<const Failure *>(&e);
            failure = said ? said->message() : QString::fromUtf8(e.what());
        }
    });
    QEventLoop waiting;
    connect(worker, &QThread::finished, &waiting, &QEventLoop::quit);
    worker->start();
    progress.show();
    waiting.exec();
    worker->wait();
    delete worker;
    progress.close();

    const QString where = place.onServer() ? tr("%1 on the server machine (%2); it is not on this "
                                                "workstation")
                                                 .arg(file, place.server)
                                           : file;
    if (cancelled)
        kit::showInformation(
            place.onServer()
                ? tr("The backup was cancelled. The server may have left part of the backup "
                     "file %1: it is no backup, delete it.")
                      .arg(where)
                : tr("The backup was cancelled; no backup file was written."));
    else if (!failure.isEmpty())
        kit::showError(tr("The database %1 was not backed up.\n%2").arg(database, failure));
    else if (place.onServer())
        kit::showInformation(tr("The database server backed up %1 into %2.").arg(database, where));
    else
        kit::showInformation(tr("The database %1 was backed up into %2 (%3 bytes).")
                                 .arg(database, file)
                                 .arg(QFileInfo(file).size()));
}

void TFmMain::EndOnSignal(int signal)
{
    kit::ExceptionReporter::Context context;
    context.screen = CurrentFormName();
    QString event =
        tr("Tavermoss ended on %1.").arg(QString::fromLatin1(TerminationSignals::name(signal)));
    if (FCurrent && FCurrent->FModified)
        event += tr(" The unsaved changes on the screen were discarded.");
    if (DM) {
        context.userId = DM->UserId;
        if (DM->UserId != 0)
            context.userName = Config().LastLogin();
        if (DM->DB.connected()) {
            const QString where = DM->DB.connectionString();
            // Rolls back every transaction of the program before it detaches.
            DM->DB.disconnect();
            event += tr(" The connection to the database %1 was closed.").arg(where);
        }
    }
    kit::ExceptionReporter::WriteEvent(event, context);
}

void TFmMain::Help1Click()
{
    Help::showIndex();
}

void TFmMain::About2Click()
{
    kit::showInformation(tr("Tavermoss\nPurchase order processing\n\nBuild %1")
                             .arg(QStringLiteral(TAVERMOSS_VERSION)));
}

void TFmMain::AppException(const std::exception *error, QObject *sender)
{
    // A failure while a dialog of this handler is open (a timer of the screen, say) is
    // logged, but one dialog at a time is enough.
    static bool showing = false;
    if (const auto *file = dynamic_cast<const FileWriteFailure *>(error)) {
        // The user can choose another place: nothing unexpected happened.
        kit::showWarning(file->message());
        return;
    }
    if (const auto *refused = dynamic_cast<const fb::DatabaseNotWritable *>(error)) {
        if (showing)
            return;
        showing = true;
        const auto shown = qScopeGuard([] { showing = false; });
        DatabaseNotWritable(*refused);
        return;
    }
    if (const auto *lost = dynamic_cast<const fb::ConnectionLost *>(error)) {
        if (showing)
            return;
        showing = true;
        const auto shown = qScopeGuard([] { showing = false; });
        ConnectionLost(*lost);
        return;
    }

    kit::ExceptionReporter::Context context;
    context.screen = CurrentFormName();
    if (DM && DM->UserId != 0) {
        context.userId = DM->UserId;
        // The logon stores the name of every successful logon; reading the database
        // here could fail for the very reason being reported.
        context.userName = Config().LastLogin();
    }
    QString logFailure;
    if (kit::ExceptionReporter::WriteReport(error, sender, context, &logFailure))
        logFailure.clear();

    if (showing)
        return;
    showing = true;
    const auto shown = qScopeGuard([] { showing = false; });
    TFmBaseDiag::Execute<TFmError>(this, logFailure);
}

void TFmMain::ConnectionLost(const fb::FbError &error)
{
    const QString where = Config().DatabaseName();
    QString text =
        IsClientServer()
            ? tr("The connection to the database server was lost (database %1).").arg(where)
            : tr("The connection to the database %1 was lost.").arg(where);
    text += u'\n' + error.message();
    if (FCurrent && FCurrent->FModified)
        text += tr("\n\nThe changes on the screen could not be saved; they are still shown.");
    if (!FStarted) {
        // Still starting: the start-up goes on from its own dialogs.
        kit::showError(text);
        return;
    }
    text += tr("\n\nConnect again now?\n"
               "Yes: connect again and log on (the screen is closed).\n"
               "No: quit Tavermoss.\n"
               "Cancel: leave everything as it is for now.");
    const kit::MsgButton answer = kit::Seam::instance().message(
        kit::MsgType::Error, text,
        kit::MsgButton::Yes | kit::MsgButton::No | kit::MsgButton::Cancel);
    if (answer == kit::MsgButton::Yes)
        // Later, from the event loop: the screen is closed, and the event that failed
        // may still be on its way through one of its widgets.
        QMetaObject::invokeMethod(this, &TFmMain::ReconnectAfterLoss, Qt::QueuedConnection);
    else if (answer == kit::MsgButton::No)
        Quit(); // the user chose it knowing the changes cannot be saved
}

void TFmMain::DatabaseNotWritable(const fb::DatabaseNotWritable &error)
{
    const QString where = DM && !DM->DB.connectionString().isEmpty() ? DM->DB.connectionString()
                                                                     : Config().DatabaseName();
    QString text = tr("The database %1 cannot be written, so nothing could be saved.\n").arg(where);
    if (error.diskFull())
        text += tr("The disk holding it is full: free some space on it, then save again.");
    else if (error.setReadOnly())
        text += tr("It is set read-only (as gfix -mode read_only does); a database "
                   "administrator can set it back to read-write (gfix -mode read_write).");
    else
        text += tr("The database engine cannot write to its file: the file or its folder "
                   "was made read-only, or the disk refuses the write.");
    text += u'\n' + error.message();
    if (FCurrent && FCurrent->FModified)
        text += tr("\n\nThe changes on the screen were not saved; they are still shown.");
    kit::showError(text);
}

void TFmMain::ReconnectAfterLoss()
{
    // A dialog of the screen that is still open is closed first, and its own loop left.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->close();
        QMetaObject::invokeMethod(this, &TFmMain::ReconnectAfterLoss, Qt::QueuedConnection);
        return;
    }
    CloseCurrentScreen();
    if (!DM->Reconnect() || !StartSession())
        Quit();
}
