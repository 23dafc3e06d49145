// The list-and-detail maintenance screens (vendors, job codes, account codes, VAT
// codes, sites and users) and how the main window opens them, on real databases.

#include "admin/dUsers.h"
#include "admin/fUsers.h"
#include "app/Commands.h"
#include "app/fMain.h"
#include "base/FormatFloat.h"
#include "data/PasswordHash.h"
#include "fb/FbError.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "kit/ColumnListBox.h"
#include "kit/DataControls.h"
#include "kit/Help.h"
#include "reference/dCodes.h"
#include "reference/fAccountCodes.h"
#include "reference/fJobCodes.h"
#include "reference/fSites.h"
#include "reference/fVatRate.h"
#include "reference/fVendor.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"
#include "support/Widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

using kit::MsgButton;
using kit::MsgType;

// Registering both types with the meta-type system lets data functions use them as
// QTest::addColumn columns and test functions read them back with QFETCH; the macro has to stand
// at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(kit::MsgButton)
Q_DECLARE_METATYPE(DatabasePlace)

namespace {

// First part of the error text for a refused delete; refusedDeleteShowsTheIntegrityMessage adds a
// newline and a sentence naming the table that still refers to the row.
const QString kIntegrity = QStringLiteral("Cannot delete this record due to integrity contraints.");
// Confirmation asked before an unsaved row is dropped, for example when another list entry is
// clicked; the tests answer it through the scripted seam, where Ok drops the row and Cancel keeps
// it.
const QString kCloseQuestion = QStringLiteral(
    "Data was not saved. You will loose any changes.\nPress Cancel to cancel close and "
    "save\nor OK to continue and discard changes.");

// What the tests need to know of each screen.
struct Kind {
    // Table the screen maintains; Harness builds its insert, count and delete statements from it.
    QString table;
    // Primary key column. addRow also passes it to gen_id as the generator's name, and the part
    // before the first underscore ("v" for "v_id") is the prefix of the audit columns checked
    // after a save.
    QString key;
    QString text; // the listed column, also the first field's
    // Width checked by the oversize test, which writes textSize + 1 characters: 51 for vendors, 16
    // for the codes.
    int textSize; // its characters
    QString firstField;
    // Object name the screen's list box must carry.
    QString listBox;
    // Text of the screen's Label1, and the same title the main window test expects.
    QString title;
    QString menu;
    // Header of column 0 of the list's model.
    QString header;
    // Help context number the screen reports; screenFrame expects a toolbar help button and a help
    // window only when it is not 0.
    int help; // 0: none
    // Every QLabel text in GroupBox1, mnemonics included, in the order findChildren returns them.
    QStringList labels;
    QString setupKey;   // the codes' switch; empty for the other screens
    // Run with the new row's key as :1, it leaves a row in another table that refers to that key,
    // so the database refuses the delete.
    QString inUseSql;   // makes the row :1 one the database will not let go
    QString switchName; // the codes' check box
    QString switchText;
};

// The map is built once, on the first call, and lives to the end of the program, so Harness may
// keep the returned reference. at() throws for a name that is not in the map, so a misspelt data
// row fails instead of yielding an empty Kind.
const Kind &kindOf(const QString &name)
{
    // Each entry fills the Kind fields in declaration order; job and account alone fill the last
    // three with their setup key, check box name and check box text.
    static const std::map<QString, Kind> kinds = {
        {"vendor",
         {"vendors",
          "v_id",
          "v_name",
          50,
          "eVendorName",
          "lbVendors",
          "Vendor Maintenance",
          "&Vendors",
          "Vendor Name",
          16,
          {"Vendor &Name", "A&ddress", "&Phone 1", "Phone &2", "Fax &1", "Fa&x 2",
           "&Contact Name 1", "C&ontact Name 2", "V&endor Code"},
          "",
          "insert into orders (o_id, o_vendor_id) values (1, :1)",
          "",
          ""}},
        {"job",
         {"job_codes",
          "jc_id",
          "jc_code",
          15,
          "eJobCode",
          "lbJobCodes",
          "Job Code Maintenance",
          "&Job Codes",
          "Job Code",
          18,
          {"Job &Code", "Job &Desc"},
          "UseJobCode",
          "insert into order_lines (ol_id, ol_job_code_id) values (1, :1)",
          "chkUseJobCode",
          "&Enable Job Codes in Tavermoss"}},
        {"account",
         {"account_codes",
          "ac_id",
          "ac_code",
          15,
          "eAccountCode",
          "lbAccountCodes",
          "Account Code Maintenance",
          "A&ccount Codes",
          "Account Codes",
          17,
          {"Acc&ount Code", "Account &Desc"},
          "UseAccCode",
          "insert into order_lines (ol_id, ol_account_code_id) values (1, :1)",
          "chkUseAccCode",
          "&Enable Account Codes in Tavermoss"}},
        {"vat",
         {"vat_rate",
          "vr_id",
          "vr_code",
          15,
          "eVatCode",
          "lbVatCodes",
          "VAT Code Maintenance",
          "&Vat Rate",
          "Vat Code",
          19,
          {"Vat &Code", "Vat &Desc", "&Rate"},
          "",
          "insert into invoice_lines (il_id, il_vate_rate_id) values (1, :1)",
          "",
          ""}},
        {"site",
         {"sites",
          "s_id",
          "s_name",
          50,
          "eName",
          "lbSites",
          "Sites Maintenance",
          "&Object",
          "Site Name",
          0,
          {"&Site Name", "&Description", "&Contact Name", "Contact &Phone", "Co&ntact Fax",
           "Contact &Email", "Add&ress"},
          "",
          "insert into users (u_id, u_site_id, u_user_name) values (99, :1, 'x')",
          "",
          ""}},
        {"user",
         {"users",
          "u_id",
          "u_user_name",
          30,
          "LMDDBEdit1",
          "lbUsers",
          "User Maintenance",
          "&Users",
          "User Name",
          20,
          {"User &Name", "User &Password", "User &Role", "P&erson Name", "U&ser Email",
           "Authorisation &Level", "User &in Site"},
          "",
          "insert into orders (o_id, o_user_id) values (1, :1)",
          "",
          ""}},
    };
    // Unknown names throw std::out_of_range from here.
    return kinds.at(name);
}

// Builds the screen without a parent, so whoever calls it owns it; Harness deletes it in close().
TFmRefBase *makeScreen(const QString &kind)
{
    if (kind == "vendor")
        return new TFmVendor(nullptr);
    if (kind == "job")
        return new TFmJobCodes(nullptr);
    if (kind == "account")
        return new TFmAccountCodes(nullptr);
    if (kind == "vat")
        return new TFmVatRate(nullptr);
    if (kind == "site")
        return new TFmSites(nullptr);
    // Every name other than the five tested above, "user" included, gives the users screen.
    return new TFmUsers(nullptr);
}

// One data row per screen, each named and keyed by its kind. Without users, only the five screens
// other than users are listed; clickingTheSelectedEntryLoadsItAgain is the one test that asks for
// that.
void addKinds(bool withUsers)
{
    QTest::addColumn<QString>("kind");
    for (const char *k : {"vendor", "job", "account", "vat", "site"})
        QTest::newRow(k) << QString(k);
    if (withUsers)
        QTest::newRow("user") << QStringLiteral("user");
}

// A missing setup row and a stored empty value both come back as an empty string, because a null
// QVariant converts to QString().
QString stored(DmFixture &f, const QString &key)
{
    return value(f, "select s_param from setup where s_name = :1", {key}).toString();
}

// A screen on a fresh database, closed the way the main window closes it.
struct Harness {
    // Members are initialised in declaration order, so kind is looked up before the database
    // fixture is made; place lets a test pick the embedded or the server database and otherwise
    // takes the current one.
    explicit Harness(const QString &kindName, DatabasePlace place = currentDatabasePlace())
        : name(kindName), kind(kindOf(kindName)), f(place)
    {}
    // The destructor body runs before the members are destroyed, so the screen is closed and
    // deleted while its database fixture and the seam still exist.
    ~Harness() { close(); }

    // A committed row listed under text; returns its key.
    qlonglong addRow(const QString &text)
    {
        // Only the key and the listed column are filled; the key comes from the generator named
        // after the key column. The lookup that follows finds the row by its text, so each call in
        // a test passes a text not used before.
        exec(f,
             QStringLiteral("insert into %1 (%2, %3) values (gen_id(%2, 1), :1)")
                 .arg(kind.table, kind.key, kind.text),
             {text});
        return value(f,
                     QStringLiteral("select %1 from %2 where %3 = :1")
                         .arg(kind.key, kind.table, kind.text),
                     {text})
            .toLongLong();
    }
    // The code screens list their codes only while the codes are switched on.
    void switchCodesOn()
    {
        // Only job and account codes have a setup key, so this does nothing for the other screens.
        // It must run before open(), since the screen reads the setting when it opens; exactly
        // "True" is the value that lists the codes.
        if (!kind.setupKey.isEmpty())
            exec(f, "insert into setup (s_name, s_param) values (:1, :2)", {kind.setupKey, "True"});
    }
    void open()
    {
        // Each call makes a new screen; codesSwitchedOnAndOff calls close() before opening the
        // screen again.
        fm = makeScreen(name);
        QVERIFY(fm);
    }
    void close()
    {
        // The null check lets the destructor follow an explicit close() without closing twice.
        if (!fm)
            return;
        // FormClose runs before delete, the way the main window closes a screen, so the screen can
        // end its own work first.
        fm->FormClose();
        delete fm;
        // Reset so that a later close(), including the destructor's, returns at once.
        fm = nullptr;
    }

