// The database setup dialogs: what they load, how they validate and mark fields,
// what they save (and that Cancel saves nothing), the server dialog's connection
// test against the loopback server, and connecting through the real dialog.

#include "data/cConfig.h"
#include "data/data.h"
#include "fb/FbError.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "kit/DialogRunner.h"
#include "shell/DatabaseSetup.h"
#include "shell/fDBSetup.h"
#include "shell/fDbSetupClientServer.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"
#include "support/Widgets.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

using kit::MsgType;

namespace {

// Warning the server dialog shows for any blank field, so one constant serves the host, alias and
// port checks alike; the seam compares it verbatim.
const QString Empty = QStringLiteral("Server Name cannot be Empty");
// Warning for a port that fails the numeric check; compared character for character with what the
// seam records.
const QString BadPort = QStringLiteral("Must be a number between 1 and 65555");

// The seam that also notes what the file chooser was asked for.
class ChooserSeam : public ScriptedSeam {
public:
    // Arguments of the latest chooser call; each call overwrites them, so after two calls only the
    // second remains.
    QString caption, folder, filter;
    // Counts every call, including the ones the scripted seam answers as cancelled.
    int chooserCalls = 0;
    // Records the request, then lets the scripted seam answer with the queued file name; the local
    // dialog script relies on a call with nothing queued behaving as a cancelled chooser.
    QString openFileName(const QString &c, const QString &d, const QString &f) override
    {
        ++chooserCalls;
        caption = c;
        folder = d;
        filter = f;
        return ScriptedSeam::openFileName(c, d, f);
    }
};

// The dialogs mark an invalid field by setting its Base palette colour to yellow; this reads the
// palette, not rendered pixels.
bool yellow(QWidget *w)
{
    return w->palette().color(QPalette::Base) == QColor(Qt::yellow);
}

// Checks for white exactly, not merely "not yellow", so a field left in any other colour fails.
bool white(QWidget *w)
{
    return w->palette().color(QPalette::Base) == QColor(Qt::white);
}

// Also accepts focus on a descendant, so a combo box counts as focused when its inner line edit
// holds focus.
bool focused(QDialog &dialog, QWidget *w)
{
    // Can be null when nothing in the dialog has focus, hence the check before use.
    QWidget *f = dialog.focusWidget();
    return f && (f == w || w->isAncestorOf(f));
}

// Raw bytes of the configuration file, compared before and after to show nothing was rewritten,
// not even order or spacing; a missing or unreadable file gives an empty array on both sides.
QByteArray iniBytes()
{
    QFile file(Config().ConfigFileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What another process reads from the file: proof that the settings reached it.
QString settingOnDisk(const QString &key)
{
    // A separate QSettings on the file rather than the program's Config, so values held only in
    // memory cannot make a check pass.
    QSettings ini(Config().ConfigFileName(), QSettings::IniFormat);
    // Keys sit under the Setup group; a missing key reads back as an empty string.
    return ini.value(QStringLiteral("Setup/") + key).toString();
}

// Drives every dialog shown with the script given; tracks whether it closed.
class DialogPlayer {
public:
    // Replaces the global dialog runner for this object's lifetime, so each dialog the code runs
    // is shown without blocking and driven by the script.
    explicit DialogPlayer(std::function<void(QDialog &, const bool &closed)> script)
        : FScript(std::move(script))
    {
        kit::setDialogRunner([this](QDialog &dialog) {
            // Lets a test check how often setup was shown, for example twice when the first
            // connection fails.
            ++dialogs;
            // The script receives this flag by reference and sees it turn true as soon as a click
            // emits finished.
            bool closed = false;
            const QMetaObject::Connection c =
                QObject::connect(&dialog, &QDialog::finished, [&closed] { closed = true; });
            dialog.show();
            FScript(dialog, closed);
            // Disconnected before the flag leaves scope, so a later finished on the same dialog
            // cannot write to a dead variable.
            QObject::disconnect(c);
            // Whatever result the script's clicks left; a fresh QDialog that was never closed
            // reports 0, which is Rejected.
            return dialog.result();
        });
    }
    // Restores the default runner so later dialogs are not driven by a script whose captured
    // variables are gone.
    ~DialogPlayer() { kit::setDialogRunner({}); }
    int dialogs = 0;

private:
    std::function<void(QDialog &, const bool &)> FScript;
};

// A real mouse click through QTest, so the button must be enabled and its signal connected for the
// dialog to react.
void click(QDialog &dialog, const char *button)
{
    QTest::mouseClick(child<QAbstractButton>(dialog, button), Qt::LeftButton);
}

// Fills the fields in the order the dialog checks them; the alias goes in as edit text, so names
// outside the combo's list can be typed.
void fillServer(QDialog &dialog, const QString &host, const QString &alias, const QString &port)
{
    child<QLineEdit>(dialog, "eDB")->setText(host);
    child<QComboBox>(dialog, "cbAlias")->setEditText(alias);
    child<QLineEdit>(dialog, "ePort")->setText(port);
}

// The program folder decides the mode: with the engine link local, without it
// client/server.
struct ModeFolder {
    // Removed with the object, together with any engine link placed inside it.
    QTemporaryDir dir;
    explicit ModeFolder(bool local)
    {
        // A local folder gets a symbolic link to the engine plugin; without it the folder is empty
        // and the program runs in client/server mode.
        if (local)
            QFile::link(QStringLiteral(FIREBIRD_ENGINE_PLUGIN),
                        dir.filePath(QStringLiteral("libEngine12.so")));
        // The override stays in force until the destructor clears it, so the object must outlive
        // every call that reads the mode.
        setProgramFolderForTests(dir.path());
    }
    ~ModeFolder() { setProgramFolderForTests(QString()); }
};

// The alias's database may not exist yet on a fresh server.
void ensureServerDatabase(const TestDatabase::Server &server)
{
    // Used only as a probe and dropped when the function returns.
    fb::Attachment probe;
    // Built with the program's own builder, so it names the same database the dialog's host, alias
    // and port would reach.
    const QString where = TSPConfig::BuildConnectionString(server.host, server.alias, server.port);
    try {
        // Any FbError on connect leads to an attempt to create the database; if creation fails
        // too, its FbError propagates and the test stops.
        probe.connect(where, server.user, server.password);
    } catch (const fb::FbError &) {
        probe.create(where, server.user, server.password);
    }
}

} // namespace

class TestDbSetup : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function and clears the runner again, so no test inherits another's
    // script.
    void cleanup();

    void localDialog();
    void serverDialogLoadsTheSettings_data();
    void serverDialogLoadsTheSettings();
    void serverFieldsAreCheckedInOrder();
    void portValidation_data();
    void portValidation();
    void cancelLeavesTheConfiguration_data();
    void cancelLeavesTheConfiguration();
    void connectionTest_data();
    void connectionTest();
    void connectingThroughTheServerDialog();
};

void TestDbSetup::cleanup()
{
    kit::setDialogRunner({});
}

// Checks that the stored path loads, the chooser fills it, a cancelled chooser changes nothing, an
// empty path is refused and a typed path is saved.
void TestDbSetup::localDialog()
{
    // Deleted when the function ends, so its config file cannot leak into other tests.
    QTemporaryDir configDir;
    useFreshConfig(configDir);
    Config().SetDBPath("/old/place.db");
    ChooserSeam seam;
    // Neither folder nor file exists, and the names hold spaces: the dialog must save the text
    // unchanged.
    const QString typed = configDir.filePath("not there yet/my db.db");
    // A failing QVERIFY inside the script returns only from the lambda; the failure is still
    // recorded and the runner returns the dialog's result.
    DialogPlayer player([&](QDialog &dialog, const bool &closed) {
        QVERIFY(qobject_cast<TFmDBSetup *>(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Tavermoss Databse Setup"));
        auto *path = child<QLineEdit>(dialog, "ePath");
        QCOMPARE(path->text(), QStringLiteral("/old/place.db"));

        // One answer queued, so the first Browse receives it and the second receives none.
        seam.queueFileName("/chosen/tavlive.db");
        click(dialog, "bBrowse");
        QCOMPARE(path->text(), QStringLiteral("/chosen/tavlive.db"));
        QCOMPARE(seam.caption, QStringLiteral("Tavermoss Database File"));
        // The chooser opens in the default database folder, not in the folder of the current path.
        QCOMPARE(seam.folder, DefaultDatabaseFolder());
        QCOMPARE(seam.filter, QStringLiteral("Tavermoss Database File (*.db)|*.db"));
        click(dialog, "bBrowse"); // the chooser cancelled
        QCOMPARE(seam.chooserCalls, 2);
        QCOMPARE(path->text(), QStringLiteral("/chosen/tavlive.db"));

        path->clear();
        // Registered before the click, since the seam matches each message shown against the
        // expectations queued so far.
        seam.expect(MsgType::Warning, "Database File must not be empty");
        click(dialog, "bOK");
        // A refused OK keeps the dialog open.
        QVERIFY(!closed);
        QVERIFY(yellow(path));
        QVERIFY(focused(dialog, path));

        // A typed path is taken as typed.
        path->setText(typed);
        click(dialog, "bOK");
        QVERIFY(closed);
        QVERIFY(white(path));
    });
    // false selects the local dialog; true means the user accepted.
    QVERIFY(RunDatabaseSetupDialog(false));
    QCOMPARE(player.dialogs, 1);
    QVERIFY(seam.allExpectedShown());
    // Read from disk, proving the save was written through and not only held in memory.
    QCOMPARE(settingOnDisk("DBPath"), typed);
    // Drops the configuration set up here so the next test starts from its own.
    resetConfigForTests();
}

void TestDbSetup::serverDialogLoadsTheSettings_data()
{
    QTest::addColumn<QString>("storedAlias");
    QTest::addColumn<QString>("storedPort");
    QTest::addColumn<QString>("shownAlias");
    QTest::addColumn<QString>("shownPort");
    // With nothing stored the dialog shows tavlive and port 3050.
    QTest::newRow("nothing stored") << ""
                                    << ""
                                    << "tavlive"
                                    << "3050";
    QTest::newRow("both stored") << "tavtest"
                                 << "3051"
                                 << "tavtest"
                                 << "3051";
    // An alias outside the list still shows as edit text, and the list keeps its two entries.
    QTest::newRow("alias not in the list") << "branch_db"
                                           << ""
                                           << "branch_db"
                                           << "3050";
    // A stored port that is not a number shows as 3050.
    QTest::newRow("port not a number") << ""
                                       << "abc"
                                       << "tavlive"
                                       << "3050";
}

void TestDbSetup::serverDialogLoadsTheSettings()
{
    QFETCH(QString, storedAlias);
    QFETCH(QString, storedPort);
    QFETCH(QString, shownAlias);
    QFETCH(QString, shownPort);
    QTemporaryDir configDir;
    useFreshConfig(configDir);
    Config().SetDBPath("db.example.org");
    if (!storedAlias.isEmpty())
        Config().SetDBAlias(storedAlias);
    // Written through WriteSetting so raw text such as "abc" can be stored.
    if (!storedPort.isEmpty())
        Config().WriteSetting("DBPort", storedPort);
    ScriptedSeam seam;
    DialogPlayer player([&](QDialog &dialog, const bool &closed) {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Tavermoss Database Client Setup"));
        QCOMPARE(child<QLineEdit>(dialog, "eDB")->text(), QStringLiteral("db.example.org"));
        auto *alias = child<QComboBox>(dialog, "cbAlias");
        QVERIFY(alias->isEditable());
        QCOMPARE(alias->count(), 2);
        QCOMPARE(alias->itemText(0), QStringLiteral("tavlive"));
        QCOMPARE(alias->itemText(1), QStringLiteral("tavtest"));
        QCOMPARE(alias->currentText(), shownAlias);
        QCOMPARE(child<QLineEdit>(dialog, "ePort")->text(), shownPort);
        QCOMPARE(child<QPushButton>(dialog, "bTest")->text(), QStringLiteral("&Test"));
        // OK without edits saves what was shown, so shown defaults become stored values: in the
        // last row "abc" on disk becomes "3050".
        click(dialog, "bOK");
        QVERIFY(closed);
    });
    QVERIFY(RunDatabaseSetupDialog(true));
    QCOMPARE(settingOnDisk("DBAlias"), shownAlias);
    QCOMPARE(settingOnDisk("DBPort"), shownPort);
    QCOMPARE(settingOnDisk("DBPath"), QStringLiteral("db.example.org"));
    resetConfigForTests();
}

// Each OK reports only the first bad field in the order host, alias, port.
void TestDbSetup::serverFieldsAreCheckedInOrder()
{
    QTemporaryDir configDir;
    useFreshConfig(configDir);
    ScriptedSeam seam;
    DialogPlayer player([&](QDialog &dialog, const bool &closed) {
        auto *host = child<QLineEdit>(dialog, "eDB");
        auto *alias = child<QComboBox>(dialog, "cbAlias");
        auto *port = child<QLineEdit>(dialog, "ePort");
        fillServer(dialog, "", "", "");

        seam.expect(MsgType::Warning, Empty);
        click(dialog, "bOK");
        QVERIFY(yellow(host));
        QVERIFY(focused(dialog, host));
        // Checking stops at the first failure, so the later fields are not coloured.
        QVERIFY(!yellow(alias) && !yellow(port)); // not reached

        host->setText("db.example.org");
        seam.expect(MsgType::Warning, Empty);
        click(dialog, "bOK");
        // A field that now passes turns white on the same OK that flags the next one.
        QVERIFY(white(host));
        QVERIFY(yellow(alias));
        QVERIFY(focused(dialog, alias));

        alias->setEditText("branch_db");
        seam.expect(MsgType::Warning, Empty);
        click(dialog, "bOK");
        QVERIFY(white(alias));
        QVERIFY(yellow(port));
        QVERIFY(focused(dialog, port));

        // Digits mixed with a letter give the range warning, not the blank one.
        port->setText("30x0");
        seam.expect(MsgType::Warning, BadPort);
        click(dialog, "bOK");
        QVERIFY(yellow(port));
        QVERIFY(!closed);

        port->setText("3051");
        click(dialog, "bOK");
        QVERIFY(closed);
        QVERIFY(white(host) && white(alias) && white(port));
    });
    QVERIFY(RunDatabaseSetupDialog(true));
    QVERIFY(seam.allExpectedShown());
    QCOMPARE(settingOnDisk("DBPath"), QStringLiteral("db.example.org"));
    QCOMPARE(settingOnDisk("DBAlias"), QStringLiteral("branch_db"));
    // Read back as an int through Config: the text 3051 is stored as a number.
    QCOMPARE(Config().DBPort(), 3051);
    resetConfigForTests();
}

// Each row: typed port, expected warning (empty when accepted) and the number expected on disk.
void TestDbSetup::portValidation_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<int>("saved");
    QTest::newRow("0") << "0" << BadPort << 0;
    QTest::newRow("70000") << "70000" << BadPort << 0;
    // One above 65555, the highest value accepted in these rows.
    QTest::newRow("65556") << "65556" << BadPort << 0;
    QTest::newRow("space between digits") << "30 50" << BadPort << 0;
    // Blanks are not trimmed before the check.
    QTest::newRow("leading blank") << " 3050" << BadPort << 0;
    QTest::newRow("letters") << "abc" << BadPort << 0;
    // An explicit plus sign is refused.
    QTest::newRow("sign") << "+3050" << BadPort << 0;
    QTest::newRow("negative") << "-1" << BadPort << 0;
    // Too large for any integer type; refused rather than wrapped.
    QTest::newRow("beyond any integer") << "99999999999999999999" << BadPort << 0;
    // Digits outside ASCII are refused.
    QTest::newRow("digits of another script") << QString::fromUtf8("٣٠٥٠") << BadPort << 0;
    // A blank port gives the blank-field warning, not the range one.
    QTest::newRow("empty") << "" << Empty << 0;
    QTest::newRow("1") << "1"
                       << "" << 1;
    QTest::newRow("65555") << "65555"
                           << "" << 65555;
    // A leading zero is accepted and dropped on save: 03051 is stored as 3051.
    QTest::newRow("leading zero") << "03051"
                                  << "" << 3051;
}

void TestDbSetup::portValidation()
{
    QFETCH(QString, port);
    QFETCH(QString, message);
    QFETCH(int, saved);
    QTemporaryDir configDir;
    useFreshConfig(configDir);
    Config().SetDBPath("old.host");
    Config().SetDBAlias("tavtest");
    Config().SetDBPort(3052);
    // Snapshot taken after the setters ran, so the comparison covers only what the dialog writes.
    const QByteArray before = iniBytes();
    const bool accepted = message.isEmpty();
    ScriptedSeam seam;
    DialogPlayer player([&](QDialog &dialog, const bool &closed) {
        fillServer(dialog, "db.example.org", "tavlive", port);
        if (!accepted)
            seam.expect(MsgType::Warning, message);
        click(dialog, "bOK");
        QCOMPARE(closed, accepted);
        auto *portField = child<QLineEdit>(dialog, "ePort");
        QCOMPARE(yellow(portField), !accepted);
        if (!accepted) {
            QVERIFY(focused(dialog, portField));
            // The host is valid and checked first, so only the port is marked.
            QVERIFY(white(child<QLineEdit>(dialog, "eDB")));
            // Cancel ends the dialog so the runner can return a Rejected result.
            click(dialog, "bCancel");
        }
    });
    QCOMPARE(RunDatabaseSetupDialog(true), accepted);
    QVERIFY(seam.allExpectedShown());
    if (!accepted) {
        // A refused port writes nothing, not even the valid host and alias typed with it.
        QCOMPARE(iniBytes(), before);
    } else {
        QCOMPARE(settingOnDisk("DBPort"), QString::number(saved));
        QCOMPARE(settingOnDisk("DBPath"), QStringLiteral("db.example.org"));
        QCOMPARE(settingOnDisk("DBAlias"), QStringLiteral("tavlive"));
    }
    resetConfigForTests();
}

void TestDbSetup::cancelLeavesTheConfiguration_data()
{
    QTest::addColumn<bool>("clientServer");
    QTest::addColumn<QString>("how");
    // Six rows: both modes, each with three ways of closing.
    for (bool cs : {false, true})
        for (const char *how : {"Cancel", "Escape", "window closed"})
            QTest::addRow("%s, %s", cs ? "server" : "local", how) << cs << QString(how);
}

void TestDbSetup::cancelLeavesTheConfiguration()
{
    QFETCH(bool, clientServer);
    QFETCH(QString, how);
    QTemporaryDir configDir;
    useFreshConfig(configDir);
    Config().SetDBPath("old.host");
    Config().SetDBAlias("tavtest");
    Config().SetDBPort(3052);
    const QByteArray before = iniBytes();
    ScriptedSeam seam;
    DialogPlayer player([&](QDialog &dialog, const bool &closed) {
        QWidget *first = nullptr;
        if (clientServer) {
            // Values differ from the stored ones, so any save would change the file.
            fillServer(dialog, "new.host", "tavlive", "3053");
            first = child<QLineEdit>(dialog, "eDB");
        } else {
            first = child<QLineEdit>(dialog, "ePath");
            child<QLineEdit>(dialog, "ePath")->setText("/new/place.db");
        }
        // Three routes to Rejected: the Cancel button, Escape typed into a field, and close(),
        // which a QDialog treats as a reject.
        if (how == "Cancel")
            click(dialog, "bCancel");
        else if (how == "Escape")
            QTest::keyClick(first, Qt::Key_Escape);
        else
            dialog.close();
        QVERIFY(closed);
    });
    // Every route returns false, and the file must stay byte for byte as it was.
    QVERIFY(!RunDatabaseSetupDialog(clientServer));
    QCOMPARE(player.dialogs, 1);
    QCOMPARE(iniBytes(), before);
    resetConfigForTests();
}

void TestDbSetup::connectionTest_data()
{
    QTest::addColumn<QString>("port");  // "server", "closed" or the text typed
    QTest::addColumn<QString>("alias"); // "server" or the text typed
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    const int error = int(MsgType::Error);
    QTest::newRow("loopback server")
        << "server"
        << "server" << true << int(MsgType::Information) << "Connection Test Success";
    QTest::newRow("nothing listens on the port")
        << "closed"
        << "server" << true << error << "Connection Test Failed";
    QTest::newRow("alias unknown to the server")
        << "server"
        << "no_such_alias" << true << error << "Connection Test Failed";
    QTest::newRow("wrong server password")
        << "server"
        << "server" << false << error << "Connection Test Failed";
    // An out-of-range port is refused with a warning before any connection is attempted.
    QTest::newRow("port refused before any attempt")
        << "70000"
        << "server" << true << int(MsgType::Warning) << BadPort;
}

void TestDbSetup::connectionTest()
{
    QFETCH(QString, port);
    QFETCH(QString, alias);
    QFETCH(bool, rightPassword);
    QFETCH(int, type);
    QFETCH(QString, message);
    const TestDatabase::Server server = TestDatabase::server();
    if (!server.available())
        QFAIL("No test server: run the tests through scripts/test, which starts one.");
    // qEnvironmentVariableIntValue returns 0 when the variable is unset or not a number, which the
    // next check refuses.
    const int closedPort = qEnvironmentVariableIntValue("TAVERMOSS_TEST_CLOSED_PORT");
    QVERIFY2(closedPort > 0, "TAVERMOSS_TEST_CLOSED_PORT is not set");
    ensureServerDatabase(server);

    // The fixture's data module holds its own connection; the end of the test shows the dialog's
    // trial connection left it in place.
    DmFixture f; // the data module's own connection must stay as it is
    Config().SetDBPath("saved.host");
    Config().SetDBAlias("tavlive");
    Config().SetDBPort(3050);
    Config().SetDBUser(server.user);
    // The dialog's test takes user and password from Config; the wrong-password row appends an x.
    Config().SetDBPassword(rightPassword ? server.password : server.password + "x");
    const QByteArray before = iniBytes();

    // "server" becomes the test server's port, "closed" the port nothing listens on, anything else
    // is typed as given, e.g. 70000.
    const QString typedPort = port == "server"   ? QString::number(server.port)
                              : port == "closed" ? QString::number(closedPort)
                                                 : port;
    const QString typedAlias = alias == "server" ? server.alias : alias;
    ScriptedSeam seam;
    DialogPlayer player([&](QDialog &dialog, const bool &closed) {
        fillServer(dialog, server.host, typedAlias, typedPort);
        // The message type travels through the data table as an int and is cast back here.
        seam.expect(MsgType(type), message);
        click(dialog, "bTest");
        QVERIFY(seam.allExpectedShown());
        // A connection test never closes the dialog, whatever its outcome.
        QVERIFY(!closed);
        click(dialog, "bCancel");
    });
    QVERIFY(!RunDatabaseSetupDialog(true));
    QCOMPARE(iniBytes(), before);
    QVERIFY(f.dm->DB.connected());
    // Still connected to the fixture's database, not to the server just tested.
    QCOMPARE(f.dm->DB.connectionString(), f.database.path());
}

void TestDbSetup::connectingThroughTheServerDialog()
{
    // Start-up in client/server mode with no server configured: the server dialog,
    // a wrong port, the failure, the dialog again, the right port, connected.
    const TestDatabase::Server server = TestDatabase::server();
    if (!server.available())
        QFAIL("No test server: run the tests through scripts/test, which starts one.");
    const int closedPort = qEnvironmentVariableIntValue("TAVERMOSS_TEST_CLOSED_PORT");
    QVERIFY2(closedPort > 0, "TAVERMOSS_TEST_CLOSED_PORT is not set");
    ensureServerDatabase(server);

    QTemporaryDir configDir;
    useFreshConfig(configDir);
    // No engine link, so client/server mode: Connect asks for the server dialog.
    ModeFolder mode(false);
    Config().SetDBUser(server.user);
    Config().SetDBPassword(server.password);
    ScriptedSeam seam;
    // The error expected once, for the attempt through the closed port; alias, host and port each
    // appear in several lines.
    seam.expect(MsgType::Error,
                QStringLiteral("Could not connect to Alias: %1 on Host/IP: %2 on Port: %3.\n"
                               "Check the Host/IP %2 exists and is reachable.\n"
                               "Check Port %3 is open on THIS workstation and on %2.\n"
                               "Check Alias %1 is correctly defined on %2.")
                    .arg(server.alias, server.host, QString::number(closedPort)));
    // One port per expected dialog, taken in order: the closed port first, then the server's.
    QStringList ports{QString::number(closedPort), QString::number(server.port)};
    DialogPlayer player([&](QDialog &dialog, const bool &closed) {
        QVERIFY(qobject_cast<TFmDbSetupClientServer *>(&dialog));
        fillServer(dialog, server.host, server.alias, ports.takeFirst());
        click(dialog, "bOK");
        QVERIFY(closed);
    });
    TDM dm;
    // Connect calls this hook when it needs settings; the dialog's accept decides whether it tries
    // again.
    dm.DatabaseSetupDialog = [](bool clientServer) { return RunDatabaseSetupDialog(clientServer); };
    QVERIFY(dm.Connect());
    QCOMPARE(player.dialogs, 2);
    QVERIFY(seam.allExpectedShown());
    // The second dialog's port is the one saved.
    QCOMPARE(Config().DBPort(), server.port);
    QCOMPARE(dm.DB.connectionString(),
             TSPConfig::BuildConnectionString(server.host, server.alias, server.port));
    fb::Transaction tr(dm.DB);
    tr.start();
    // Asks the server which protocol its own attachment uses.
    fb::Statement s(dm.DB, "select mon$remote_protocol from mon$attachments "
                           "where mon$attachment_id = current_connection");
    s.openCursor(tr);
    QVERIFY(s.fetchNext());
    // TCP shows the connection went over the network, not through a local engine.
    QVERIFY(s.column(0).toText().startsWith("TCP"));
    // Only read, so the transaction is rolled back.
    tr.rollback();
    resetConfigForTests();
}

// QTEST_MAIN creates the application object the widgets need, then runs each private slot as a
// test.
QTEST_MAIN(TestDbSetup)
#include "tst_dbsetup.moc"
