// The logon dialog: attempts, letter case, the first-logon hint, the proposed
// user name, password changes and the re-hashing of plain-text passwords, driven
// headless through the dialog runner, on real databases.

#include "app/fMain.h"
#include "data/PasswordHash.h"
#include "data/cConfig.h"
#include "data/data.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "kit/DialogRunner.h"
#include "shell/fBaseChild.h" // fMain.h needs the complete screen class
#include "shell/fDBSetup.h"
#include "shell/fLogon.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"
#include "support/Widgets.h"

#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using kit::MsgType;

namespace {

// Drives the logon dialogs headless against real test databases and checks what they do to the
// users table, the configuration and the data module. LogonPlayer installs itself as kit's dialog
// runner, so each dialog shown is filled in entry by entry and confirmed with OK, then cancelled
// if it is still open, while it records what the dialog displayed. ScriptedSeam collects the
// messages shown, and each test declares the refusal texts it expects before acting. The helpers
// write and read rows on the test's own connection in committed transactions and count open
// transactions on a connection, so a test can compare stored state before and after a logon. Each
// test builds its fixture first; the runner is cleared in cleanup and in LogonPlayer's destructor,
// so no lambda outlives the locals it captures.
const QString SuperPw = TestDatabase::superPassword();
const QString ClerkPw = QStringLiteral("Clerk-Pw-2");
// The one refusal text expected for every failed OK press, whether the name, the password or the
// letter case was wrong; tests expect it once per failure.
const QString Invalid = QStringLiteral("Invalid Username and Password. Please Try again.");

// Runs a statement on the test's own connection and commits it.
void execCommitted(TestDatabase &database, const QString &sql, const QVariantList &values = {})
{
    // The scope starts a transaction on the test's connection; committing it makes the change
    // visible to other connections that read afterwards.
    fb::TransactionScope scope(database.db());
    fb::Statement s(database.db(), sql);
    // Parameters are numbered from 1 in the SQL, so value i is bound to every position named i +
    // 1; a name used twice is bound twice. Example: {stored} binds values[0] to each :1.
    for (int i = 0; i < values.size(); ++i)
        for (int p : s.positionsOf(QString::number(i + 1)))
            s.setValue(p, values[i]);
    s.execute(scope.transaction());
    scope.commit();
}

// What another workstation would read: committed data only.
QString storedPassword(TestDatabase &database, const QString &userName)
{
    // A fresh transaction, so only what was already committed, for example by the dialog, is seen.
    fb::TransactionScope scope(database.db());
    fb::Statement s(database.db(), "select u_password from users where u_user_name = :1");
    for (int p : s.positionsOf(QStringLiteral("1")))
        s.setString(p, userName);
    s.openCursor(scope.transaction());
    // A user name with no row yields an empty string.
    return s.fetchNext() ? s.column(0).toText() : QString();
}

// A second user, "clerk", with a password held as its hash.
void addClerk(TestDatabase &database, const QString &stored = PasswordHash::hash(ClerkPw))
{
    // The default argument stores ClerkPw as a hash; passing a literal stores that text unhashed.
    // Id 2 is the id the tests expect after a clerk logon.
    execCommitted(database,
                  "insert into users (u_id, u_role_id, u_name, u_user_name, u_password) "
                  "values (2, 1, 'Clerk', 'clerk', :1)",
                  {stored});
}

// Transactions open on a connection, apart from the one asking.
qint64 openTransactions(fb::Attachment &db)
{
    // This transaction is started here and is itself counted by the query below, hence the
    // subtraction at the end.
    fb::Transaction tr(db);
    tr.start();
    // Firebird's monitoring table of active transactions, restricted to the attachment that runs
    // the query, which is db.
    fb::Statement s(db, "select count(*) from mon$transactions "
                        "where mon$attachment_id = current_connection");
    s.openCursor(tr);
    s.fetchNext();
    const qint64 n = s.column(0).toInt64();
    // It only read, so it is rolled back.
    tr.rollback();
    // Example: with the dialog holding one transaction open the query counts two, and 1 is
    // returned.
    return n - 1;
}

// What a player types before one press of OK; an empty string leaves that line edit blank.
struct Entry {
    QString user;
    QString password;
    QString newPassword;
    QString confirm;
};

// Pairs names with passwords by index; QStringList::value gives an empty password where the list
// is shorter, and the new-password fields stay empty. Example: users {a, b} with passwords {x}
// give (a, x) and (b, "").
std::vector<Entry> entries(const QStringList &users, const QStringList &passwords)
{
    std::vector<Entry> list;
    for (int i = 0; i < users.size(); ++i)
        list.push_back({users[i], passwords.value(i), QString(), QString()});
    return list;
}

// Plays a user at whatever logon dialog is shown: types each entry and presses
// OK until the dialog closes, then Cancel if it is still open. Records what the
// dialog showed.
class LogonPlayer {
public:
    // For the player's lifetime every dialog shown through kit's runner is handed to play, whose
    // return value the runner returns.
    explicit LogonPlayer(std::vector<Entry> entries = {}) : FEntries(std::move(entries))
    {
        kit::setDialogRunner([this](QDialog &dialog) { return play(dialog); });
    }
    // Clears the runner so dialogs shown after this player is destroyed do not call into it.
    ~LogonPlayer() { kit::setDialogRunner({}); }