    // Looked up by object name on every call; the users screen's first field is LMDDBEdit1.
    QLineEdit *first() const { return fm->findChild<QLineEdit *>(kind.firstField); }
    QStringList listed() const
    {
        QStringList texts;
        // Texts in the list's display order, which is what the ordering tests compare.
        for (int i = 0; i < fm->ListBox()->count(); ++i)
            texts << fm->ListBox()->item(i).Text;
        return texts;
    }
    // The users' list also holds the Super user, after the test's own capitals.
    QStringList expected(QStringList texts) const
    {
        // The users table always holds Super. std::sort compares QStrings by UTF-16 code unit, so
        // capitals come before lower case: {"C-third", "A-first", "B-second"} becomes A-first,
        // B-second, C-third, Super, and {"abe", "Mo"} becomes Mo, Super, abe.
        if (name == "user")
            texts << "Super";
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    // Counts the whole table, so for users the Super row is included.
    qint64 rows() { return count(f, "select count(*) from " + kind.table); }
    qint64 rowsNamed(const QString &text)
    {
        return count(
            f, QStringLiteral("select count(*) from %1 where %2 = :1").arg(kind.table, kind.text),
            {text});
    }
    // State of the screen's data source: Browse, Edit, Insert or Inactive in these tests.
    TData::State state() const { return fm->GetDataSource()->State(); }
    // The record behind the fields; tests write it directly to bypass an edit's limits and read
    // RecordKind, the word the stale-row messages use for the record.
    TData *data() const { return fm->DmReference()->Object().Data(); }

    QString name;
    const Kind &kind;
    DmFixture f;
    ScriptedSeam seam;
    // Stays null until open() and is null again after close().
    TFmRefBase *fm = nullptr;
};

FormatLocale english()
{
    // Decimal point '.', thousands separator ',', pound sign and two decimals, independent of the
    // machine's locale, so 1500 always reads "£1,500.00".
    return FormatLocale{u'.', u',', QStringLiteral("£"), 2};
}

bool toolbarShown(QToolButton *button)
{
    // A button carries its toolbar action in the "toolbarAction" property, and that action's
    // visibility decides whether it is offered; a button without the property, or holding
    // something that is not a QAction, counts as not shown.
    auto *action = qobject_cast<QAction *>(button->property("toolbarAction").value<QObject *>());
    return action && action->isVisible();
}

} // namespace

class TestRefScreens : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function, whichever way it ended.
    void cleanup();

    // Each *_data slot fills the rows that QTest runs its test function once for.
    void screenFrame_data() { addKinds(true); }
    void screenFrame();
    void openingListsAndLoadsTheFirstEntry_data() { addKinds(true); }
    void openingListsAndLoadsTheFirstEntry();
    void addSaveCommitsAndLoadsTheFirstEntry_data() { addKinds(true); }
    void addSaveCommitsAndLoadsTheFirstEntry();
    void cancelLeavesTheFieldsEmpty_data();
    void cancelLeavesTheFieldsEmpty();
    void removeIsUndoneByCancelAndKeptBySave_data();
    void removeIsUndoneByCancelAndKeptBySave();
    void refusedDeleteShowsTheIntegrityMessage_data() { addKinds(true); }
    void refusedDeleteShowsTheIntegrityMessage();
    void oversizeTextIsRefusedAndTheRowStaysEditable_data() { addKinds(true); }
    void oversizeTextIsRefusedAndTheRowStaysEditable();
    void clickedEntryIsShown_data() { addKinds(true); }
    void clickedEntryIsShown();
    void clickingTheSelectedEntryLoadsItAgain_data() { addKinds(false); }
    void clickingTheSelectedEntryLoadsItAgain();
    void fieldsFollowTheModifyAndAddRights_data();
    void fieldsFollowTheModifyAndAddRights();
    void repeatedCodeIsRefusedNamingIt_data();
    void repeatedCodeIsRefusedNamingIt();
    void leavingAnUnsavedRowAsksFirst_data();
    void leavingAnUnsavedRowAsksFirst();
    void saveOfARowChangedElsewhere_data();
    void saveOfARowChangedElsewhere();
    void rowDeletedOnAnotherWorkstation_data();
    void rowDeletedOnAnotherWorkstation();

    void codesSwitchedOnAndOff_data();
    void codesSwitchedOnAndOff();
    void everySaveFillsTheCodeList_data();
    void everySaveFillsTheCodeList();
    void vendorListIsSortedByName();
    void vendorNearDuplicateAsksBeforeSaving_data();
    void vendorNearDuplicateAsksBeforeSaving();
    void vatRateIsANumber();
    void vatRateTyping_data();
    void vatRateTyping();
    void sitesAddressScrolls();

    void userPasswordHashIsNeverShown();
    void typedPasswordIsStoredAsAHashThatVerifies();
    void roleLookupWritesTheRoleId();
    void authorisationLevelShownAsCurrency();
    void negativeAuthorisationLevelIsRefused_data();
    void negativeAuthorisationLevelIsRefused();
    void usersListedByNameWithTheFirstLoadedAfterSave();
    void userCancelShowsTheStoredUserAgain();
    void siteOfAUserIsKeptHidden();

    void mainWindowOpensEachScreen_data();
    void mainWindowOpensEachScreen();
    void sitesEntryOpensTheSitesScreen_data();
    void sitesEntryOpensTheSitesScreen();
};

void TestRefScreens::cleanup()
{
    // Help windows and the help folder are application-wide; screenFrame points the folder at a
    // temporary directory that is removed when the test ends, so both are reset here for the next
    // test.
    Help::closeAll();
    Help::setFolder(QString());
}

// Checks the fixed makeup of each screen as it opens: titles, list, labels, the codes' switch,
// idle buttons and its help topic.
void TestRefScreens::screenFrame()
{
    QFETCH(QString, kind);
    Harness h(kind);
    h.open();
    TFmRefBase *fm = h.fm;
    QCOMPARE(fm->Label1->text(), h.kind.title);
    QCOMPARE(fm->MainMenu1->title(), h.kind.menu);
    QCOMPARE(fm->HelpContext(), h.kind.help);
    QCOMPARE(fm->ListBox()->objectName(), h.kind.listBox);
    QCOMPARE(fm->ListBox()->listModel()->headerData(0, Qt::Horizontal).toString(), h.kind.header);
    // The first field must sit inside GroupBox1, not just somewhere on the screen.
    QVERIFY(fm->GroupBox1->findChild<QLineEdit *>(h.kind.firstField));
    QStringList labels;
    for (QLabel *label : fm->GroupBox1->findChildren<QLabel *>())
        labels << label->text();
    QCOMPARE(labels, h.kind.labels);
    // Only the two code screens have a switch to check.
    if (!h.kind.switchName.isEmpty()) {
        auto *box = fm->findChild<QCheckBox *>(h.kind.switchName);
        QVERIFY(box);
        QCOMPARE(box->text(), h.kind.switchText);
    }
    // A screen that has just opened has nothing pending, so Save and Cancel start disabled.
    QVERIFY(!fm->FModified);
    QVERIFY(!fm->bSave->isEnabled());
    QVERIFY(!fm->bCancel->isEnabled());

    // Help opens the screen's topic; the sites screen has none and offers no button.
    QTemporaryDir helpDir;
    // Writes index.html and the screen's topic page; for the sites screen that page is "0.html",
    // which nothing is expected to open.
    for (const QString &topic :
         {QStringLiteral("index.html"), QStringLiteral("%1.html").arg(h.kind.help)}) {
        QFile file(helpDir.filePath(topic));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(("<html><body>" + topic + "</body></html>").toUtf8());
    }
    Help::setFolder(helpDir.path());
    // The help action is shown exactly when the screen has a help topic.
    QCOMPARE(toolbarShown(fm->bHelp), h.kind.help != 0);
    fm->bHelpClick();
    // With no topic, clicking help opens no window; otherwise the window shows the page named
    // after the context number.
    if (h.kind.help == 0) {
        QVERIFY(!helpWindow());
    } else {
        QVERIFY(helpWindow());
        QCOMPARE(helpWindow()->source().fileName(), QStringLiteral("%1.html").arg(h.kind.help));
    }
}

// Rows are inserted out of name order so the test shows the list is sorted, and that its first
// entry is loaded and selected.
void TestRefScreens::openingListsAndLoadsTheFirstEntry()
{
    QFETCH(QString, kind);
    Harness h(kind);
    // Must come before open(): the code screens list nothing unless the setting is on when they
    // open.
    h.switchCodesOn();
    for (const char *text : {"C-third", "A-first", "B-second"})
        h.addRow(text);
    h.open();
    QCOMPARE(h.listed(), h.expected({"A-first", "B-second", "C-third"}));
    QCOMPARE(h.fm->ListBox()->itemIndex(), 0);
    QCOMPARE(h.first()->text(), QStringLiteral("A-first"));
    QCOMPARE(h.state(), TData::State::Browse);
    // The key of the record shown is the key of the selected list entry.
    QCOMPARE(h.fm->ShownKey(), h.fm->ListBox()->selectedKey());
    QVERIFY(!h.fm->FModified);
    QVERIFY(!h.fm->bSave->isEnabled());
    // Nothing was touched: closing asks nothing.
    QVERIFY(h.fm->FormCloseQuery());
    QVERIFY(h.seam.shown().empty());
}

// Add empties the fields and puts focus on the first one; typing writes nothing until Save, which
// commits the row with its audit columns filled and then reloads the list and its first entry.
void TestRefScreens::addSaveCommitsAndLoadsTheFirstEntry()
{
    QFETCH(QString, kind);
    Harness h(kind);
    h.switchCodesOn();
    h.addRow("B-first");
    h.addRow("C-second");
    h.open();
    const qint64 before = h.rows();
    // The window has to be shown and active, or QApplication::focusWidget() stays null and the
    // focus check after Add cannot pass.
    h.fm->show();
    QApplication::setActiveWindow(h.fm);
    QVERIFY(QTest::qWaitForWindowActive(h.fm));

    h.fm->bAddClick();
    QVERIFY(h.fm->FModified);
    QVERIFY(h.fm->bSave->isEnabled());
    QCOMPARE(h.state(), TData::State::Insert);
    QCOMPARE(h.first()->text(), QString());
    QCOMPARE(QApplication::focusWidget(), h.first());
    QTest::keyClicks(h.first(), "Z-new");
    // Typing into the new row alone stores nothing.
    QCOMPARE(h.rows(), before);

    h.fm->bSaveClick();
    QVERIFY(!h.fm->FModified);
    QVERIFY(!h.fm->bSave->isEnabled());
    QCOMPARE(h.rows(), before + 1);
    // For "v_id" the prefix is "v", so the query checks v_user_id = 1 and a non-null v_date on the
    // saved row; for "jc_id" it checks jc_user_id and jc_date.
    const QString prefix = h.kind.key.section('_', 0, 0);
    QCOMPARE(count(h.f,
                   QStringLiteral("select count(*) from %1 where %2 = :1 and %3_user_id = 1 and "
                                  "%3_date is not null")
                       .arg(h.kind.table, h.kind.text, prefix),
                   {"Z-new"}),
             1);
    QCOMPARE(h.listed(), h.expected({"B-first", "C-second", "Z-new"}));
    // The first entry is loaded, not the row just saved.
    QCOMPARE(h.fm->ListBox()->itemIndex(), 0);
    QCOMPARE(h.first()->text(), h.listed().first());
    QCOMPARE(h.state(), TData::State::Browse);
    // After Save the screen's main transaction is still active, ready for the next change.
    QVERIFY(h.fm->DmReference()->TMain.active());
}

// Users are left out; userCancelShowsTheStoredUserAgain covers Cancel on that screen.
void TestRefScreens::cancelLeavesTheFieldsEmpty_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("add"); // Add first, otherwise an edit of the loaded row
    for (const char *k : {"vendor", "job", "account", "vat", "site"}) {
        QTest::addRow("%s, edit", k) << QString(k) << false;
        QTest::addRow("%s, add", k) << QString(k) << true;
    }
}

// Cancel drops the pending add or edit and empties the fields, with the data source Inactive
// instead of reloading a row; nothing is written.
void TestRefScreens::cancelLeavesTheFieldsEmpty()
{
    QFETCH(QString, kind);
    QFETCH(bool, add);
    Harness h(kind);
    h.switchCodesOn();
    h.addRow("B-first");
    h.addRow("C-second");
    h.open();
    if (add)
        h.fm->bAddClick();
    // A single key press is enough to mark the screen modified.
    QTest::keyClicks(h.first(), "x");
    QVERIFY(h.fm->FModified);

    h.fm->bCancelClick();
    QVERIFY(!h.fm->FModified);
    QVERIFY(!h.fm->bSave->isEnabled());
    QVERIFY(!h.fm->bCancel->isEnabled());
    QCOMPARE(h.first()->text(), QString());
    QCOMPARE(h.state(), TData::State::Inactive);
    // Still two rows and B-first unchanged, so neither the new row nor the edit reached the
    // database.
    QCOMPARE(h.rows(), 2);
    QCOMPARE(h.rowsNamed("B-first"), 1);
    // The list still offers every row, none chosen; choosing one loads it.
    QCOMPARE(h.listed(), h.expected({"B-first", "C-second"}));
    // -1 means no entry is selected; selecting index 1 loads C-second and marks nothing modified.
    QCOMPARE(h.fm->ListBox()->itemIndex(), -1);
    h.fm->ListBox()->setItemIndex(1);
    QCOMPARE(h.first()->text(), QStringLiteral("C-second"));
    QVERIFY(!h.fm->FModified);
    // Typing into the empty fields changes nothing either.
    h.fm->bCancelClick();
    QTest::keyClicks(h.first(), "y");
    QCOMPARE(h.first()->text(), QString());
    QCOMPARE(h.state(), TData::State::Inactive);
}

void TestRefScreens::removeIsUndoneByCancelAndKeptBySave_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("save");
    // Each screen twice: the removal cancelled, or the removal saved.
    for (const char *k : {"vendor", "job", "account", "vat", "site", "user"}) {
        QTest::addRow("%s, cancel", k) << QString(k) << false;
        QTest::addRow("%s, save", k) << QString(k) << true;
    }
}

// Remove asks nothing and takes the row off the list at once, loading the next first entry; the
// delete is only committed by Save, and Cancel brings the row back.
void TestRefScreens::removeIsUndoneByCancelAndKeptBySave()
{
    QFETCH(QString, kind);
    QFETCH(bool, save);
    Harness h(kind);
    h.switchCodesOn();
    h.addRow("B-first");
    h.addRow("C-second");
    h.open();
    const qint64 before = h.rows();
    // addRow inserted B-first first, and it is also first in name order, so it is the row loaded
    // and then removed.
    QCOMPARE(h.first()->text(), QStringLiteral("B-first"));

    h.fm->bRemoveClick();
    QVERIFY(h.seam.shown().empty()); // no question asked
    QVERIFY(h.fm->FModified);
    QVERIFY(h.fm->bSave->isEnabled());
    QVERIFY(h.fm->bCancel->isEnabled());
    QCOMPARE(h.listed(), h.expected({"C-second"}));
    QCOMPARE(h.first()->text(), h.listed().first());
    // The delete is pending in the screen's transaction; another connection still counts the row.
    QCOMPARE(h.rows(), before); // nothing committed yet

    if (save) {
        h.fm->bSaveClick();
        QCOMPARE(h.rows(), before - 1);
        QCOMPARE(h.rowsNamed("B-first"), 0);
        QCOMPARE(h.listed(), h.expected({"C-second"}));
    } else {
        h.fm->bCancelClick();
        QCOMPARE(h.rows(), before);
        QCOMPARE(h.listed(), h.expected({"B-first", "C-second"}));
        // A Save after the Cancel has nothing pending, and B-first is still stored afterwards.
        h.fm->bSaveClick();
        QCOMPARE(h.rowsNamed("B-first"), 1);
    }
    QVERIFY(!h.fm->FModified);
}

// A row that another table refers to cannot be deleted: Remove shows the integrity error with the
// referring table named, and the screen stays as it was.
void TestRefScreens::refusedDeleteShowsTheIntegrityMessage()
{
    QFETCH(QString, kind);
    Harness h(kind);
    h.switchCodesOn();
    const qlonglong id = h.addRow("B-first");
    h.addRow("C-second");
    // The referring row is written through the fixture before the screen opens, so the screen sees
    // the constraint from the start.
    exec(h.f, h.kind.inUseSql, {id});
    h.open();
    const qint64 before = h.rows();

    // The table that still refers to the row follows the message's own words.
    static const std::map<QString, QString> referrers = {
        {"vendor", "Orders still refer to this vendor."},
        {"job", "Order lines still refer to this job code."},
        {"account", "Order lines still refer to this account code."},
        {"vat", "Invoice lines still refer to this VAT code."},
        {"site", "Users still refer to this site."},
        {"user", "Orders still refer to this user."},
    };
    h.seam.expect(MsgType::Error, kIntegrity + "\n" + referrers.at(kind));
    h.fm->bRemoveClick();
    QVERIFY(h.seam.allExpectedShown());
    // Exactly one message, the error; no confirmation comes before it.
    QCOMPARE(h.seam.shown().size(), size_t(1));
    // Left pending, nothing deleted, the list as it was with its first entry loaded.
    QVERIFY(h.fm->FModified);
    QVERIFY(h.fm->bSave->isEnabled());
    QCOMPARE(h.listed(), h.expected({"B-first", "C-second"}));
    QCOMPARE(h.first()->text(), QStringLiteral("B-first"));
    // Saving afterwards deletes nothing and shows no second message.
    h.fm->bSaveClick();
    QCOMPARE(h.rows(), before);
    QCOMPARE(h.rowsNamed("B-first"), 1);
    QCOMPARE(h.seam.shown().size(), size_t(1));
}

// A text longer than its column is refused by the database when Save runs; the new row stays in
// Insert with its buttons enabled, so it can be corrected and saved.
void TestRefScreens::oversizeTextIsRefusedAndTheRowStaysEditable()
{
    QFETCH(QString, kind);
    Harness h(kind);
    h.switchCodesOn();
    h.addRow("B-first");
    h.open();
    const qint64 before = h.rows();
    h.fm->bAddClick();
    // As an import or a paste past the edit would bring it: the column decides.
    h.data()->FieldByName(h.kind.text).SetAsString(QString(h.kind.textSize + 1, u'x'));
    // The database error reaches the caller as fb::FbError, and nothing is written.
    QVERIFY_THROWS_EXCEPTION(fb::FbError, h.fm->bSaveClick());
    QCOMPARE(h.state(), TData::State::Insert);
    QVERIFY(h.fm->FModified);
    QVERIFY(h.fm->bSave->isEnabled());
    QVERIFY(h.fm->bCancel->isEnabled());
    QCOMPARE(h.rows(), before);

    // The row is corrected where it is and saved.
    h.first()->selectAll();
    QTest::keyClicks(h.first(), "Fixed");
    h.fm->bSaveClick();
    QCOMPARE(h.rows(), before + 1);
    QCOMPARE(h.rowsNamed("Fixed"), 1);
    QVERIFY(!h.fm->FModified);
}

// The entry clicked in the list is the one shown, on every list-and-detail screen;
// the keys go on from it.
void TestRefScreens::clickedEntryIsShown()
{
    QFETCH(QString, kind);
    Harness h(kind);
    h.switchCodesOn();
    h.addRow("B-first");
    h.addRow("C-second");
    h.addRow("D-third");
    h.open();
    // The window has to be shown at a known size so the rows have visible rectangles to click.
    h.fm->resize(800, 500);
    h.fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.fm));
    kit::TColumnListBox *list = h.fm->ListBox();
    QCOMPARE(h.first()->text(), QStringLiteral("B-first"));
    // clickRow clicks the row at that index in the list; row 2 is D-third.
    clickRow(list, 2);
    QCOMPARE(h.first()->text(), QStringLiteral("D-third"));
    // Key Up moves from D-third to C-second, and the fields follow the keyboard as they do the
    // mouse.
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(h.first()->text(), QStringLiteral("C-second"));
    clickRow(list, 0);
    QCOMPARE(h.first()->text(), QStringLiteral("B-first"));
    QCOMPARE(list->itemIndex(), 0);
}

// A click on the entry already selected reloads it only when the pending row is a new one; an edit
// of that same entry survives the click, while clicking another entry first asks whether to drop
// the edit.
void TestRefScreens::clickingTheSelectedEntryLoadsItAgain()
{
    QFETCH(QString, kind);
    Harness h(kind);
    h.switchCodesOn();
    h.addRow("B-first");
    h.addRow("C-second");
    h.open();
    h.fm->resize(800, 500);
    h.fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.fm));
    // Add leaves the list pointing at no entry, so clicking row 0 asks before dropping the empty
    // new row.
    h.fm->bAddClick();
    QCOMPARE(h.first()->text(), QString());
    kit::TColumnListBox *list = h.fm->ListBox();
    const QPoint at = list->visualRect(list->listModel()->index(0, 0)).center();
    // Answered Ok, so the new row is dropped and B-first loads in Browse.
    h.seam.expect(MsgType::Confirmation, kCloseQuestion, kit::MsgButton::Ok);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(h.state(), TData::State::Browse);
    QCOMPARE(h.first()->text(), QStringLiteral("B-first"));
    // An edit of the entry shown is not thrown away by clicking that entry.
    QTest::keyClicks(h.first(), "+");
    // No question is expected for this click; the edit stays on screen and the state stays Edit.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(h.first()->text(), QStringLiteral("B-first+"));
    QCOMPARE(h.state(), TData::State::Edit);
    // Clicking another entry loads that one, once the edit may go.
    const QPoint second = list->visualRect(list->listModel()->index(1, 0)).center();
    h.seam.expect(MsgType::Confirmation, kCloseQuestion, kit::MsgButton::Ok);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(h.first()->text(), QStringLiteral("C-second"));
    QVERIFY(h.seam.allExpectedShown());
}

// Only vendors and sites are used here; each is tried with a new row and with an edit, answering
// Cancel and Ok.
void TestRefScreens::leavingAnUnsavedRowAsksFirst_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("add"); // a new row, otherwise an edit of the loaded one
    QTest::addColumn<kit::MsgButton>("answer");
    for (const char *k : {"vendor", "site"}) {
        QTest::addRow("%s, new row, Cancel keeps it", k)
            << QString(k) << true << kit::MsgButton::Cancel;
        QTest::addRow("%s, new row, OK drops it", k) << QString(k) << true << kit::MsgButton::Ok;
        QTest::addRow("%s, edit, Cancel keeps it", k)
            << QString(k) << false << kit::MsgButton::Cancel;
        QTest::addRow("%s, edit, OK drops it", k) << QString(k) << false << kit::MsgButton::Ok;
    }
}