    // Class of the last dialog played, which tells the hint dialog from the plain one.
    QString className;
    // Text of the user name field on showing, before anything is typed.
    QString proposedUser;
    // Whether the help group box was visible once the dialog was shown.
    bool hintShown = false;
    // Texts of the labels visible when the last dialog was shown.
    QStringList shownTexts;
    // OK presses summed over all dialogs this player has played.
    int presses = 0;
    // Number of dialogs handed to play.
    int dialogs = 0;
    // Runs inside the dialog's life, after the entries were typed.
    std::function<void(QDialog &)> whileOpen;

private:
    // Records the dialog's state on showing, then types and confirms the entries in order, and
    // returns dialog.result(), which the clicks have set to accepted or rejected.
    int play(QDialog &dialog)
    {
        ++dialogs;
        // Set when the dialog emits finished, which happens when it is accepted or rejected; it
        // stops the loop, so entries beyond the dialog's last allowed attempt are never typed.
        bool closed = false;
        const QMetaObject::Connection finished =
            QObject::connect(&dialog, &QDialog::finished, [&closed] { closed = true; });
        // Shown first so isVisible reflects what the dialog decided to display, such as the hint
        // group.
        dialog.show();
        className = QString::fromLatin1(dialog.metaObject()->className());
        proposedUser = child<QLineEdit>(dialog, "eUserName")->text();
        hintShown = child<QGroupBox>(dialog, "GroupBox1")->isVisible();
        // Cleared so only the last dialog's labels remain.
        shownTexts.clear();
        for (QLabel *label : dialog.findChildren<QLabel *>())
            if (label->isVisible())
                shownTexts << label->text();
        for (const Entry &e : FEntries) {
            if (closed)
                break;
            child<QLineEdit>(dialog, "eUserName")->setText(e.user);
            child<QLineEdit>(dialog, "ePassword")->setText(e.password);
            child<QLineEdit>(dialog, "eNewPassword")->setText(e.newPassword);
            child<QLineEdit>(dialog, "eConfirm")->setText(e.confirm);
            // Runs after the typing and before the click, while the dialog and whatever it holds
            // open still exist.
            if (whileOpen)
                whileOpen(dialog);
            QTest::mouseClick(child<QPushButton>(dialog, "bOK"), Qt::LeftButton);
            ++presses;
        }
        // Entries ran out with the dialog still open, so Cancel ends it; a player without entries
        // cancels at once.
        if (!closed)
            QTest::mouseClick(child<QPushButton>(dialog, "Button2"), Qt::LeftButton);
        // The lambda captures the local closed by reference, so it must not fire once play has
        // returned.
        QObject::disconnect(finished);
        return dialog.result();
    }

    // Entries in the order they are typed, one per OK press, shared across all dialogs this player
    // plays.
    std::vector<Entry> FEntries;
};

// A program folder with the engine link: local mode.
struct LocalMode {
    // Temporary folder used as the program folder; it is deleted with the struct.
    QTemporaryDir dir;
    LocalMode()
    {
        // Places the engine plugin in the temporary folder under the name libEngine12.so, then
        // makes that folder the program folder.
        QFile::link(QStringLiteral(FIREBIRD_ENGINE_PLUGIN),
                    dir.filePath(QStringLiteral("libEngine12.so")));
        setProgramFolderForTests(dir.path());
    }
    ~LocalMode() { setProgramFolderForTests(QString()); }
};

} // namespace

// Qt Test runs each private slot as a test and calls cleanup after each; a slot with a _data twin
// runs once per row added there.
class TestLogon : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void controlsAsDesigned();
    void okNeedsUserNameOrPassword_data();
    void okNeedsUserNameOrPassword();
    void attempts_data();
    void attempts();
    void hintWhileSuperKeepsTheInitialPassword_data();
    void hintWhileSuperKeepsTheInitialPassword();
    void proposesTheLastUserName_data();
    void proposesTheLastUserName();
    void userNameSelectedOnFocus();
    void passwordChange_data();
    void passwordChange();
    void plainTextPasswordIsStoredHashed_data();
    void plainTextPasswordIsStoredHashed();
    void dialogTransactionEndsWithTheDialog();
    void sameNameTakesTheRowWhosePasswordVerified_data();
    void sameNameTakesTheRowWhosePasswordVerified();
    void logonThroughTheDataModule();
    void hostileTextIsRefusedCleanly_data();
    void hostileTextIsRefusedCleanly();
    void threeFailuresEndTheStart();
    void startUpWithTheRealDialogs();
};

// Clears a runner left by tests that set one with kit::setDialogRunner directly, whose lambda
// captures locals of the finished test.
void TestLogon::cleanup()
{
    kit::setDialogRunner({});
}