// Clicking another entry while a row is unsaved asks first: Ok loads the clicked entry, and Cancel
// keeps the row as typed so that Save can still store it.
void TestRefScreens::leavingAnUnsavedRowAsksFirst()
{
    QFETCH(QString, kind);
    QFETCH(bool, add);
    QFETCH(kit::MsgButton, answer);
    Harness h(kind);
    h.addRow("B-first");
    h.addRow("C-second");
    h.open();
    h.fm->resize(800, 500);
    h.fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.fm));
    if (add)
        h.fm->bAddClick();
    QTest::keyClicks(h.first(), "Z");
    // An edit adds the "Z" after the loaded name "B-first"; a new row holds only "Z".
    const QString typed = add ? QStringLiteral("Z") : QStringLiteral("B-firstZ");
    // Taken before the click so the Cancel case can show the state did not change.
    const TData::State state = h.state();

    kit::TColumnListBox *list = h.fm->ListBox();
    h.seam.expect(MsgType::Confirmation, kCloseQuestion, answer);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->listModel()->index(1, 0)).center());
    QVERIFY(h.seam.allExpectedShown());
    if (answer == kit::MsgButton::Ok) {
        QCOMPARE(h.first()->text(), QStringLiteral("C-second"));
        QCOMPARE(h.state(), TData::State::Browse);
        return;
    }
    // Kept as typed, the list not showing another entry as chosen; Save stores it.
    QCOMPARE(h.state(), state);
    QCOMPARE(h.first()->text(), typed);
    // After Cancel the list goes back to no selection for a new row, or to the edited row at index
    // 0. QTRY_COMPARE keeps processing events until the index matches or the time runs out.
    QTRY_COMPARE(list->itemIndex(), add ? -1 : 0);
    // Saved through the save action as a user would; a new row makes three rows, an edit still
    // two.
    h.fm->baSave->trigger();
    QCOMPARE(h.rowsNamed(typed), 1);
    QCOMPARE(h.rows(), add ? 3 : 2);
}

// One vendor, changed or deleted by a separate statement while this screen has it loaded; each
// case is answered No (keep the edits) or Yes (reload).
void TestRefScreens::saveOfARowChangedElsewhere_data()
{
    QTest::addColumn<QString>("otherSql"); // what another workstation commits meanwhile
    QTest::addColumn<QString>("what");
    QTest::addColumn<kit::MsgButton>("answer");
    const QString change = "update vendors set v_phone1 = '999' where v_id = :1";
    const QString removal = "delete from vendors where v_id = :1";
    QTest::newRow("changed, keep the edits") << change << "changed" << kit::MsgButton::No;
    QTest::newRow("changed, reload") << change << "changed" << kit::MsgButton::Yes;
    QTest::newRow("deleted, keep the edits") << removal << "deleted" << kit::MsgButton::No;
    QTest::newRow("deleted, reload") << removal << "deleted" << kit::MsgButton::Yes;
}

// Two workstations on one vendor: this one's Save finds the other's change and says
// so instead of writing over it or reporting a save that did nothing.
void TestRefScreens::saveOfARowChangedElsewhere()
{
    // otherSql runs through the fixture with the loaded vendor's key as :1, while the screen
    // already has the row shown.
    QFETCH(QString, otherSql);
    QFETCH(QString, what);
    QFETCH(kit::MsgButton, answer);
    Harness h("vendor");
    const qlonglong id = h.addRow("B-first");
    h.open();
    QCOMPARE(h.first()->text(), QStringLiteral("B-first"));
    exec(h.f, otherSql, {id});
    QTest::keyClicks(h.first(), "+");
    h.seam.expect(MsgType::Confirmation,
                  QStringLiteral("The vendor \"B-first\" was %1 on another workstation after it "
                                 "was shown here, so your changes were not saved.\n\nReload it "
                                 "from the database? Your changes will be lost. Choose No to keep "
                                 "them on screen.")
                      .arg(what),
                  answer);
    // Save finds the row changed or gone, shows the message and writes nothing.
    h.fm->baSave->trigger();
    QVERIFY(h.seam.allExpectedShown());
    // The other workstation's work stands.
    QCOMPARE(h.rowsNamed("B-first+"), 0);
    QCOMPARE(h.rows(), what == "deleted" ? 0 : 1);
    // No keeps the edit on screen, still modified and in Edit, for another Save or Cancel.
    if (answer == kit::MsgButton::No) {
        QVERIFY(h.fm->FModified);
        QVERIFY(h.fm->bSave->isEnabled() && h.fm->bCancel->isEnabled());
        QCOMPARE(h.state(), TData::State::Edit);
        QCOMPARE(h.first()->text(), QStringLiteral("B-first+"));
        return;
    }
    QVERIFY(!h.fm->FModified);
    // Yes reloads: a changed row comes back with the other workstation's phone of 999; a deleted
    // one leaves no rows, so the list is empty and the fields Inactive.
    if (what == "changed") {
        QCOMPARE(h.first()->text(), QStringLiteral("B-first"));
        QCOMPARE(h.data()->FieldByName("v_phone1").AsString(), QStringLiteral("999"));
    } else {
        QCOMPARE(h.state(), TData::State::Inactive);
        QVERIFY(h.listed().isEmpty());
    }
}

// Every screen, on the embedded and the server database, in three cases: a deleted entry picked
// and answered Yes or No, and an edit of the deleted row saved and answered No.
void TestRefScreens::rowDeletedOnAnotherWorkstation_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<DatabasePlace>("place");
    QTest::addColumn<bool>("saving"); // an edit of the shown row saved, or a stale entry picked
    QTest::addColumn<kit::MsgButton>("answer");
    for (const char *k : {"vendor", "job", "account", "vat", "site", "user"})
        for (const auto &[place, where] : {std::pair{DatabasePlace::Embedded, "embedded"},
                                           std::pair{DatabasePlace::Server, "server"}}) {
            QTest::addRow("%s, %s, picked, reload", k, where)
                << QString(k) << place << false << kit::MsgButton::Yes;
            QTest::addRow("%s, %s, picked, keep the list", k, where)
                << QString(k) << place << false << kit::MsgButton::No;
            QTest::addRow("%s, %s, saved, keep the edits", k, where)
                << QString(k) << place << true << kit::MsgButton::No;
        }
}

// Another workstation deletes a row this screen lists: picking its entry, or saving an
// edit of it, says so and offers to reload; nothing typed afterwards makes a new row.
void TestRefScreens::rowDeletedOnAnotherWorkstation()
{
    QFETCH(QString, kind);
    QFETCH(DatabasePlace, place);
    QFETCH(bool, saving);
    QFETCH(kit::MsgButton, answer);
    Harness h(kind, place);
    h.switchCodesOn();
    const qlonglong first = h.addRow("B-first");
    const qlonglong second = h.addRow("C-second");
    h.open();
    h.fm->resize(800, 500);
    h.fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.fm));
    const qint64 before = h.rows();
    kit::TColumnListBox *list = h.fm->ListBox();
    // Deletes one row of the screen's table by key, standing for the other workstation.
    const QString deleteRow =
        QStringLiteral("delete from %1 where %2 = :1").arg(h.kind.table, h.kind.key);

    // Save path: B-first is loaded, deleted elsewhere, then edited, and Save is answered No.
    if (saving) {
        QCOMPARE(h.first()->text(), QStringLiteral("B-first"));
        exec(h.f, deleteRow, {first});
        QTest::keyClicks(h.first(), "+");
        h.seam.expect(MsgType::Confirmation,
                      QStringLiteral("The %1 \"B-first\" was deleted on another workstation "
                                     "after it was shown here, so your changes were not saved."
                                     "\n\nReload it from the database? Your changes will be "
                                     "lost. Choose No to keep them on screen.")
                          .arg(h.data()->RecordKind),
                      answer);
        h.fm->baSave->trigger();
        QVERIFY(h.seam.allExpectedShown());
        // No keeps "B-first+" on screen in Edit instead of turning it into a new row.
        QCOMPARE(h.state(), TData::State::Edit);
        QCOMPARE(h.first()->text(), QStringLiteral("B-first+"));
        h.seam.expectPrefix(
            MsgType::Confirmation,
            QStringLiteral("The %1 \"B-first\" was deleted").arg(h.data()->RecordKind),
            kit::MsgButton::No);
        // A second Save asks again and again writes nothing: one row fewer than before, and no
        // "B-first+".
        h.fm->baSave->trigger(); // asked again, and again nothing is written
        QVERIFY(h.seam.allExpectedShown());
        QCOMPARE(h.rows(), before - 1);
        QCOMPARE(h.rowsNamed("B-first+"), 0);
        return;
    }

    // Picking path: C-second, the second entry, is deleted, then its entry is clicked.
    exec(h.f, deleteRow, {second});
    h.seam.expect(MsgType::Confirmation,
                  QStringLiteral("The %1 \"C-second\" was deleted on another workstation.\n\n"
                                 "Reload the list from the database?")
                      .arg(h.data()->RecordKind),
                  answer);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->listModel()->index(1, 0)).center());
    // QTRY_VERIFY keeps processing events until the question has been shown.
    QTRY_VERIFY(h.seam.allExpectedShown());
    // Yes reloads the list without the deleted row and loads B-first in Browse, with nothing
    // pending.
    if (answer == kit::MsgButton::Yes) {
        QCOMPARE(h.listed(), h.expected({"B-first"}));
        QCOMPARE(h.first()->text(), QStringLiteral("B-first"));
        QCOMPARE(h.state(), TData::State::Browse);
        QVERIFY(!h.fm->FModified);
        return;
    }
    // The list as it was; no fields to type into, and nothing becomes a new row.
    QCOMPARE(h.listed(), h.expected({"B-first", "C-second"}));
    QCOMPARE(list->itemIndex(), -1);
    QCOMPARE(h.first()->text(), QString());
    QVERIFY(h.first()->isReadOnly());
    QTest::keyClicks(h.first(), "Typed");
    QCOMPARE(h.first()->text(), QString());
    QVERIFY(h.state() != TData::State::Insert);
    QVERIFY(!h.fm->FModified);
    QVERIFY(!h.fm->bSave->isEnabled());
    QCOMPARE(h.rows(), before - 1);
    // No row with an empty listed column exists, so nothing typed became a half-filled new row.
    QCOMPARE(count(h.f, QStringLiteral("select count(*) from %1 where %2 is null")
                            .arg(h.kind.table, h.kind.text)),
             0);
    // Picked again, it is said again; another entry loads as usual.
    h.seam.expectPrefix(MsgType::Confirmation,
                        QStringLiteral("The %1 \"C-second\" was deleted").arg(h.data()->RecordKind),
                        kit::MsgButton::No);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->listModel()->index(1, 0)).center());
    QTRY_VERIFY(h.seam.allExpectedShown());
    // Clicking B-first then loads it normally, and its fields are writable again.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->listModel()->index(0, 0)).center());
    QCOMPARE(h.first()->text(), QStringLiteral("B-first"));
    QVERIFY(!h.first()->isReadOnly());
}

// "view only" grants insert but not update, and "modify" grants update but not insert, so the
// fields' writability follows the update right alone.
void TestRefScreens::fieldsFollowTheModifyAndAddRights_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("update");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<bool>("writable");
    for (const char *k : {"vendor", "job", "account", "vat", "site", "user"}) {
        QTest::addRow("%s, view only", k) << QString(k) << "F"
                                          << "T" << false;
        QTest::addRow("%s, modify", k) << QString(k) << "T"
                                       << "F" << true;
    }
}

void TestRefScreens::fieldsFollowTheModifyAndAddRights()
{
    QFETCH(QString, kind);
    QFETCH(QString, update);
    QFETCH(QString, insert);
    QFETCH(bool, writable);
    // Each screen's permission name; the sites screen is governed by the setup command's rights.
    const std::map<QString, QString> command{{"vendor", "obVendors"},       {"job", "obJobCodes"},
                                             {"account", "obAccountCodes"}, {"vat", "obVatRate"},
                                             {"site", "obSetup"},           {"user", "obUsers"}};
    Harness h(kind);
    // The rights are written before the screen opens, and ApplyPermissions reads them for the
    // named command.
    exec(h.f, "update permissions set p_can_update = :1, p_can_insert = :2 where p_name = :3",
         {update, insert, command.at(kind)});
    h.switchCodesOn();
    h.addRow("Stored");
    h.open();
    h.fm->ApplyPermissions(command.at(kind));
    QCOMPARE(h.first()->text(), QStringLiteral("Stored"));
    QCOMPARE(h.first()->isReadOnly(), !writable);
    // With no update right the key is ignored, the text stays "Stored" and nothing is marked
    // modified.
    QTest::keyClicks(h.first(), "X");
    QCOMPARE(h.first()->text(), writable ? QStringLiteral("StoredX") : QStringLiteral("Stored"));
    QCOMPARE(h.fm->FModified, writable);
    // On the users screen LMDDBEdit3, the password edit, follows the same right.
    if (kind == "user")
        QCOMPARE(h.fm->findChild<QLineEdit *>("LMDDBEdit3")->isReadOnly(), !writable);
    // The codes' switch is a setting of the organisation: it needs the modify right.
    if (!h.kind.switchName.isEmpty())
        QCOMPARE(h.fm->findChild<QCheckBox *>(h.kind.switchName)->isEnabled(), writable);
}

// Vendors and sites are not listed; a vendor that resembles another is covered by
// vendorNearDuplicateAsksBeforeSaving.
void TestRefScreens::repeatedCodeIsRefusedNamingIt_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("vat") << "vat"
                         << "Vat Code SR already exists.";
    QTest::newRow("job") << "job"
                         << "Job Code SR already exists.";
    QTest::newRow("account") << "account"
                             << "Account Code SR already exists.";
    QTest::newRow("user") << "user"
                          << "User Name SR is already taken. Please choose another.";
}

// A code that repeats a stored one is refused at Save with an error naming it, whether it belongs
// to a new row or to a stored row being renamed; the row stays editable and is saved once
// corrected.
void TestRefScreens::repeatedCodeIsRefusedNamingIt()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    Harness h(kind);
    h.switchCodesOn();
    h.addRow("SR");
    const qlonglong other = h.addRow("SX");
    h.open();
    // The expectations below are set on this local seam.
    ScriptedSeam seam;
    // A new row, and a stored one renamed: both would repeat the code.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 0)
            h.fm->bAddClick();
        else {
            h.fm->bCancelClick();
            // selectKey selects SX by its key, and ListClick loads it as a click in the list
            // would.
            h.fm->ListBox()->selectKey(int(other));
            h.fm->ListClick();
            QCOMPARE(h.first()->text(), QStringLiteral("SX"));
        }
        h.first()->selectAll();
        QTest::keyClicks(h.first(), "SR");
        seam.expect(MsgType::Error, message);
        h.fm->bSaveClick();
        QVERIFY(seam.allExpectedShown());
        // Still there to be corrected or cancelled, and nothing stored twice.
        QVERIFY(h.fm->FModified && h.fm->bSave->isEnabled());
        QCOMPARE(h.first()->text(), QStringLiteral("SR"));
        // SR is stored only once after each refused Save.
        QCOMPARE(h.rowsNamed("SR"), 1);
    }
    // Corrected, it saves.
    h.first()->selectAll();
    QTest::keyClicks(h.first(), "SY");
    h.fm->bSaveClick();
    QCOMPARE(h.rowsNamed("SY"), 1);
    QCOMPARE(h.rowsNamed("SX"), 0);
}

// The two screens that have a codes switch.
void TestRefScreens::codesSwitchedOnAndOff_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("job codes") << QStringLiteral("job");
    QTest::newRow("account codes") << QStringLiteral("account");
}

// Anything but exactly "True" leaves the codes off. Ticking the switch changes it only in the
// screen's transaction until Save stores "True"; Cancel undoes a change, and clearing and saving
// stores "False", with the list staying until the screen opens again.
void TestRefScreens::codesSwitchedOnAndOff()
{
    QFETCH(QString, kind);
    Harness h(kind);
    h.addRow("B-first");
    // Anything but exactly "True" leaves the codes off.
    exec(h.f, "insert into setup (s_name, s_param) values (:1, :2)", {h.kind.setupKey, "true"});
    h.open();
    auto *box = h.fm->findChild<QCheckBox *>(h.kind.switchName);
    QVERIFY(box);
    QVERIFY(!box->isChecked());
    QCOMPARE(h.fm->ListBox()->count(), 0);
    QCOMPARE(h.state(), TData::State::Inactive);
    QCOMPARE(h.first()->text(), QString());
    QVERIFY(!h.fm->FModified);
    // Codes off with nothing touched, so closing asks nothing.
    QVERIFY(h.fm->FormCloseQuery());

    // Ticking is a change of the screen, written at once in its transaction.
    box->click();
    QVERIFY(box->isChecked());
    QVERIFY(h.fm->FModified);
    QVERIFY(h.fm->bSave->isEnabled());
    QCOMPARE(h.fm->ListBox()->count(), 0);
    // Both code screens derive from TFmCodesBase, so its DmCodes() can be reached through the base
    // pointer.
    auto *codes = static_cast<TFmCodesBase *>(h.fm);
    QVERIFY(codes->DmCodes()->CodesEnabled());
    // CodesEnabled already reports the change, but another connection still reads the committed
    // "true", because the screen's transaction is not committed yet.
    QCOMPARE(stored(h.f, h.kind.setupKey), QStringLiteral("true"));

    // Save commits the value as "True" and fills the list with the existing code.
    h.fm->bSaveClick();
    QVERIFY(!h.fm->FModified);
    QCOMPARE(stored(h.f, h.kind.setupKey), QStringLiteral("True"));
    QCOMPARE(h.listed(), QStringList{"B-first"});
    QCOMPARE(h.first()->text(), QStringLiteral("B-first"));

    // Clearing it and cancelling keeps the codes on, and the box says so.
    box->click();
    QVERIFY(!box->isChecked());
    QVERIFY(h.fm->FModified);
    QVERIFY(!codes->DmCodes()->CodesEnabled());
    // Cancel rolls back the cleared switch: the box is ticked again, and the stored value stays
    // "True".
    h.fm->bCancelClick();
    QVERIFY(box->isChecked());
    QVERIFY(!h.fm->FModified);
    QCOMPARE(stored(h.f, h.kind.setupKey), QStringLiteral("True"));

    // Opened again: ticked, listed, and nothing pending.
    h.close();
    h.open();
    box = h.fm->findChild<QCheckBox *>(h.kind.switchName);
    QVERIFY(box->isChecked());
    QCOMPARE(h.listed(), QStringList{"B-first"});
    QCOMPARE(h.first()->text(), QStringLiteral("B-first"));
    QVERIFY(!h.fm->FModified);
    QVERIFY(h.fm->FormCloseQuery());

    // Cleared and saved: stored as "False"; the list stays until the next opening.
    box->click();
    h.fm->bSaveClick();
    QCOMPARE(stored(h.f, h.kind.setupKey), QStringLiteral("False"));
    QCOMPARE(h.listed(), QStringList{"B-first"});
    h.close();
    h.open();
    QCOMPARE(h.fm->ListBox()->count(), 0);
    QVERIFY(h.seam.shown().empty());
}

// Same two screens as codesSwitchedOnAndOff.
void TestRefScreens::everySaveFillsTheCodeList_data()
{
    codesSwitchedOnAndOff_data();
}

// With no setup row at all, the codes start off and unlisted; saving a new code still fills the
// list, without ticking the switch.
void TestRefScreens::everySaveFillsTheCodeList()
{
    QFETCH(QString, kind);
    Harness h(kind);
    h.addRow("B-first");
    h.open();
    auto *box = h.fm->findChild<QCheckBox *>(h.kind.switchName);
    QCOMPARE(h.fm->ListBox()->count(), 0);
    h.fm->bAddClick();
    QTest::keyClicks(h.first(), "A-new");
    h.fm->bSaveClick();
    QVERIFY(!box->isChecked());
    // A-new sorts before B-first and is the entry loaded after Save.
    QCOMPARE(h.listed(), (QStringList{"A-new", "B-first"}));
    QCOMPARE(h.first()->text(), QStringLiteral("A-new"));
    // Reading the setting at opening stored the key empty, which is not "True".
    QCOMPARE(stored(h.f, h.kind.setupKey), QString());
    // A Cancel now shows the table again, the codes being listed already.
    h.fm->bRemoveClick();
    h.fm->bCancelClick();
    QCOMPARE(h.listed(), (QStringList{"A-new", "B-first"}));
}

// The vendor list is in name order when the screen opens and again after a Save, which loads the
// first name.
void TestRefScreens::vendorListIsSortedByName()
{
    Harness h("vendor");
    for (const char *name : {"Delta Supplies", "Alpha Ltd", "Charlie & Co", "Bravo Traders"})
        h.addRow(name);
    h.open();
    QCOMPARE(h.listed(),
             (QStringList{"Alpha Ltd", "Bravo Traders", "Charlie & Co", "Delta Supplies"}));
    QCOMPARE(h.first()->text(), QStringLiteral("Alpha Ltd"));

    h.fm->bAddClick();
    QTest::keyClicks(h.first(), "Aardvark Tools");
    h.fm->bSaveClick();
    QCOMPARE(h.listed(), (QStringList{"Aardvark Tools", "Alpha Ltd", "Bravo Traders",
                                      "Charlie & Co", "Delta Supplies"}));
    QCOMPARE(h.first()->text(), QStringLiteral("Aardvark Tools"));
}