// Builds both dialogs without showing them and checks their fixed properties; the initial password
// is set first so the hint dialog has one to display.
void TestLogon::controlsAsDesigned()
{
    DmFixture f;
    Config().SetInitialPassword(SuperPw);
    TFmLogon plain;
    QCOMPARE(plain.windowTitle(), QStringLiteral("Login"));
    for (const char *name : {"ePassword", "eNewPassword", "eConfirm"})
        QCOMPARE(child<QLineEdit>(plain, name)->echoMode(), QLineEdit::Password);
    QCOMPARE(child<QLineEdit>(plain, "eUserName")->echoMode(), QLineEdit::Normal);
    QVERIFY(child<QPushButton>(plain, "bOK")->isDefault());
    QCOMPARE(child<QPushButton>(plain, "bOK")->text(), QStringLiteral("&OK"));
    QCOMPARE(child<QPushButton>(plain, "Button2")->text(), QStringLiteral("&Cancel"));
    QVERIFY(child<QPushButton>(plain, "Button1")->isHidden());
    QVERIFY(child<QGroupBox>(plain, "GroupBox1")->isHidden());
    // The plain dialog holds the initial password nowhere, not even hidden.
    for (QLabel *label : plain.findChildren<QLabel *>())
        QVERIFY(!label->text().contains(SuperPw));
    // No user has logged on through a dialog that was only constructed.
    QCOMPARE(plain.LoggedOnUserId(), -1);

    TFmLogonFirstTime hint;
    QCOMPARE(hint.windowTitle(), QStringLiteral("Login"));
    auto *group = child<QGroupBox>(hint, "GroupBox1");
    QVERIFY(!group->isHidden());
    QCOMPARE(group->title(), QStringLiteral(" Login Help "));
    QStringList lines;
    for (QLabel *label : group->findChildren<QLabel *>())
        lines << label->text();
    // The comparison depends on findChildren returning the labels in the order they were made
    // children of the group.
    QCOMPARE(lines, (QStringList{"The default Tavermoss database username and password is:",
                                 "Username: ", "Super", "Password:", SuperPw,
                                 "Note that usernames and password are CASE sensitive",
                                 "This message will remain until the default Super password "
                                 "is changed"}));
    QVERIFY(child<QLabel>(hint, "lUserNameValue")->font().bold());
    QVERIFY(child<QLabel>(hint, "lPasswordValue")->font().bold());
    // Plain text, so the initial password is shown literally even if it contains markup
    // characters.
    QCOMPARE(child<QLabel>(hint, "lPasswordValue")->textFormat(), Qt::PlainText);
}

void TestLogon::okNeedsUserNameOrPassword_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("both empty") << ""
                                << "" << false;
    QTest::newRow("user name only") << "Super"
                                    << "" << true;
    QTest::newRow("password only") << ""
                                   << "x" << true;
    QTest::newRow("both") << "Super"
                          << "x" << true;
}

// Checks that OK is enabled once either the user name or the password is non-empty, starting from
// the proposed name and then from a cleared one.
void TestLogon::okNeedsUserNameOrPassword()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, enabled);
    DmFixture f;
    TFmLogon dialog;
    auto *ok = child<QPushButton>(dialog, "bOK");
    QVERIFY(ok->isEnabled()); // the proposed name suffices
    // Clearing the proposed name, with the password still empty, must disable OK before the row's
    // values are typed.
    child<QLineEdit>(dialog, "eUserName")->clear();
    QVERIFY(!ok->isEnabled());
    child<QLineEdit>(dialog, "ePassword")->setText(password);
    child<QLineEdit>(dialog, "eUserName")->setText(user);
    QCOMPARE(ok->isEnabled(), enabled);
    // The new-password fields play no part in it.
    child<QLineEdit>(dialog, "eNewPassword")->setText("n");
    child<QLineEdit>(dialog, "eConfirm")->setText("n");
    QCOMPARE(ok->isEnabled(), enabled);
}