// Each row names the vendors already stored, the change made, the text typed, the vendor a warning
// names (empty when none is expected) and the answer given.
void TestRefScreens::vendorNearDuplicateAsksBeforeSaving_data()
{
    QTest::addColumn<QStringList>("existing"); // the first in name order is loaded
    QTest::addColumn<QString>("change");       // "add", "rename" or "phone"
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("like"); // the vendor the warning names; empty for none
    QTest::addColumn<MsgButton>("answer");

    // Each written-another-way row expects a warning about this vendor; the same text typed with
    // other casing, punctuation or ending.
    const QStringList brick{"Brick & Stone Limited"};
    QTest::newRow("new, written another way, saved") << brick << "add"
                                                     << "brick and stone ltd"
                                                     << "Brick & Stone Limited" << MsgButton::Yes;
    QTest::newRow("new, written another way, kept back")
        << brick << "add"
        << "BRICK-AND-STONE"
        << "Brick & Stone Limited" << MsgButton::No;
    QTest::newRow("new, accents") << QStringList{"Café Noir"} << "add"
                                  << "Cafe Noir Ltd"
                                  << "Café Noir" << MsgButton::Yes;
    QTest::newRow("new, the same name") << QStringList{"Acme Supplies"} << "add"
                                        << "Acme Supplies"
                                        << "Acme Supplies" << MsgButton::No;
    QTest::newRow("new, another name") << QStringList{"Acme Supplies"} << "add"
                                       << "Acme Supply"
                                       << "" << MsgButton::Yes;
    // Ordinary names that only look related, such as "Tes" next to "Tesco", or a bare "Ltd",
    // expect no warning.
    QTest::newRow("new, Co inside a word") << QStringList{"Tesco"} << "add"
                                           << "Tes"
                                           << "" << MsgButton::Yes;
    QTest::newRow("new, nothing but an ending") << QStringList{"Acme Ltd"} << "add"
                                                << "Ltd"
                                                << "" << MsgButton::Yes;
    // Rename rows change the loaded vendor, Acme Supplies, which comes first in name order.
    QTest::newRow("renamed like another, saved") << QStringList{"Acme Supplies", "Zeta"} << "rename"
                                                 << "ZETA LIMITED"
                                                 << "Zeta" << MsgButton::Yes;
    QTest::newRow("renamed like another, kept back")
        << QStringList{"Acme Supplies", "Zeta"} << "rename"
        << "Zeta & Co."
        << "Zeta" << MsgButton::No;
    QTest::newRow("renamed in capitals: itself, no other")
        << QStringList{"Acme Supplies", "Zeta"} << "rename"
        << "ACME SUPPLIES"
        << "" << MsgButton::Yes;
    // Two such vendors already: a change that leaves the name alone asks nothing.
    QTest::newRow("name kept") << QStringList{"ACME LIMITED", "Acme Ltd"} << "phone"
                               << "0123"
                               << "" << MsgButton::Yes;
}

// Saving with F9 after a change warns when the name resembles another stored vendor: Yes saves, No
// keeps the row unsaved with focus on the name. The test then answers Yes to save it.
void TestRefScreens::vendorNearDuplicateAsksBeforeSaving()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, change);
    QFETCH(QString, typed);
    QFETCH(QString, like);
    QFETCH(MsgButton, answer);

    Harness h("vendor");
    for (const QString &name : existing)
        h.addRow(name);
    h.open();
    h.fm->show();
    QApplication::setActiveWindow(h.fm);
    QVERIFY(QTest::qWaitForWindowActive(h.fm));
    const QString loaded = h.first()->text();
    QCOMPARE(loaded, existing.first());

    // The field typed into is the first field for add and rename, and the phone edit for a phone
    // change.
    QLineEdit *field = h.first();
    if (change == "add") {
        h.fm->bAddClick();
    } else {
        if (change == "phone")
            field = h.fm->findChild<QLineEdit *>("ePhone1");
        QVERIFY(field);
        // A click puts focus on the field, as Add does for the first field.
        QTest::mouseClick(field, Qt::LeftButton);
    }
    QCOMPARE(QApplication::focusWidget(), field);
    // Ctrl+A selects the field's text so the typed text replaces it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, typed);
    // The warning quotes the vendor's name: for a phone change that is the loaded name, otherwise
    // the text typed.
    const QString name = change == "phone" ? loaded : typed;
    if (!like.isEmpty())
        h.seam.expect(MsgType::Warning,
                      "Possible duplicate of " + like + ".\nSave \"" + name +
                          "\" as a vendor of its own?",
                      answer);
    // F9, the save command's key.
    QTest::keyClick(field, Qt::Key_F9);
    QVERIFY(h.seam.allExpectedShown());
    // One message when a warning is expected, none otherwise.
    QCOMPARE(int(h.seam.shown().size()), like.isEmpty() ? 0 : 1);

    const bool saved = answer == MsgButton::Yes;
    // Vendors already stored under exactly this name: 1 for "new, the same name", 0 for the
    // others.
    const qint64 before = existing.count(name);
    QCOMPARE(h.fm->FModified, !saved);
    // The name gains a row only when the save went ahead with a new name; a phone change leaves
    // the count as it was.
    QCOMPARE(h.rowsNamed(name), before + (saved && change != "phone" ? 1 : 0));
    // The table grows only by an accepted new vendor; a rename or a phone change updates a row.
    QCOMPARE(h.rows(), qint64(existing.size()) + (change == "add" && saved ? 1 : 0));
    if (!saved) {
        // Kept back: the name as typed, ready to be changed, the row still unsaved.
        QCOMPARE(h.first()->text(), typed);
        QCOMPARE(QApplication::focusWidget(), h.first());
        QVERIFY(h.state() == TData::State::Insert || h.state() == TData::State::Edit);
        // Saved once the user agrees.
        h.seam.expectPrefix(MsgType::Warning, "Possible duplicate of " + like, MsgButton::Yes);
        // Asked again on the second F9, answered Yes, the row is stored: "Acme Supplies" then
        // counts 2.
        QTest::keyClick(h.first(), Qt::Key_F9);
        QVERIFY(h.seam.allExpectedShown());
        QVERIFY(!h.fm->FModified);
        QCOMPARE(h.rowsNamed(typed), before + 1);
    }
}

// The rate edit takes only a number, so the stray "x" in "0.1x75" is dropped and 0.175 is stored;
// it is shown with the system decimal point and no currency symbol.
void TestRefScreens::vatRateIsANumber()
{
    Harness h("vat");
    h.open();
    // No VAT codes exist yet, so the list is empty and the fields are Inactive before Add.
    QCOMPARE(h.fm->ListBox()->count(), 0);
    QCOMPARE(h.state(), TData::State::Inactive);
    h.fm->bAddClick();
    QTest::keyClicks(h.first(), "SR");
    auto *rate = h.fm->findChild<kit::TDBCurrencyEdit *>("eRate");
    QVERIFY(rate);
    QTest::keyClicks(rate, "0.1x75");
    h.fm->bSaveClick();
    QCOMPARE(value(h.f, "select vr_rate from vat_rate where vr_code = :1", {"SR"}).toDouble(),
             0.175);
    // Shown as the multiplier it is, without a currency symbol.
    QCOMPARE(h.first()->text(), QStringLiteral("SR"));
    const FormatLocale locale = FormatLocale::system();
    QCOMPARE(rate->text(), QStringLiteral("0") + locale.decimalPoint + QStringLiteral("175"));
}

// Each row gives the keys typed, the text the edit must then show, the answer to a confirmation if
// one is asked, and the value expected in the database.
void TestRefScreens::vatRateTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");    // the edit's text after typing
    QTest::addColumn<MsgButton>("answer"); // None: no question is asked
    QTest::addColumn<QVariant>("stored");  // invalid: nothing saved
    QTest::newRow("8.875 %") << "0.08875"
                             << "0.08875" << MsgButton::None << QVariant(0.08875);
    // The seventh decimal is cut off, not rounded: 0.1234567 shows as 0.123456.
    QTest::newRow("six decimals at most") << "0.1234567"
                                          << "0.123456" << MsgButton::None << QVariant(0.123456);
    QTest::newRow("exactly 1 asks nothing") << "1"
                                            << "1" << MsgButton::None << QVariant(1.0);
    // The edit keeps only the number, 20; it is above 1, so Save asks, and Yes stores 20.
    QTest::newRow("20%abc: only the number is typed, and confirmed")
        << "20%abc"
        << "20" << MsgButton::Yes << QVariant(20.0);
    // 1.5 is above 1 and answered No, so nothing is stored.
    QTest::newRow("above 1, not confirmed") << "1.5"
                                            << "1.5" << MsgButton::No << QVariant();
}

// Typed rates are numbers of up to six decimals; a rate above 1 (more than 100 %)
// is saved only when the user confirms it.
void TestRefScreens::vatRateTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(MsgButton, answer);
    QFETCH(QVariant, stored);
    Harness h("vat");
    h.open();
    h.fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.fm));
    h.fm->bAddClick();
    QTest::keyClicks(h.first(), "SR");
    auto *rate = h.fm->findChild<kit::TDBCurrencyEdit *>("eRate");
    QVERIFY(rate);
    rate->setFocus();
    QTest::keyClicks(rate, typed);
    // The expected text uses '.', so it is converted to the system decimal point before being
    // compared.
    QString point = shown;
    point.replace(u'.', FormatLocale::system().decimalPoint);
    QCOMPARE(rate->text(), point);
    // Only rows with an answer expect the confirmation; the rest of its text names the rate, so
    // only its start is matched.
    if (answer != MsgButton::None)
        h.seam.expectPrefix(MsgType::Confirmation,
                            "A rate is a fraction of the net amount: 0.2 is 20 %.\nSave the rate ",
                            answer);
    // Focus leaves the rate edit before Save; in the refused case the test checks that Save puts
    // focus back on the rate.
    h.first()->setFocus();
    h.fm->bSaveClick();
    QVERIFY(h.seam.allExpectedShown());
    if (stored.isValid()) {
        QVERIFY(!h.fm->FModified);
        QCOMPARE(value(h.f, "select vr_rate from vat_rate where vr_code = :1", {"SR"}).toDouble(),
                 stored.toDouble());
    } else {
        // Still being typed: nothing saved, Save offered again, the rate to correct.
        QVERIFY(h.fm->FModified);
        QVERIFY(h.fm->bSave->isEnabled());
        QCOMPARE(h.fm->focusWidget(), rate);
        QCOMPARE(h.rows(), 0);
    }
}