void TestLogon::attempts_data()
{
    // presses counts OK clicks; userId is the id left after the call, where -7 is the caller's
    // value that a failed run must not touch.
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<QStringList>("passwords");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("presses");
    QTest::addColumn<qint64>("userId");

    const QString right = SuperPw;
    QTest::newRow("right at once")
        << QStringList{"Super"} << QStringList{right} << true << 1 << qint64(1);
    QTest::newRow("two wrong, then right")
        << QStringList{"Super", "clerk", "Super"} << QStringList{"wrong", right, right} << true << 3
        << qint64(1);
    QTest::newRow("another user") << QStringList{"clerk"} << QStringList{ClerkPw} << true << 1
                                  << qint64(2);
    // The fourth entry would succeed, so three presses prove the dialog stops after the third
    // failure.
    QTest::newRow("three wrong end it; a fourth is never tried")
        << QStringList{"Super", "nobody", "Super", "Super"}
        << QStringList{"wrong", right, "", right} << false << 3 << qint64(-7);
    // Names must match case exactly, so every spelling other than Super fails.
    QTest::newRow("user name in small letters")
        << QStringList{"super", "SUPER", "super"} << QStringList{right, right, right} << false << 3
        << qint64(-7);
    // The third password differs from the right one in more than case; all three must fail.
    QTest::newRow("password differs in letter case")
        << QStringList{"Super", "Super", "Super"}
        << QStringList{right.toLower(), right.toUpper(), "Initial-Test-PW1"} << false << 3
        << qint64(-7);
    // Blanks are not trimmed: "Super " and " Super" do not log on as Super.
    QTest::newRow("user name with a trailing blank")
        << QStringList{"Super ", " Super", "Super "} << QStringList{right, right, right} << false
        << 3 << qint64(-7);
    // The nopass row is inserted without u_password; neither an empty password nor a blank logs on
    // as that user.
    QTest::newRow("user without a password, empty password")
        << QStringList{"nopass", "nopass", "nopass"} << QStringList{"", "", " "} << false << 3
        << qint64(-7);
    // A name of 45 characters starting with Super, 31 x's, and Super followed by 40 blanks must
    // not be cut down to a matching name.
    QTest::newRow("name longer than the column")
        << QStringList{"Super" + QString(40, u'x'), QString(31, u'x'), "Super" + QString(40, u' ')}
        << QStringList{right, right, right} << false << 3 << qint64(-7);
}

void TestLogon::attempts()
{
    QFETCH(QStringList, users);
    QFETCH(QStringList, passwords);
    QFETCH(bool, accepted);
    QFETCH(int, presses);
    QFETCH(qint64, userId);
    DmFixture f;
    addClerk(f.database);
    execCommitted(f.database, "insert into users (u_id, u_role_id, u_name, u_user_name) "
                              "values (3, 1, 'No Password', 'nopass')");
    ScriptedSeam seam;
    // An accepted run ends with its successful press, so one error fewer than presses is expected;
    // for example, "two wrong, then right" has three presses and two errors.
    const int failures = accepted ? presses - 1 : presses;
    for (int i = 0; i < failures; ++i)
        seam.expect(MsgType::Error, Invalid);

    LogonPlayer player(entries(users, passwords));
    // Stays -7 unless RunLogonDialog writes an id.
    qint64 id = -7;
    QCOMPARE(RunLogonDialog(true, id), accepted);
    QCOMPARE(player.presses, presses);
    QCOMPARE(id, userId);
    QVERIFY(seam.allExpectedShown());
    // Only a successful logon is remembered for the next start.
    QCOMPARE(Config().LastLogin(), accepted ? users.value(presses - 1) : QString());
}

void TestLogon::hintWhileSuperKeepsTheInitialPassword_data()
{
    // change is run before the logon with :1 bound to SuperPw in plain text and :2 to a hash of
    // another password.
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("hint");
    QTest::newRow("initial password kept") << SuperPw << "" << true;
    QTest::newRow("initial password held as plain text")
        << SuperPw << "update users set u_password = :1 where u_user_name = 'Super'" << true;
    QTest::newRow("Super's password changed")
        << SuperPw << "update users set u_password = :2 where u_user_name = 'Super'" << false;
    // Renaming the row leaves no user named Super, so there is no hint even with the initial
    // password unchanged.
    QTest::newRow("no Super row")
        << SuperPw << "update users set u_user_name = 'Admin' where u_user_name = 'Super'" << false;
    QTest::newRow("no initial password setting") << ""
                                                 << "" << false;
}

void TestLogon::hintWhileSuperKeepsTheInitialPassword()
{
    QFETCH(QString, initial);
    QFETCH(QString, change);
    QFETCH(bool, hint);
    DmFixture f;
    addClerk(f.database);
    Config().SetInitialPassword(initial);
    // Committed before the logon, so the dialog's query sees the changed row.
    if (!change.isEmpty()) {
        fb::TransactionScope scope(f.database.db());
        fb::Statement s(f.database.db(), change);
        for (int p : s.positionsOf(QStringLiteral("1")))
            s.setString(p, SuperPw);
        for (int p : s.positionsOf(QStringLiteral("2")))
            s.setString(p, PasswordHash::hash(QStringLiteral("Changed-Pw-5")));
        s.execute(scope.transaction());
        scope.commit();
    }
    // Routes the data module's logon through the real dialog function, so Logon shows whichever
    // dialog fits the current state.
    f.dm->LogonDialog = [](bool changed, qint64 &id) { return RunLogonDialog(changed, id); };

    // Whoever logs on sees the same dialog.
    LogonPlayer player({{"clerk", ClerkPw, {}, {}}});
    // Zeroed first, so 2 afterwards can only come from this logon.
    f.dm->UserId = 0;
    QVERIFY(f.dm->Logon());
    QCOMPARE(f.dm->UserId, 2);
    QCOMPARE(player.className,
             hint ? QStringLiteral("TFmLogonFirstTime") : QStringLiteral("TFmLogon"));
    QCOMPARE(player.hintShown, hint);
    // The initial password is among the visible label texts exactly when the hint is shown with a
    // non-empty initial password.
    QCOMPARE(player.shownTexts.contains(SuperPw), hint && !initial.isEmpty());
    // The data module's global transaction is not left active once Logon returns.
    QVERIFY(!f.dm->TGlobal.active());
}