// The sites address is a multi-line edit with a vertical scroll bar always shown; a typed Return
// is saved as a newline.
void TestRefScreens::sitesAddressScrolls()
{
    Harness h("site");
    h.addRow("Head Office");
    h.open();
    auto *address = h.fm->findChild<QPlainTextEdit *>("eContactAddress");
    QVERIFY(address);
    QCOMPARE(address->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QTest::keyClicks(address, "1 High Street");
    QTest::keyClick(address, Qt::Key_Return);
    QTest::keyClicks(address, "Quendrelat");
    h.fm->bSaveClick();
    // The address is read through a cast to varchar so that it comes back as text.
    QCOMPARE(value(h.f,
                   "select cast(s_contact_address as varchar(200)) from sites where s_name = :1",
                   {"Head Office"})
                 .toString(),
             QStringLiteral("1 High Street\nQuendrelat"));
}

// The Super user's stored password is a hash, which no edit ever shows: the password edit stays
// empty and masked after opening, saving, Add and Cancel, and selecting the entry again. Saving
// other fields leaves the stored hash as it was.
void TestRefScreens::userPasswordHashIsNeverShown()
{
    Harness h("user");
    h.open();
    auto *fm = static_cast<TFmUsers *>(h.fm);
    const QString hash =
        value(h.f, "select u_password from users where u_user_name = :1", {"Super"}).toString();
    QVERIFY(PasswordHash::isHashed(hash));
    QCOMPARE(fm->LMDDBEdit1->text(), QStringLiteral("Super"));
    QCOMPARE(fm->LMDDBEdit3->echoMode(), QLineEdit::Password);
    QCOMPARE(fm->LMDDBEdit3->palette().color(QPalette::Base), QColor(Qt::white));
    const auto noHashShown = [&] {
        QCOMPARE(fm->LMDDBEdit3->text(), QString());
        // Searches every line edit on the screen, naming the edit in the failure message.
        for (QLineEdit *edit : fm->findChildren<QLineEdit *>())
            QVERIFY2(!edit->text().contains(QLatin1String("$argon2")),
                     qPrintable(edit->objectName()));
    };
    noHashShown();

    // Saving other changes keeps the stored hash as it was.
    QTest::keyClicks(fm->LMDDBEdit2, " Two");
    QVERIFY(fm->FModified);
    fm->bSaveClick();
    QCOMPARE(value(h.f, "select u_name from users where u_user_name = :1", {"Super"}).toString(),
             QStringLiteral("Super User Two"));
    QCOMPARE(
        value(h.f, "select u_password from users where u_user_name = :1", {"Super"}).toString(),
        hash);
    noHashShown();
    fm->bAddClick();
    fm->bCancelClick();
    noHashShown();
    fm->ListBox()->setItemIndex(0);
    noHashShown();
}

// A typed password is stored only as a hash that verifies against it; a new password replaces the
// old, and one typed then cancelled leaves the stored hash as it was.
void TestRefScreens::typedPasswordIsStoredAsAHashThatVerifies()
{
    Harness h("user");
    h.open();
    auto *fm = static_cast<TFmUsers *>(h.fm);
    fm->bAddClick();
    QTest::keyClicks(fm->LMDDBEdit1, "clerk");
    QTest::keyClicks(fm->LMDDBEdit3, "Clerk-Pw-1");
    fm->bSaveClick();
    const QString stored =
        value(h.f, "select u_password from users where u_user_name = :1", {"clerk"}).toString();
    QVERIFY(PasswordHash::isHashed(stored));
    QVERIFY(PasswordHash::verify(stored, "Clerk-Pw-1"));
    // After Save the password edit is empty again; the hash is never shown.
    QCOMPARE(fm->LMDDBEdit3->text(), QString());

    // Typing alone puts the screen into the pending state, and a new password for
    // an existing user replaces the old one.
    fm->ListBox()->selectKey(
        int(value(h.f, "select u_id from users where u_user_name = :1", {"clerk"}).toLongLong()));
    QCOMPARE(fm->LMDDBEdit1->text(), QStringLiteral("clerk"));
    // Loading a user does not count as a change; typing into the password edit does.
    QVERIFY(!fm->FModified);
    QTest::keyClicks(fm->LMDDBEdit3, "Second-Pw-2");
    QVERIFY(fm->FModified);
    QVERIFY(fm->bSave->isEnabled());
    fm->bSaveClick();
    const QString second =
        value(h.f, "select u_password from users where u_user_name = :1", {"clerk"}).toString();
    QVERIFY(PasswordHash::verify(second, "Second-Pw-2"));
    QVERIFY(!PasswordHash::verify(second, "Clerk-Pw-1"));

    // A typed password that is cancelled is forgotten.
    QTest::keyClicks(fm->LMDDBEdit3, "Never-Pw-3");
    fm->bCancelClick();
    QCOMPARE(fm->LMDDBEdit3->text(), QString());
    // Save after Cancel writes no password; the hash is still the second one.
    fm->bSaveClick();
    QCOMPARE(
        value(h.f, "select u_password from users where u_user_name = :1", {"clerk"}).toString(),
        second);
}

// The roles combo picks its role by typed prefix and writes the role's key into u_role_id.
void TestRefScreens::roleLookupWritesTheRoleId()
{
    Harness h("user");
    exec(h.f, "insert into roles (r_id, r_name) values (gen_id(r_id, 1), :1)", {"Clerks"});
    const qlonglong clerks =
        value(h.f, "select r_id from roles where r_name = :1", {"Clerks"}).toLongLong();
    h.open();
    auto *fm = static_cast<TFmUsers *>(h.fm);
    kit::TLookupModel *roles = fm->cbRoles->lookupModel();
    // Row 0 of the lookup model is a fixed header row whose column 1 reads "Role Name".
    QCOMPARE(roles->fixedRows(), 1);
    QCOMPARE(roles->cell(0, 1), QStringLiteral("Role Name"));
    QCOMPARE(roles->rowCount(), 2);
    QCOMPARE(fm->cbRoles->currentText(), QStringLiteral("Administrator"));

    fm->bAddClick();
    QTest::keyClicks(fm->LMDDBEdit1, "clerk");
    // A new user starts with no role chosen (-1).
    QCOMPARE(fm->cbRoles->selectedKey(), -1);
    fm->cbRoles->lineEdit()->clear();
    // Typing "Cle" in the emptied edit selects Clerks, whose key is then saved.
    QTest::keyClicks(fm->cbRoles->lineEdit(), "Cle");
    QCOMPARE(fm->cbRoles->selectedKey(), int(clerks));
    fm->bSaveClick();
    QCOMPARE(
        value(h.f, "select u_role_id from users where u_user_name = :1", {"clerk"}).toLongLong(),
        clerks);
}

// The authorisation level is shown as a currency amount in the screen's format locale, and a typed
// level is stored as a plain number.
void TestRefScreens::authorisationLevelShownAsCurrency()
{
    Harness h("user");
    exec(h.f, "update users set u_authorisation_level = :1 where u_user_name = :2",
         {1500.0, "Super"});
    h.open();
    auto *fm = static_cast<TFmUsers *>(h.fm);
    const FormatLocale system = FormatLocale::system();
    // With the system locale the text is whatever formatFloat makes of 1500 with two decimals and
    // the system's currency symbol.
    QCOMPARE(fm->eAuthLevel->text(),
             formatFloat(amountFormat(system.currencySymbol, 2), 1500.0, system));
    // With the fixed English locale the text is predictable: "£1,500.00".
    fm->SetFormatLocale(english());
    QCOMPARE(fm->eAuthLevel->text(), QStringLiteral("£1,500.00"));

    // A typed level is stored as the number it is.
    fm->eAuthLevel->selectAll();
    QTest::keyClicks(fm->eAuthLevel, "2500.5");
    fm->bSaveClick();
    QCOMPARE(value(h.f, "select u_authorisation_level from users where u_user_name = :1", {"Super"})
                 .toDouble(),
             2500.5);
    QCOMPARE(fm->eAuthLevel->text(), QStringLiteral("£2,500.50"));
}

// Each level is tried on a new user and on the user shown; -1 and -0.01 are refused, while 0 and
// 1500 are saved.
void TestRefScreens::negativeAuthorisationLevelIsRefused_data()
{
    QTest::addColumn<bool>("add"); // a new user, otherwise the one shown
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("saved");
    for (const bool add : {false, true}) {
        const char *who = add ? "new user" : "user shown";
        QTest::addRow("%s, -1", who) << add << "-1" << false;
        QTest::addRow("%s, -0.01", who) << add << "-0.01" << false;
        QTest::addRow("%s, 0", who) << add << "0" << true;
        QTest::addRow("%s, 1500", who) << add << "1500" << true;
    }
}

// A level is the largest order total a user may authorise: a negative one is refused
// in words at Save, and the user's edits stay on the screen to be corrected.
void TestRefScreens::negativeAuthorisationLevelIsRefused()
{
    QFETCH(bool, add);
    QFETCH(QString, typed);
    QFETCH(bool, saved);
    Harness h("user");
    h.open();
    auto *fm = static_cast<TFmUsers *>(h.fm);
    fm->SetFormatLocale(english());
    // Super already exists, so editing it leaves one row; the new user exists only once saved.
    const QString name = add ? QStringLiteral("newcomer") : QStringLiteral("Super");
    if (add) {
        fm->baAdd->trigger();
        QTest::keyClicks(fm->LMDDBEdit1, name);
    }
    fm->eAuthLevel->setFocus();
    fm->eAuthLevel->selectAll();
    QTest::keyClicks(fm->eAuthLevel, typed);
    if (!saved)
        h.seam.expect(MsgType::Error, "The Authorisation Level cannot be negative: it is the "
                                      "largest order total the user may authorise (0 for none).");
    fm->baSave->trigger();
    QVERIFY(h.seam.allExpectedShown());
    const QVariant stored =
        value(h.f, "select u_authorisation_level from users where u_user_name = :1", {name});
    if (saved) {
        QCOMPARE(stored.toDouble(), typed.toDouble());
        QVERIFY(!fm->FModified);
        return;
    }
    // A refused new user has no row, so the value is invalid; Super keeps its stored level, which
    // is not negative.
    QVERIFY(!stored.isValid() || stored.toDouble() >= 0);
    QCOMPARE(h.rowsNamed(name), add ? 0 : 1);
    QVERIFY(fm->FModified);
    QVERIFY(fm->bSave->isEnabled());
    // The refused row keeps its state, and its record still holds the negative level typed.
    QCOMPARE(h.state(), add ? TData::State::Insert : TData::State::Edit);
    QCOMPARE(h.data()->FieldByName("u_authorisation_level").AsFloat(), typed.toDouble());
    // Corrected, it is saved.
    fm->eAuthLevel->setFocus();
    fm->eAuthLevel->selectAll();
    QTest::keyClicks(fm->eAuthLevel, "250");
    fm->baSave->trigger();
    QCOMPARE(value(h.f, "select u_authorisation_level from users where u_user_name = :1", {name})
                 .toDouble(),
             250.0);
}

// After every Save the list is in the database's name order, capitals first, and its first user is
// loaded, not the one just saved.
void TestRefScreens::usersListedByNameWithTheFirstLoadedAfterSave()
{
    Harness h("user");
    h.addRow("abe");
    h.open();
    auto *fm = static_cast<TFmUsers *>(h.fm);
    QCOMPARE(h.listed(), (QStringList{"Super", "abe"}));
    fm->bAddClick();
    QTest::keyClicks(fm->LMDDBEdit1, "Mo");
    fm->bSaveClick();
    // The database's order of the names (capitals first), and the first user loaded.
    QCOMPARE(h.listed(), (QStringList{"Mo", "Super", "abe"}));
    QCOMPARE(fm->lbUsers->itemIndex(), 0);
    QCOMPARE(fm->LMDDBEdit1->text(), QStringLiteral("Mo"));
    // setItemIndex moves the selection; lbUsersClick loads the entry as a click would.
    fm->lbUsers->setItemIndex(2);
    fm->lbUsersClick();
    QCOMPARE(fm->LMDDBEdit1->text(), QStringLiteral("abe"));
    fm->bAddClick();
    QTest::keyClicks(fm->LMDDBEdit1, "zed");
    fm->bSaveClick();
    QCOMPARE(h.listed(), (QStringList{"Mo", "Super", "abe", "zed"}));
    // After "zed" is saved, the first user, Mo, is loaded again.
    QCOMPARE(fm->LMDDBEdit1->text(), QStringLiteral("Mo"));
}

// On the users screen Cancel reloads the stored user and keeps its entry selected, in Browse,
// instead of emptying the fields.
void TestRefScreens::userCancelShowsTheStoredUserAgain()
{
    Harness h("user");
    h.addRow("abe");
    h.open();
    auto *fm = static_cast<TFmUsers *>(h.fm);
    fm->lbUsers->setItemIndex(1);
    QCOMPARE(fm->LMDDBEdit1->text(), QStringLiteral("abe"));
    // LMDDBEdit4 holds u_email, which is still null in the database after Cancel.
    QTest::keyClicks(fm->LMDDBEdit4, "abe@example.org");
    QVERIFY(fm->FModified);
    fm->bCancelClick();
    QVERIFY(!fm->FModified);
    QCOMPARE(fm->LMDDBEdit1->text(), QStringLiteral("abe"));
    QCOMPARE(fm->LMDDBEdit4->text(), QString());
    QCOMPARE(fm->lbUsers->itemIndex(), 1);
    QCOMPARE(h.state(), TData::State::Browse);
    QVERIFY(value(h.f, "select u_email from users where u_user_name = :1", {"abe"}).isNull());
}

// The users screen keeps its site combo and that combo's label hidden, yet the combo stays bound:
// it holds the user's site, and a Save keeps u_site_id.
void TestRefScreens::siteOfAUserIsKeptHidden()
{
    Harness h("user");
    // The site is inserted and its generated key read back before the screen opens.
    const qlonglong site = [&] {
        exec(h.f, "insert into sites (s_id, s_name) values (gen_id(s_id, 1), :1)", {"Depot"});
        return value(h.f, "select s_id from sites where s_name = :1", {"Depot"}).toLongLong();
    }();
    exec(h.f, "update users set u_site_id = :1 where u_user_name = :2", {site, "Super"});
    h.open();
    auto *fm = static_cast<TFmUsers *>(h.fm);
    fm->resize(800, 500);
    fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(fm));
    QVERIFY(!fm->cbSites->isVisible());
    auto *form = fm->findChild<QFormLayout *>("formLayout");
    QVERIFY(form);
    QWidget *label = form->labelForField(fm->cbSites);
    QVERIFY(label);
    QCOMPARE(qobject_cast<QLabel *>(label)->text(), QStringLiteral("User &in Site"));
    QVERIFY(!label->isVisible());
    // The first field is visible, so the window is shown and the hidden combo is not just an
    // unshown window.
    QVERIFY(fm->LMDDBEdit1->isVisible());
    // Bound all the same: it shows the user's site, and saving keeps it.
    QCOMPARE(fm->cbSites->selectedKey(), int(site));
    // Row 0 of the sites lookup is its header row.
    QCOMPARE(fm->cbSites->lookupModel()->cell(0, 1), QStringLiteral("Site Name"));
    QTest::keyClicks(fm->LMDDBEdit2, "!");
    fm->bSaveClick();
    QCOMPARE(
        value(h.f, "select u_site_id from users where u_user_name = :1", {"Super"}).toLongLong(),
        site);
}