void TestLogon::proposesTheLastUserName_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("nothing stored") << ""
                                    << "Super";
    QTest::newRow("the last user") << "clerk"
                                   << "clerk";
}

void TestLogon::proposesTheLastUserName()
{
    QFETCH(QString, stored);
    QFETCH(QString, proposed);
    DmFixture f;
    addClerk(f.database);
    // An empty value stands for no remembered logon, and Super is then proposed.
    Config().SetLastLogin(stored);
    {
        TFmLogon dialog;
        QCOMPARE(child<QLineEdit>(dialog, "eUserName")->text(), proposed);
        QVERIFY(child<QLineEdit>(dialog, "ePassword")->text().isEmpty());
    }
    // A logon as someone else makes that user the next proposal.
    const QString other = proposed == "Super" ? QStringLiteral("clerk") : QStringLiteral("Super");
    {
        // No message is expected: the first press logs on.
        ScriptedSeam seam;
        LogonPlayer player({{other, other == "Super" ? SuperPw : ClerkPw, {}, {}}});
        qint64 id = 0;
        QVERIFY(RunLogonDialog(true, id));
        // The player saw the proposal that was current before this logon.
        QCOMPARE(player.proposedUser, proposed);
    }
    resetConfigForTests(); // read the file afresh, as the next start would
    TFmLogon next;
    QCOMPARE(child<QLineEdit>(next, "eUserName")->text(), other);
}

void TestLogon::userNameSelectedOnFocus()
{
    DmFixture f;
    // Shown and made active, since focus and selection only follow real window activation.
    TFmLogon dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *name = child<QLineEdit>(dialog, "eUserName");
    auto *password = child<QLineEdit>(dialog, "ePassword");
    password->setFocus();
    QTRY_VERIFY(password->hasFocus());
    // Deselected, so the selection checked below comes from focusing by click rather than from how
    // the dialog opened.
    name->deselect();
    // A click would leave a bare cursor in a plain line edit.
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(4, name->height() / 2));
    QTRY_VERIFY(name->hasFocus());
    // QTRY polls the event loop, letting the focus-in handling run before the selection is read.
    QTRY_COMPARE(name->selectedText(), QStringLiteral("Super"));
    // Typing then replaces the proposal as a whole.
    QTest::keyClicks(name, "clerk");
    QCOMPARE(name->text(), QStringLiteral("clerk"));
}

void TestLogon::passwordChange_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<bool>("changed");
    QTest::newRow("new and confirmation equal") << SuperPw << "N3w secret!"
                                                << "N3w secret!" << true;
    QTest::newRow("confirmation empty") << SuperPw << "N3w secret!"
                                        << "" << false;
    QTest::newRow("new password empty") << SuperPw << ""
                                        << "N3w secret!" << false;
    QTest::newRow("confirmation differs in case") << SuperPw << "N3w secret!"
                                                  << "n3w secret!" << false;
    QTest::newRow("both empty") << SuperPw << ""
                                << "" << false;
    QTest::newRow("wrong current password") << "wrong"
                                            << "N3w secret!"
                                            << "N3w secret!" << false;
}

void TestLogon::passwordChange()
{
    QFETCH(QString, current);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirm);
    QFETCH(bool, changed);
    DmFixture f;
    const QString before = storedPassword(f.database, "Super");
    // The fixture's Super row starts hashed, so an unchanged row is compared as the same hash.
    QVERIFY(PasswordHash::isHashed(before));
    // The logon succeeds whenever the current password is right, even when the change is refused;
    // only a wrong current password draws the refusal.
    const bool rightCurrent = current == SuperPw;
    ScriptedSeam seam; // a refused change is not announced
    if (!rightCurrent)
        seam.expect(MsgType::Error, Invalid);
    LogonPlayer player({{"Super", current, newPassword, confirm}});
    qint64 id = 0;
    QCOMPARE(RunLogonDialog(true, id), rightCurrent);
    QVERIFY(seam.allExpectedShown());

    const QString after = storedPassword(f.database, "Super");
    // Refused changes, a wrong current password among them, leave the stored value exactly as
    // before.
    if (!changed) {
        QCOMPARE(after, before);
        return;
    }
    QVERIFY(PasswordHash::isHashed(after));
    // The new password does not appear in clear inside the stored value.
    QVERIFY(!after.contains(newPassword));
    QVERIFY(PasswordHash::verify(after, newPassword));
    QVERIFY(!PasswordHash::verify(after, SuperPw));
    // The next logon takes the new password and refuses the old one.
    seam.expect(MsgType::Error, Invalid);
    // The old password is tried first and must fail with one refusal; the new one then logs on, so
    // two presses in all.
    LogonPlayer again({{"Super", SuperPw, {}, {}}, {"Super", newPassword, {}, {}}});
    QVERIFY(RunLogonDialog(true, id));
    QCOMPARE(again.presses, 2);
    QVERIFY(seam.allExpectedShown());
}

void TestLogon::plainTextPasswordIsStoredHashed_data()
{
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirm");
    // valid is the password that should verify against the stored hash afterwards: the new one if
    // its confirmation matched, else the old plain one.
    QTest::addColumn<QString>("valid");
    QTest::newRow("logon only") << ""
                                << ""
                                << "Plain-Old-1";
    QTest::newRow("new password at the same logon") << "Brand-New-2"
                                                    << "Brand-New-2"
                                                    << "Brand-New-2";
    QTest::newRow("confirmation differs") << "Brand-New-2"
                                          << "Brand-New-3"
                                          << "Plain-Old-1";
}

void TestLogon::plainTextPasswordIsStoredHashed()
{
    QFETCH(QString, newPassword);
    QFETCH(QString, confirm);
    QFETCH(QString, valid);
    DmFixture f;
    // The clerk's password is stored as plain text.
    addClerk(f.database, QStringLiteral("Plain-Old-1"));
    ScriptedSeam seam;
    qint64 id = 0;
    {
        // Failed attempts leave the stored value alone.
        for (int i = 0; i < 3; ++i)
            seam.expect(MsgType::Error, Invalid);
        // Wrong case, empty, and a prefix of the plain password: three failures end the dialog
        // rejected.
        LogonPlayer player(entries({"clerk", "clerk", "clerk"}, {"plain-old-1", "", "Plain-Old"}));
        QVERIFY(!RunLogonDialog(true, id));
        // Failed attempts neither hash nor otherwise change the plain value.
        QCOMPARE(storedPassword(f.database, "clerk"), QStringLiteral("Plain-Old-1"));
    }
    {
        LogonPlayer player({{"clerk", "Plain-Old-1", newPassword, confirm}});
        // The right plain password logs on and the stored value is replaced by a hash.
        QVERIFY(RunLogonDialog(true, id));
        QCOMPARE(id, 2);
    }
    const QString stored = storedPassword(f.database, "clerk");
    QVERIFY(PasswordHash::isHashed(stored));
    QVERIFY(!stored.contains(QStringLiteral("Plain-Old-1")));
    QVERIFY(PasswordHash::verify(stored, valid));
    // The old password still verifies only when no new one was taken; with a differing
    // confirmation the logon succeeds, but the old password is what gets hashed.
    QCOMPARE(PasswordHash::verify(stored, QStringLiteral("Plain-Old-1")), valid == "Plain-Old-1");
    {
        // The hash now does the work; and only once was a plain value there to replace.
        LogonPlayer player({{"clerk", valid, {}, {}}});
        QVERIFY(RunLogonDialog(true, id));
        // Equal to the hash read before, so this logon did not rewrite the row.
        QCOMPARE(storedPassword(f.database, "clerk"), stored);
    }
    QVERIFY(seam.allExpectedShown());
}

void TestLogon::dialogTransactionEndsWithTheDialog()
{
    DmFixture f;
    ScriptedSeam seam;
    // Counted on the data module's connection, where the test expects the dialog's transaction.
    const qint64 before = openTransactions(f.dm->DB);
    qint64 during = -1;
    qint64 id = 0;
    {
        LogonPlayer player({{"Super", SuperPw, "Another-Pw-4", "Another-Pw-4"}});
        // Runs after typing and before OK, while the dialog is still open.
        player.whileOpen = [&](QDialog &) { during = openTransactions(f.dm->DB); };
        QVERIFY(RunLogonDialog(true, id));
    }
    // Exactly one more transaction while the dialog is open, and none left afterwards.
    QCOMPARE(during, before + 1);
    QCOMPARE(openTransactions(f.dm->DB), before);
    // The change was committed before the transaction ended.
    QVERIFY(PasswordHash::verify(storedPassword(f.database, "Super"), "Another-Pw-4"));
    {
        // No entries: play cancels at once, and a cancelled dialog leaves no transaction open
        // either.
        LogonPlayer player; // cancelled at once
        QVERIFY(!RunLogonDialog(true, id));
    }
    QCOMPARE(openTransactions(f.dm->DB), before);
}

void TestLogon::sameNameTakesTheRowWhosePasswordVerified_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<qint64>("id");
    QTest::newRow("the first's password") << "Twin-Pw-5" << qint64(5);
    QTest::newRow("the second's password") << "Twin-Pw-6" << qint64(6);
}