// Five commands, each with the form name, title and menu its screen must show; the sites entry has
// a test of its own.
void TestRefScreens::mainWindowOpensEachScreen_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("formName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("menu");
    QTest::newRow("vendors") << "obVendors"
                             << "FmVendor"
                             << "Vendor Maintenance"
                             << "&Vendors";
    QTest::newRow("job codes") << "obJobCodes"
                               << "FmJobCodes"
                               << "Job Code Maintenance"
                               << "&Job Codes";
    QTest::newRow("account codes") << "obAccountCodes"
                                   << "FmAccountCodes"
                                   << "Account Code Maintenance"
                                   << "A&ccount Codes";
    QTest::newRow("VAT codes") << "obVatRate"
                               << "FmVatRate"
                               << "VAT Code Maintenance"
                               << "&Vat Rate";
    QTest::newRow("users") << "obUsers"
                           << "FmUsers"
                           << "User Maintenance"
                           << "&Users";
}

// Triggering a command's action makes its screen the main window's current screen with that
// command as its permission name; opening the same command again keeps the screen already shown.
void TestRefScreens::mainWindowOpensEachScreen()
{
    QFETCH(QString, command);
    QFETCH(QString, formName);
    QFETCH(QString, title);
    QFETCH(QString, menu);
    DmFixture f;
    ScriptedSeam seam;
    TFmMain main;
    // The command must have an enabled action in the main window.
    QAction *action = main.CommandAction(command);
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    action->trigger();
    TFmBaseChild *screen = main.CurrentScreen();
    QVERIFY(screen);
    QVERIFY(qobject_cast<TFmRefBase *>(screen));
    QCOMPARE(main.CurrentFormName(), formName);
    QCOMPARE(screen->objectName(), formName);
    QCOMPARE(screen->Label1->text(), title);
    QCOMPARE(screen->FPermissionName, command);
    QStringList menus;
    for (QAction *a : main.menuBar()->actions())
        menus << a->text();
    // On failure the message lists the menus found.
    QVERIFY2(menus.contains(menu), qPrintable(menus.join(", ")));
    // The help context in the command table is the one the screen reports.
    QCOMPARE(FindCommand(command)->helpContext, screen->HelpContext());
    main.OpenScreen(command); // the screen already shown stays
    QCOMPARE(main.CurrentScreen(), screen);
}

void TestRefScreens::sitesEntryOpensTheSitesScreen_data()
{
    QTest::addColumn<QString>("update"); // the setup command's modify right
    QTest::newRow("setup may be modified") << "T";
    QTest::newRow("setup is read-only") << "F";
}

// The sites entry is not in the command table but appears in the maintenance menu and the side
// bar. It opens the sites screen under the setup command's rights, so Add, Delete and Save are
// offered only when setup may be modified.
void TestRefScreens::sitesEntryOpensTheSitesScreen()
{
    QFETCH(QString, update);
    DmFixture f;
    ScriptedSeam seam;
    // Written before the main window is made, so the screen it opens sees the right.
    exec(f, "update permissions set p_can_update = :1 where p_name = :2", {update, "obSetup"});
    TFmMain main;
    // Roles go on listing the command table's commands: the entry is not one of them.
    QCOMPARE(int(Commands().size()), 17);
    QVERIFY(!FindCommand("obSites"));

    QStringList maintenance;
    // The third menu of the menu bar, with separators written as "-" and other entries by object
    // name.
    for (QAction *a : main.menuBar()->actions()[2]->menu()->actions())
        maintenance << (a->isSeparator() ? "-" : a->objectName());
    QCOMPARE(maintenance, (QStringList{"obAccountCodes", "obJobCodes", "obVatRate", "-", "obRoles",
                                       "obUsers", "-", "obSetup", "obSites"}));
    QAction *sites = main.CommandAction("obSites");
    QVERIFY(sites);
    QCOMPARE(sites->text(), QStringLiteral("S&ites"));
    QCOMPARE(sites->toolTip(), QStringLiteral("Maintain Sites"));
    QVERIFY(sites->isEnabled());

    // The maintenance group of the side bar: 8 entries, Sites last at index 7.
    auto *group = main.findChild<QListWidget *>("SideBar_Maintenance");
    QVERIFY(group);
    QCOMPARE(group->count(), 8);
    QListWidgetItem *item = group->item(7);
    QCOMPARE(item->text(), QStringLiteral("Sites"));
    QCOMPARE(item->toolTip(), QStringLiteral("Maintain Sites"));
    QVERIFY(item->flags() & Qt::ItemIsEnabled);
    // Emitting itemClicked acts as a click on the entry.
    emit group->itemClicked(item);

    auto *screen = qobject_cast<TFmSites *>(main.CurrentScreen());
    QVERIFY(screen);
    QCOMPARE(main.CurrentFormName(), QStringLiteral("FmSites"));
    QCOMPARE(screen->Label1->text(), QStringLiteral("Sites Maintenance"));
    QCOMPARE(screen->FPermissionName, QStringLiteral("obSetup"));
    QCOMPARE(screen->MainMenu1->title(), QStringLiteral("&Object"));
    const bool modify = update == "T";
    // Add, Delete and Save, and the toolbar's Add, are shown only with the setup command's modify
    // right.
    QCOMPARE(screen->baAdd->isVisible(), modify);
    QCOMPARE(screen->baDelete->isVisible(), modify);
    QCOMPARE(screen->baSave->isVisible(), modify);
    QCOMPARE(toolbarShown(screen->bAdd), modify);

    // The menu entry leads to the same screen, and another command closes it.
    main.CommandAction("obVendors")->trigger();
    QCOMPARE(main.CurrentFormName(), QStringLiteral("FmVendor"));
    sites->trigger();
    QCOMPARE(main.CurrentFormName(), QStringLiteral("FmSites"));
    QVERIFY(seam.shown().empty());
}

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestRefScreens)
#include "tst_refscreens.moc"