void TestLogon::sameNameTakesTheRowWhosePasswordVerified()
{
    QFETCH(QString, password);
    QFETCH(qint64, id);
    DmFixture f;
    // A database from before user names were unique may hold two of one name.
    if (count(f, "select count(*) from rdb$relation_constraints "
                 "where rdb$constraint_name = 'UQ_USERS_USER_NAME'") > 0)
        execCommitted(f.database, "alter table users drop constraint uq_users_user_name");
    // Ids 5 and 6 share the user name twin; each has the hashed password Twin-Pw- followed by its
    // id.
    for (int twin : {5, 6})
        execCommitted(f.database,
                      "insert into users (u_id, u_role_id, u_name, u_user_name, u_password) "
                      "values (:1, 1, 'Twin', 'twin', :2)",
                      {twin, PasswordHash::hash(QStringLiteral("Twin-Pw-%1").arg(twin))});
    ScriptedSeam seam;
    // A new password is set at the same logon, to check which row receives it.
    LogonPlayer player({{"twin", password, "Twin-New-1", "Twin-New-1"}});
    qint64 loggedOn = 0;
    QVERIFY(RunLogonDialog(true, loggedOn));
    QCOMPARE(loggedOn, id);
    // The new password went to that row alone; the other keeps its own.
    const qint64 other = id == 5 ? 6 : 5;
    const QString stored =
        value(f, "select u_password from users where u_id = :1", {id}).toString();
    const QString kept =
        value(f, "select u_password from users where u_id = :1", {other}).toString();
    QVERIFY(PasswordHash::verify(stored, "Twin-New-1"));
    QVERIFY(PasswordHash::verify(kept, QStringLiteral("Twin-Pw-%1").arg(other)));
}

void TestLogon::logonThroughTheDataModule()
{
    DmFixture f;
    addClerk(f.database);
    f.dm->LogonDialog = [](bool changed, qint64 &id) { return RunLogonDialog(changed, id); };
    // A marker: a failed or cancelled Logon must leave UserId unchanged.
    f.dm->UserId = 42;
    ScriptedSeam seam;
    for (int i = 0; i < 3; ++i)
        seam.expect(MsgType::Error, Invalid);
    {
        // Three wrong passwords: the dialog closes rejected and Logon returns false.
        LogonPlayer player(entries({"clerk", "clerk", "clerk"}, {"a", "b", "c"}));
        QVERIFY(!f.dm->Logon());
        QCOMPARE(f.dm->UserId, 42);
    }
    {
        // Each showing counts its attempts afresh.
        seam.expect(MsgType::Error, Invalid);
        // One failure, then the right password; had the three earlier failures carried over, this
        // showing would not allow the second press.
        LogonPlayer player(entries({"clerk", "clerk"}, {"a", ClerkPw}));
        QVERIFY(f.dm->Logon());
        QCOMPARE(f.dm->UserId, 2);
        QCOMPARE(player.presses, 2);
    }
    {
        // A cancelled Logon keeps the id of the user already logged on.
        LogonPlayer player; // cancelled
        QVERIFY(!f.dm->Logon());
        QCOMPARE(f.dm->UserId, 2);
    }
    QVERIFY(seam.allExpectedShown());
}

// Text a user may paste into the logon fields: what looks like SQL, a whole page,
// control characters, and what broken UTF-8 and lone surrogates become.
void TestLogon::hostileTextIsRefusedCleanly_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    const QString right = SuperPw;
    // Every row must fail: each name is not Super, or its password is not the right one.
    QTest::newRow("SQL in the user name") << "Super' or '1'='1"
                                          << "x";
    QTest::newRow("SQL comment after the name") << "Super'; --" << right;
    QTest::newRow("SQL in the password") << "Super"
                                         << "' or u_password <> '' or '1'='1";
    QTest::newRow("statement in both") << "x'; delete from users; --"
                                       << "'); drop table users; --";
    // Far longer than any user name, so overlong input must be refused with the usual words and no
    // other message.
    QTest::newRow("10,000-character user name") << QString(10000, u'S') << right;
    QTest::newRow("10,000-character password") << "Super" << QString(10000, u'p');
    QTest::newRow("control characters") << QString("Su\tper\x01\x1b") << QString("\r\n\x7f");
    QTest::newRow("invalid UTF-8") << QString::fromUtf8("Super\xff\xfe\xc0\xaf")
                                   << QString::fromUtf8("\xed\xa0\x80\xf8\x88\x80\x80\x80");
    QTest::newRow("lone surrogates")
        << QString("Super") + QChar(0xD800) << QString(QChar(0xDC00)) + right;
    // 31 characters that take 93 bytes in UTF-8, so a limit counted in characters and one counted
    // in bytes disagree.
    QTest::newRow("name of 31 ideographs") << QString(31, QChar(0x4E2D)) << right;
}

// Pasted with Ctrl+V, as such text arrives; refused with the usual words, the dialog
// stays open, and nothing is written.
void TestLogon::hostileTextIsRefusedCleanly()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    DmFixture f;
    addClerk(f.database);
    const QString superStored = storedPassword(f.database, "Super");
    const qint64 users = count(f, "select count(*) from users");
    // A remembered name that a wrongly stored logon would overwrite.
    Config().SetLastLogin(QStringLiteral("clerk"));
    ScriptedSeam seam;
    seam.expect(MsgType::Error, Invalid);
    bool openAfterOk = false;
    // A runner of its own instead of LogonPlayer, since the text arrives through the clipboard and
    // a key shortcut; cleanup clears it.
    kit::setDialogRunner([&](QDialog &dialog) {
        dialog.show();
        const auto paste = [&](const char *name, const QString &text) {
            auto *edit = child<QLineEdit>(dialog, name);
            edit->setFocus();
            // Select all, so the paste replaces the proposed text instead of being inserted into
            // it.
            edit->selectAll();
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        };
        paste("eUserName", user);
        paste("ePassword", password);
        QTest::mouseClick(child<QPushButton>(dialog, "bOK"), Qt::LeftButton);
        // Still visible after OK means the refusal kept the dialog open for another try.
        openAfterOk = dialog.isVisible();
        // Cancel ends the dialog so RunLogonDialog returns.
        QTest::mouseClick(child<QPushButton>(dialog, "Button2"), Qt::LeftButton);
        return dialog.result();
    });
    qint64 id = -7;
    QVERIFY(!RunLogonDialog(true, id));
    QVERIFY(openAfterOk);
    QCOMPARE(id, qint64(-7));
    QVERIFY(seam.allExpectedShown());
    // Exactly one message: the refusal, with no database error beside it.
    QCOMPARE(seam.shown().size(), size_t(1));
    QCOMPARE(Config().LastLogin(), QStringLiteral("clerk"));
    QCOMPARE(count(f, "select count(*) from users"), users);
    QCOMPARE(storedPassword(f.database, "Super"), superStored);
}

// Three wrong entries at start-up end the program before its window is shown.
void TestLogon::threeFailuresEndTheStart()
{
    DmFixture f;
    // Disconnected, so Start must connect itself using the configured path in local mode.
    f.dm->DB.disconnect();
    f.dm->UserId = 0;
    Config().SetDBPath(f.database.path());
    LocalMode mode;
    f.dm->LogonDialog = [](bool changed, qint64 &id) { return RunLogonDialog(changed, id); };
    ScriptedSeam seam;
    for (int i = 0; i < 3; ++i)
        seam.expect(MsgType::Error, Invalid);
    // The fourth entry would log on; three presses in one dialog show Start gives up rather than
    // showing the dialog again.
    LogonPlayer player(
        entries({"Super", "Super", "nobody", "Super"}, {"wrong", "Wrong-Again", SuperPw, SuperPw}));
    TFmMain main;
    QVERIFY(!main.Start());
    QCOMPARE(player.presses, 3);
    QCOMPARE(player.dialogs, 1);
    QVERIFY(seam.allExpectedShown());
    // Still 0, as set above, since no logon succeeded.
    QCOMPARE(f.dm->UserId, 0);
    QVERIFY(!main.isVisible());
    QVERIFY(Config().LastLogin().isEmpty());
}

void TestLogon::startUpWithTheRealDialogs()
{
    // A first start in local mode: no database configured yet, Super still with the
    // password the database was created with.
    TestDatabase database;
    QTemporaryDir configDir;
    // A fresh configuration holds no database path, so the setup dialog comes before the logon.
    useFreshConfig(configDir);
    LocalMode mode;
    Config().SetInitialPassword(SuperPw);
    ScriptedSeam seam;
    QStringList shown;
    QString password = SuperPw;
    QString newPassword = QStringLiteral("Chosen-Pw-3");
    // Fills TFmDBSetup with the database path and any other dialog as a logon with a password
    // change; the user name stays the proposed one.
    kit::setDialogRunner([&](QDialog &dialog) {
        shown << QString::fromLatin1(dialog.metaObject()->className());
        dialog.show();
        if (qobject_cast<TFmDBSetup *>(&dialog)) {
            child<QLineEdit>(dialog, "ePath")->setText(database.path());
        } else {
            child<QLineEdit>(dialog, "ePassword")->setText(password);
            child<QLineEdit>(dialog, "eNewPassword")->setText(newPassword);
            child<QLineEdit>(dialog, "eConfirm")->setText(newPassword);
        }
        QTest::mouseClick(child<QPushButton>(dialog, "bOK"), Qt::LeftButton);
        return dialog.result();
    });
    {
        TFmMain main;
        QVERIFY(main.Start());
        QVERIFY(DM && DM->DB.connected());
        QCOMPARE(DM->UserId, 1);
        // Setup first, then the hint dialog, since Super still had the initial password.
        QCOMPARE(shown, (QStringList{"TFmDBSetup", "TFmLogonFirstTime"}));
        // With the password changed, the next logon has no hint.
        password = newPassword;
        // Empty new-password fields make the next logon a plain one.
        newPassword.clear();
        QVERIFY(DM->Logon());
        QCOMPARE(shown.last(), QStringLiteral("TFmLogon"));
    }
    // No message was shown during the whole start.
    QVERIFY(seam.shown().empty());
    QCOMPARE(Config().DBPath(), database.path());
    QCOMPARE(Config().LastLogin(), QStringLiteral("Super"));
    QVERIFY(PasswordHash::verify(storedPassword(database, "Super"), "Chosen-Pw-3"));
    // Resets the configuration before configDir is deleted at the end of the scope.
    resetConfigForTests();
}

// Qt Test's entry point, which creates the application object the widgets need and runs every test
// slot.
QTEST_MAIN(TestLogon)
#include "tst_logon.moc"
