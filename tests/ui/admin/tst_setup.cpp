// The application setup screen and its data module: the setup keys shown, saved
// in their written forms and reloaded, and the three maintenance actions, on real
// databases.

#include "admin/dSetup.h"
#include "admin/fSetup.h"
#include "app/Commands.h"
#include "fb/FbError.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "kit/Application.h"
#include "kit/DialogRunner.h"
#include "report/ReportDesigner.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"
#include "support/Widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using kit::MsgButton;
using kit::MsgType;

// Registering these two types lets QTest::addColumn and QFETCH carry them as row values;
// sameSettingSavedOnAnotherWorkstation_data puts both a DatabasePlace and a kit::MsgButton into
// each row.
Q_DECLARE_METATYPE(kit::MsgButton)
Q_DECLARE_METATYPE(DatabasePlace)

namespace {

// The setup keys in the order the screen writes them.
const QStringList kKeys{"SiteName",        "ContactName", "OrderAddress", "CostCode",
                        "ContactPhone",    "OrderPrefix", "UseAccCode",   "UseJobCode",
                        "POrderTopMargin", "PONumOrder",  "UnitDecimals", "TaxText"};

using Rows = QList<QStringList>; // {key, stored value}

// Each row becomes a plain insert, never an update, so the same key given twice leaves two rows,
// which committedRows then shows with its "(n rows)" suffix; tests call this before Screen::open
// so the screen reads these values.
void store(DmFixture &f, const Rows &rows)
{
    // Each row must hold at least two strings: the key first, then its stored value.
    for (const QStringList &row : rows)
        exec(f, "insert into setup (s_name, s_param) values (:1, :2)", {row[0], row[1]});
}

// Every setup row as committed, "key=value" in the screen's key order; a missing key
// reads "key" alone and a NULL value "key=<null>".
QStringList committedRows(DmFixture &f)
{
    // Reads through the fixture's count and value helpers, not the screen's transaction, so only
    // committed data shows; inScreen is the counterpart that sees the screen's uncommitted writes.
    QStringList rows;
    for (const QString &key : kKeys) {
        // Counting first separates three cases: with no row the entry is the bare key, e.g.
        // "CostCode"; with a NULL value it is "CostCode=<null>"; with two rows a " (2 rows)"
        // suffix is added.
        const qint64 n = count(f, "select count(*) from setup where s_name = :1", {key});
        if (n == 0) {
            rows << key;
            continue;
        }
        const QVariant v = value(f, "select s_param from setup where s_name = :1", {key});
        // The duplicate suffix makes any comparison with expectedRows fail, because expectedRows
        // never adds it, so a Save that inserted a key twice cannot pass.
        rows << key + u'=' + (v.isNull() ? QStringLiteral("<null>") : v.toString()) +
                    (n > 1 ? QStringLiteral(" (%1 rows)").arg(n) : QString());
    }
    return rows;
}

// Pairs kKeys[i] with values[i], so values must hold at least twelve entries in the screen's key
// order. An empty value gives "SiteName=", which differs from both a missing key and a NULL one,
// so a list of twelve empty strings asserts that every key exists once and is empty.
QStringList expectedRows(const QStringList &values)
{
    QStringList rows;
    for (qsizetype i = 0; i < kKeys.size(); ++i)
        rows << kKeys[i] + u'=' + values[i];
    return rows;
}

// The tool button keeps its QAction in the dynamic property "toolbarAction"; a missing property,
// or one that is not a QAction, counts as not shown.
bool toolbarShown(QToolButton *button)
{
    auto *action = qobject_cast<QAction *>(button->property("toolbarAction").value<QObject *>());
    return action && action->isVisible();
}

// The setup screen on a fresh database, opened when the test has stored what it
// needs, closed the way the main window closes it.
struct Screen {
    // The fixture is built for the given database place, but the form is only created by open(),
    // so a test can store its rows first.
    explicit Screen(DatabasePlace place = currentDatabasePlace()) : f(place) {}
    // Runs even when a QVERIFY returns early from a test, so the form is always closed and deleted
    // the same way.
    ~Screen() { close(); }

    // A failed QVERIFY inside this void helper records the failure but returns only from open
    // itself, so the calling test goes on with the form it has.
    void open()
    {
        fm = new TFmSetup(nullptr);
        fm->resize(900, 600);
        fm->show();
        QVERIFY(QTest::qWaitForWindowExposed(fm));
    }
    // FormClose runs before the delete, as in the main window; the null guard makes a second close
    // harmless, and a later open() builds a new form that reads the stored keys again.
    void close()
    {
        if (!fm)
            return;
        fm->FormClose();
        delete fm;
        fm = nullptr;
    }

    // The first column of the first row, read in the screen's own transaction.
    QVariant inScreen(const QString &sql)
    {
        // The statement is prepared on the fixture's database, but its cursor is opened in the
        // screen's own TMain transaction, so it sees what a Save wrote before any commit; fm must
        // already be open.
        fb::Statement s(f.dm->DB, sql);
        s.openCursor(fm->DmSetup()->TMain);
        // With no row fetched, the result is a null QVariant, which reads as 0 through toLongLong
        // and as "" through toString.
        const QVariant result = s.fetchNext() ? s.column(0).toVariant() : QVariant();
        s.closeCursor();
        return result;
    }
    // Looks up by object name; if there is no such radio button the result is nullptr.
    QRadioButton *radio(const char *name) { return fm->findChild<QRadioButton *>(name); }
    // All three must agree: the modified flag plus enabled Save and Cancel buttons. idle requires
    // the exact opposite of each, so in a mixed state neither holds and the test catches the flag
    // and the buttons disagreeing.
    bool pending() const
    {
        return fm->FModified && fm->bSave->isEnabled() && fm->bCancel->isEnabled();
    }
    bool idle() const
    {
        return !fm->FModified && !fm->bSave->isEnabled() && !fm->bCancel->isEnabled();
    }

    DmFixture f;
    // The scripted seam records the messages the screen shows and answers the ones a test expects;
    // tests use shown() to prove that no message appeared.
    ScriptedSeam seam;
    // Owned by Screen: it is created in open() and deleted in close(), and is null between them.
    TFmSetup *fm = nullptr;
};

// Stored values that make the screen open without pending changes: every text
// empty and no unit price decimals.
const Rows kQuiet{{"UnitDecimals", "0"}};

} // namespace

// QtTest runs these slots in order of declaration, calls init and cleanup around each test, and
// feeds each test the rows from its _data slot of the same name.
class TestSetup : public QObject {
    Q_OBJECT

private slots:
    // Failures left over from an earlier test would otherwise be blamed on this one by cleanup.
    void init();
    void cleanup();

    void screenFrame();
    void recordCommandsStayHidden();
    void emptyDatabaseShowsDefaultsAndCreatesTheKeys();
    void storedValuesAreShown();
    void nothingPendingAtOpening_data();
    void nothingPendingAtOpening();
    void saveWritesTheChangedKeys_data();
    void saveWritesTheChangedKeys();
    void saveKeepsWhatAnotherWorkstationSaved_data();
    void saveKeepsWhatAnotherWorkstationSaved();
    void sameSettingSavedOnAnotherWorkstation_data();
    void sameSettingSavedOnAnotherWorkstation();
    void checkBoxOrChoiceAloneIsSaved_data();
    void checkBoxOrChoiceAloneIsSaved();
    void unreadableNumberGoesToTheErrorHandler_data();
    void unreadableNumberGoesToTheErrorHandler();
    void cancelShowsTheStoredValuesAgain();
    void failedSaveStaysPendingAndCancelUndoesIt();
    void addressKeepsToWhatTheTableHolds_data();
    void addressKeepsToWhatTheTableHolds();
    void saveRefreshesTheCodingFlags();
    void authoriseAllTouchesOnlyUnauthorisedOrders();
    void resetDeletesTheStoredOrderLayout();
    void withoutModifyRightNothingIsWritten_data();
    void withoutModifyRightNothingIsWritten();
    void designerOpensAndTheScreenWaits();
    void pastedTextsKeepToOneLine_data();
    void pastedTextsKeepToOneLine();
};

void TestSetup::init()
{
    handledFailures().clear();
}

void TestSetup::cleanup()
{
    // Restores the default dialog runner, so the recording runner set by
    // designerOpensAndTheScreenWaits does not carry over into later tests.
    kit::setDialogRunner({});
    // Any failure that reached the application's handler and was not cleared by the test itself
    // fails the test; unreadableNumberGoesToTheErrorHandler clears the one failure it expects.
    if (!handledFailures().isEmpty())
        QFAIL(qPrintable("Unexpected failure reported: " + handledFailures().join(" | ")));
}

// Checks the fixed frame: captions, the help context 22, spin box maxima of 100, the 254-character
// limit on the one-line edits, and which controls are visible.
void TestSetup::screenFrame()
{
    Screen s;
    s.open();
    QCOMPARE(s.fm->Label1->text(), QStringLiteral("Application Setup"));
    QCOMPARE(s.fm->MainMenu1->title(), QStringLiteral("&Setup"));
    QCOMPARE(s.fm->HelpContext(), 22);
    QCOMPARE(s.fm->Button1->text(), QStringLiteral("Aut&horise all Orders"));
    QCOMPARE(s.fm->Button2->text(), QStringLiteral("Puchase Order Report Desi&gner"));
    QCOMPARE(s.fm->Button3->text(), QStringLiteral("Rese&t Puchase Order Report"));
    QCOMPARE(s.fm->rgPONumberOrd->title(), QStringLiteral("Create PO Number"));
    QCOMPARE(s.fm->rgTaxText->title(), QStringLiteral("Tax Text "));
    QCOMPARE(s.radio("rbBeforeSaving")->text(), QStringLiteral("B&efore Saving PO"));
    QCOMPARE(s.radio("rbAfterSaving")->text(), QStringLiteral("After Sa&ving PO"));
    QCOMPARE(s.radio("rbTaxUK")->text(), QStringLiteral("U&K"));
    QCOMPARE(s.radio("rbTaxUSA")->text(), QStringLiteral("USA"));
    // The "everything on" row of saveWritesTheChangedKeys uses 100 for both spin boxes, the
    // highest value they accept.
    QCOMPARE(s.fm->eDecimals->maximum(), 100);
    QCOMPARE(s.fm->eTopMargin->maximum(), 100);
    QCOMPARE(s.fm->eAddress->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // No text longer than the setup table holds can be typed.
    for (QLineEdit *edit :
         {s.fm->eSiteName, s.fm->eSiteContact, s.fm->eCostCode, s.fm->ePhone, s.fm->ePrefix})
        QCOMPARE(edit->maxLength(), 254);

    // The cost centre and the top margin stay hidden with their labels.
    for (const char *name : {"eCostCode", "lCostCode", "eTopMargin", "lTopMargin"})
        QVERIFY2(!s.fm->findChild<QWidget *>(name)->isVisible(), name);
    // These controls are on show, in contrast with the hidden cost centre and top margin above.
    for (const char *name : {"eSiteName", "lSiteName", "eAddress", "eDecimals", "lDecimals",
                             "cbAccCodes", "rgTaxText", "Button3"})
        QVERIFY2(s.fm->findChild<QWidget *>(name)->isVisible(), name);

    // The command table opens this screen for "obSetup" (one at a time: two would
    // both create the missing keys).
    s.close();
    // Looks up the screen's entry in the command table; the entry must exist and must have a
    // factory.
    const Command *command = FindCommand("obSetup");
    QVERIFY(command && command->factory);
    // Built with no parent and a default Commands(), then closed and deleted just as Screen::close
    // does; the screen above was closed first, so only one of them ever exists.
    TFmBaseChild *made = command->factory(nullptr, Commands());
    QVERIFY(qobject_cast<TFmSetup *>(made));
    made->FormClose();
    delete made;
}

void TestSetup::recordCommandsStayHidden()
{
    Screen s;
    s.open();
    // The toolbar is shown explicitly so that isVisible on its actions and widgets reflects what
    // the permissions left on.
    s.fm->TB97->show();
    // The main window applies the rights after the screen is shown; Super has them all.
    s.fm->ApplyPermissions("obSetup");
    QVERIFY(!s.fm->baAdd->isVisible());
    QVERIFY(!s.fm->baDelete->isVisible());
    QVERIFY(!toolbarShown(s.fm->bAdd));
    QVERIFY(!toolbarShown(s.fm->bRemove));
    QStringList shown;
    // Separators are written as "-" and other actions as the object name of their toolbar widget,
    // so the comparison below checks both the order and the gaps.
    for (QAction *a : s.fm->TB97->actions())
        if (a->isVisible())
            shown << (a->isSeparator() ? QStringLiteral("-")
                                       : s.fm->TB97->widgetForAction(a)->objectName());
    QCOMPARE(shown, QStringList({"bSave", "bCancel", "-", "bHelp"}));
    QVERIFY(s.fm->baSave->isVisible());
    QVERIFY(s.fm->baCancel->isVisible());
}

// With no setup rows at all, the screen shows the defaults and creates every key as an empty row.
void TestSetup::emptyDatabaseShowsDefaultsAndCreatesTheKeys()
{
    Screen s;
    s.open();
    for (QLineEdit *edit :
         {s.fm->eSiteName, s.fm->eSiteContact, s.fm->eCostCode, s.fm->ePhone, s.fm->ePrefix})
        QVERIFY2(edit->text().isEmpty(), qPrintable(edit->objectName()));
    QVERIFY(s.fm->eAddress->toPlainText().isEmpty());
    QVERIFY(!s.fm->cbAccCodes->isChecked());
    QVERIFY(!s.fm->cbJobCodes->isChecked());
    QCOMPARE(s.fm->eTopMargin->value(), 0);
    QVERIFY(s.radio("rbBeforeSaving")->isChecked());
    // 0 is the "before saving" choice, the same as the checked rbBeforeSaving above.
    QCOMPARE(s.fm->PONumberOrder(), 0);
    // An empty UnitDecimals key shows as 2; the other numbers show as 0.
    QCOMPARE(s.fm->eDecimals->value(), 2);
    QVERIFY(s.radio("rbTaxUK")->isChecked());
    QCOMPARE(s.fm->TaxTextChoice(), 0);

    // Every key now exists, empty, and committed: other readers of the keys (here
    // the coding flags read at start-up) find them instead of waiting on them.
    QCOMPARE(s.inScreen("select count(*) from setup where s_param = ''").toLongLong(),
             qint64(kKeys.size()));
    QCOMPARE(count(s.f, "select count(*) from setup where s_param = ''"), qint64(kKeys.size()));
    // The empty UseAccCode row loads as false.
    s.f.dm->LoadCodingFlags();
    QVERIFY(!s.f.dm->UseAccCode);

    // Defaults shown for empty keys are no change: nothing pending, and a Save
    // writes none of them.
    QVERIFY(s.idle());
    s.fm->bSaveClick();
    QVERIFY(s.idle());
    // After Save, each key is still one empty row; the 2 shown for the empty decimals key was not
    // written back.
    QCOMPARE(committedRows(s.f), expectedRows({"", "", "", "", "", "", "", "", "", "", "", ""}));
}

void TestSetup::storedValuesAreShown()
{
    Screen s;
    // The address is stored with CRLF line breaks and an empty third line, to check how it is
    // split into lines on screen.
    store(s.f, {{"SiteName", "Head Office"},
                {"ContactName", "J. Smith"},
                {"OrderAddress", "1 High Street\r\nTown\r\n\r\nPost Code"},
                {"CostCode", "CC-7"},
                {"ContactPhone", "01234 567890"},
                {"OrderPrefix", "PO-"},
                {"UseAccCode", "True"},
                {"UseJobCode", "true"},
                {"POrderTopMargin", "12"},
                {"PONumOrder", "1"},
                {"UnitDecimals", "4"},
                {"TaxText", "1"}});
    s.open();
    QCOMPARE(s.fm->eSiteName->text(), QStringLiteral("Head Office"));
    QCOMPARE(s.fm->eSiteContact->text(), QStringLiteral("J. Smith"));
    // The CRLF pairs show as single line breaks, and the empty line is kept as its own block, four
    // blocks in all.
    QCOMPARE(s.fm->eAddress->toPlainText(), QStringLiteral("1 High Street\nTown\n\nPost Code"));
    QCOMPARE(s.fm->eAddress->document()->blockCount(), 4);
    QCOMPARE(s.fm->eCostCode->text(), QStringLiteral("CC-7"));
    QCOMPARE(s.fm->ePhone->text(), QStringLiteral("01234 567890"));
    QCOMPARE(s.fm->ePrefix->text(), QStringLiteral("PO-"));
    QVERIFY(s.fm->cbAccCodes->isChecked());
    // Only "True" ticks a box.
    QVERIFY(!s.fm->cbJobCodes->isChecked());
    QCOMPARE(s.fm->eTopMargin->value(), 12);
    QVERIFY(s.radio("rbAfterSaving")->isChecked());
    QCOMPARE(s.fm->eDecimals->value(), 4);
    QVERIFY(s.radio("rbTaxUSA")->isChecked());

    // Saved unchanged, every value keeps its stored form and its one row, the flag
    // that is not "True" too: nothing the user left alone is written.
    s.fm->bSaveClick();
    // "true" shows unticked, but because the box was not touched it is saved back as "true" and
    // not as "False"; the CRLF address also keeps its stored form.
    QCOMPARE(committedRows(s.f),
             expectedRows({"Head Office", "J. Smith", "1 High Street\r\nTown\r\n\r\nPost Code",
                           "CC-7", "01234 567890", "PO-", "True", "true", "12", "1", "4", "1"}));
}

void TestSetup::nothingPendingAtOpening_data()
{
    // Each row stores a set of keys before the screen opens; keys not listed are created empty
    // when it opens.
    QTest::addColumn<Rows>("stored");
    QTest::newRow("no decimals, all else empty") << kQuiet;
    QTest::newRow("flags and choices set") << Rows{{"UnitDecimals", "0"},
                                                   {"UseAccCode", "True"},
                                                   {"UseJobCode", "True"},
                                                   {"PONumOrder", "1"},
                                                   {"TaxText", "1"}};
    // No rows at all: the empty decimals key shows as 2, and this difference from the stored text
    // still does not count as a change.
    QTest::newRow("empty decimals read as 2") << Rows{};
    QTest::newRow("decimals stored") << Rows{{"UnitDecimals", "3"}};
    // From here on, each row adds one text key to kQuiet, the hidden cost centre and top margin
    // included, so each edit is checked on its own for loading without a change.
    QTest::newRow("site name") << (kQuiet + Rows{{"SiteName", "Depot"}});
    QTest::newRow("contact") << (kQuiet + Rows{{"ContactName", "Ann"}});
    QTest::newRow("address") << (kQuiet + Rows{{"OrderAddress", "Street"}});
    QTest::newRow("cost centre (hidden)") << (kQuiet + Rows{{"CostCode", "C1"}});
    QTest::newRow("phone") << (kQuiet + Rows{{"ContactPhone", "555"}});
    QTest::newRow("prefix") << (kQuiet + Rows{{"OrderPrefix", "X"}});
    QTest::newRow("top margin (hidden)") << (kQuiet + Rows{{"POrderTopMargin", "5"}});
}

// Showing the stored values is no change: leaving asks nothing.
void TestSetup::nothingPendingAtOpening()
{
    QFETCH(Rows, stored);
    Screen s;
    store(s.f, stored);
    s.open();
    QVERIFY(s.idle());
    // FormCloseQuery returning true means the screen may close without a question; the empty seam
    // at the end shows that no message was raised on the way.
    QVERIFY(s.fm->FormCloseQuery());
    // Cancel shows them again, still without a change.
    s.fm->bCancelClick();
    QVERIFY(s.idle());
    QVERIFY(s.seam.shown().empty());
}

void TestSetup::saveWritesTheChangedKeys_data()
{
    // The six texts are typed in the screen's key order, and "written" lists all twelve stored
    // forms in kKeys order.
    QTest::addColumn<QStringList>("texts"); // site, contact, address, cost, phone, prefix
    QTest::addColumn<bool>("accCodes");
    QTest::addColumn<bool>("jobCodes");
    QTest::addColumn<int>("topMargin");
    QTest::addColumn<int>("poNumber");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("taxText");
    QTest::addColumn<QStringList>("written");

    // Line feeds typed in the address are stored as CRLF, ticked boxes as "True", and numbers and
    // choices as decimal text.
    QTest::newRow("everything on")
        << QStringList{"Main Site", "Bob", "Unit 4\nThe Park\nCity", "CC9", "0800 1", "PO/"} << true
        << true << 100 << 1 << 100 << 1
        << QStringList{"Main Site", "Bob",    "Unit 4\r\nThe Park\r\nCity",
                       "CC9",       "0800 1", "PO/",
                       "True",      "True",   "100",
                       "1",         "100",    "1"};
    // Keys shown as stored (an empty flag shows unticked, an empty margin 0) keep
    // their stored text.
    QTest::newRow("everything off")
        << QStringList{"", "", "", "", "", ""} << false << false << 0 << 0 << 0 << 0
        << QStringList{"", "", "", "", "", "", "", "False", "", "0", "0", "0"};
    // Quotes, a semicolon, ":1", "?x" and "--" are stored exactly as typed; only the address
    // changes, with each line feed, the trailing one too, stored as CRLF.
    QTest::newRow("odd text stored as it stands")
        << QStringList{"O'Brien; drop table setup", "Zoë \"Z\"", "a\n\nb\n", ":1", "?x", "--"}
        << true << false << 7 << 0 << 5 << 1
        << QStringList{"O'Brien; drop table setup",
                       "Zoë \"Z\"",
                       "a\r\n\r\nb\r\n",
                       ":1",
                       "?x",
                       "--",
                       "True",
                       "False",
                       "7",
                       "0",
                       "5",
                       "1"};
}

void TestSetup::saveWritesTheChangedKeys()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, accCodes);
    QFETCH(bool, jobCodes);
    QFETCH(int, topMargin);
    QFETCH(int, poNumber);
    QFETCH(int, decimals);
    QFETCH(int, taxText);
    QFETCH(QStringList, written);

    // Half the keys exist already: those are updated, the others inserted.
    Screen s;
    // Six of the twelve keys exist before the screen opens; the other six are created empty when
    // it opens.
    store(s.f, {{"SiteName", "old"},
                {"OrderAddress", "old\r\naddress"},
                {"UseJobCode", "True"},
                {"PONumOrder", "1"},
                {"TaxText", "0"},
                {"ContactPhone", "old"}});
    s.open();
    s.fm->eSiteName->setText(texts[0]);
    s.fm->eSiteContact->setText(texts[1]);
    s.fm->eAddress->setPlainText(texts[2]);
    s.fm->eCostCode->setText(texts[3]);
    s.fm->ePhone->setText(texts[4]);
    s.fm->ePrefix->setText(texts[5]);
    s.fm->cbAccCodes->setChecked(accCodes);
    s.fm->cbJobCodes->setChecked(jobCodes);
    s.fm->eTopMargin->setValue(topMargin);
    // A nonzero value chooses the second radio button of each group, matching the PONumberOrder
    // and TaxTextChoice read back after reopening.
    s.radio(poNumber ? "rbAfterSaving" : "rbBeforeSaving")->click();
    s.fm->eDecimals->setValue(decimals);
    s.radio(taxText ? "rbTaxUSA" : "rbTaxUK")->click();
    // Each row changes at least one edit field, so the screen is pending before Save.
    QVERIFY(s.pending());

    s.fm->bSaveClick();
    QVERIFY(s.idle());
    QCOMPARE(committedRows(s.f), expectedRows(written));
    // The SchemaVersion row is left out of the count; twelve means every key has exactly one row,
    // whether it was updated or created.
    QCOMPARE(count(s.f, "select count(*) from setup where s_name <> 'SchemaVersion'"),
             qint64(kKeys.size()));
    // The screen's transaction goes on for the next Save.
    QVERIFY(s.fm->DmSetup()->TMain.active());

    // A screen opened afterwards shows what was saved.
    s.close();
    // The close and reopen build a new form, so the checks below read committed data and not the
    // old form's state.
    s.open();
    QCOMPARE(s.fm->eSiteName->text(), texts[0]);
    QCOMPARE(s.fm->eAddress->toPlainText(), texts[2]);
    QCOMPARE(s.fm->cbAccCodes->isChecked(), accCodes);
    QCOMPARE(s.fm->cbJobCodes->isChecked(), jobCodes);
    QCOMPARE(s.fm->eTopMargin->value(), topMargin);
    QCOMPARE(s.fm->PONumberOrder(), poNumber);
    QCOMPARE(s.fm->eDecimals->value(), decimals);
    QCOMPARE(s.fm->TaxTextChoice(), taxText);
}

void TestSetup::saveKeepsWhatAnotherWorkstationSaved_data()
{
    // The three rows cover a text key, a flag and a number.
    QTest::addColumn<QString>("theirKey");
    QTest::addColumn<QString>("theirValue");
    QTest::newRow("order prefix") << "OrderPrefix"
                                  << "A-";
    QTest::newRow("coding switch") << "UseAccCode"
                                   << "True";
    QTest::newRow("decimals") << "UnitDecimals"
                              << "3";
}

// Another workstation saves one key after this screen showed the settings; this
// screen's Save of another key leaves it as they saved it.
void TestSetup::saveKeepsWhatAnotherWorkstationSaved()
{
    QFETCH(QString, theirKey);
    QFETCH(QString, theirValue);
    Screen s;
    store(s.f, kQuiet);
    s.open();
    // This update goes through the fixture and commits outside the screen's transaction, after the
    // screen has already read its values.
    exec(s.f, "update setup set s_param = :1 where s_name = :2", {theirValue, theirKey});
    s.fm->eSiteContact->setText("Mine");
    s.fm->baSave->trigger();
    QVERIFY(s.idle());
    QCOMPARE(value(s.f, "select s_param from setup where s_name = :1", {theirKey}).toString(),
             theirValue);
    QCOMPARE(value(s.f, "select s_param from setup where s_name = 'ContactName'").toString(),
             QStringLiteral("Mine"));
    // A second Save writes nothing the user did not change since the first.
    exec(s.f, "update setup set s_param = 'Theirs' where s_name = 'ContactName'");
    s.fm->ePhone->setText("555");
    s.fm->baSave->trigger();
    QCOMPARE(value(s.f, "select s_param from setup where s_name = 'ContactName'").toString(),
             QStringLiteral("Theirs"));
}

void TestSetup::sameSettingSavedOnAnotherWorkstation_data()
{
    QTest::addColumn<DatabasePlace>("place");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("theirValue");
    // name is the display name quoted in the message, which differs from the key.
    QTest::addColumn<QString>("name"); // the setting's name in the message
    QTest::addColumn<QString>("mine"); // the stored form of this screen's edit
    QTest::addColumn<kit::MsgButton>("answer");
    // Every case runs against both an embedded and a server database; where is the plain C string
    // used by %s in the row name.
    for (const auto &[place, where] : {std::pair{DatabasePlace::Embedded, "embedded"},
                                       std::pair{DatabasePlace::Server, "server"}}) {
        QTest::addRow("%s, phone, keep the edits", where) << place << "ContactPhone"
                                                          << "555 0100"
                                                          << "Contact Phone"
                                                          << "555 0199" << MsgButton::No;
        QTest::addRow("%s, phone, reload", where) << place << "ContactPhone"
                                                  << "555 0100"
                                                  << "Contact Phone"
                                                  << "555 0199" << MsgButton::Yes;
        // The coding switch row stores "True" here, but the test overwrites mine with "False", the
        // stored form of the unticked box.
        QTest::addRow("%s, coding switch", where) << place << "UseAccCode"
                                                  << "False"
                                                  << "Use Account Codes"
                                                  << "True" << MsgButton::No;
        QTest::addRow("%s, decimals", where) << place << "UnitDecimals"
                                             << "4"
                                             << "Unit Price Decimals"
                                             << "3" << MsgButton::Yes;
    }
}

// Two workstations change the same setting: the one saving second is told which
// setting the other saved, and writes none of its edits over it.
void TestSetup::sameSettingSavedOnAnotherWorkstation()
{
    QFETCH(DatabasePlace, place);
    QFETCH(QString, key);
    QFETCH(QString, theirValue);
    QFETCH(QString, name);
    QFETCH(QString, mine);
    QFETCH(kit::MsgButton, answer);
    Screen s(place);
    // Only three keys are stored; the rest are created empty at opening, so ContactName starts
    // empty.
    store(s.f, {{"UnitDecimals", "2"}, {"ContactPhone", "555 0000"}, {"UseAccCode", "True"}});
    s.open();
    s.fm->bCancelClick(); // opened pending: the phone is filled in
    // The other workstation commits its value after this screen has shown the stored one.
    exec(s.f, "update setup set s_param = :1 where s_name = :2", {theirValue, key});

    if (key == "ContactPhone") {
        // The phone text is selected and then replaced by typed keys, so the edit goes through
        // real key events.
        s.fm->ePhone->selectAll();
        QTest::keyClicks(s.fm->ePhone, mine);
    } else if (key == "UseAccCode") {
        s.fm->cbAccCodes->setFocus();
        // The space key toggles the box from its stored "True" to unticked.
        QTest::keyClick(s.fm->cbAccCodes, Qt::Key_Space);
        QVERIFY(!s.fm->cbAccCodes->isChecked());
        mine = "False";
        s.fm->eSiteName->setText("Ours"); // the box alone leaves nothing pending
    } else {
        s.fm->eDecimals->setFocus();
        // The Up arrow raises the stored 2 to 3, the value held in mine for this row.
        QTest::keyClick(s.fm->eDecimals, Qt::Key_Up);
        QCOMPARE(s.fm->eDecimals->value(), 3);
    }
    // Another setting changed with it is not saved either.
    s.fm->eSiteContact->setText("Also mine");
    QVERIFY(s.pending());
    // Expects one confirmation naming the setting, answered with the row's button.
    s.seam.expect(MsgType::Confirmation,
                  QStringLiteral("The setting \"%1\" was changed on another workstation after it "
                                 "was shown here, so your changes were not saved.\n\nReload it "
                                 "from the database? Your changes will be lost. Choose No to keep "
                                 "them on screen.")
                      .arg(name),
                  answer);
    s.fm->baSave->trigger();
    QVERIFY(s.seam.allExpectedShown());
    // Their value stands, ContactName stays empty both as committed and inside the screen's
    // transaction, so nothing of this Save was written even uncommitted.
    QCOMPARE(value(s.f, "select s_param from setup where s_name = :1", {key}).toString(),
             theirValue);
    QCOMPARE(value(s.f, "select s_param from setup where s_name = 'ContactName'").toString(),
             QString());
    QCOMPARE(s.inScreen("select s_param from setup where s_name = 'ContactName'").toString(),
             QString());

    if (answer == MsgButton::No) {
        // The edits stay on screen, pending; saving again is refused again.
        QVERIFY(s.pending());
        QCOMPARE(s.fm->eSiteContact->text(), QStringLiteral("Also mine"));
        if (key == "ContactPhone")
            QCOMPARE(s.fm->ePhone->text(), mine);
        // Only the start of the message is matched this time; the answer is No again.
        s.seam.expectPrefix(MsgType::Confirmation,
                            QStringLiteral("The setting \"%1\" was changed").arg(name),
                            MsgButton::No);
        s.fm->baSave->trigger();
        QVERIFY(s.seam.allExpectedShown());
        QCOMPARE(value(s.f, "select s_param from setup where s_name = :1", {key}).toString(),
                 theirValue);
        return;
    }
    // Reloaded: the other workstation's value is shown, and a new edit saves.
    QVERIFY(s.idle());
    QCOMPARE(s.fm->eSiteContact->text(), QString());
    if (key == "ContactPhone") {
        QCOMPARE(s.fm->ePhone->text(), theirValue);
        s.fm->ePhone->setText(mine);
    } else {
        QCOMPARE(s.fm->eDecimals->value(), theirValue.toInt());
        s.fm->eDecimals->setValue(mine.toInt());
    }
    // After the reload the screen holds the other workstation's value as its base, so this edit is
    // saved without a question.
    s.fm->baSave->trigger();
    QVERIFY(s.idle());
    // The key now holds this screen's stored form, e.g. "555 0199" or "3".
    QCOMPARE(value(s.f, "select s_param from setup where s_name = :1", {key}).toString(), mine);
}

void TestSetup::checkBoxOrChoiceAloneIsSaved_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("written");
    QTest::newRow("account codes") << "cbAccCodes"
                                   << "UseAccCode"
                                   << "True";
    QTest::newRow("job codes") << "cbJobCodes"
                               << "UseJobCode"
                               << "True";
    QTest::newRow("PO number after saving") << "rbAfterSaving"
                                            << "PONumOrder"
                                            << "1";
    QTest::newRow("USA tax text") << "rbTaxUSA"
                                  << "TaxText"
                                  << "1";
}

// Clicking one box or radio button leaves the screen idle, yet Save still writes it.
void TestSetup::checkBoxOrChoiceAloneIsSaved()
{
    QFETCH(QString, control);
    QFETCH(QString, key);
    QFETCH(QString, written);
    Screen s;
    store(s.f, kQuiet);
    s.open();
    QVERIFY(s.idle());
    // QAbstractButton covers both the check boxes and the radio buttons named in the data.
    auto *button = s.fm->findChild<QAbstractButton *>(control);
    QVERIFY(button);
    button->click();
    QVERIFY(button->isChecked());
    // Boxes and choices have no change handler: the screen is not marked pending.
    QVERIFY(s.idle());
    // The key was created empty at opening and stays empty until Save.
    QCOMPARE(value(s.f, "select s_param from setup where s_name = :1", {key}).toString(),
             QString());

    // Save is still offered through its command (F9, the menu).
    s.fm->baSave->trigger();
    // The triggered Save writes the toggled control although the modified flag was never set.
    QCOMPARE(value(s.f, "select s_param from setup where s_name = :1", {key}).toString(), written);
    // The untouched decimals keep their stored "0".
    QCOMPARE(value(s.f, "select s_param from setup where s_name = 'UnitDecimals'").toString(),
             QStringLiteral("0"));
}

void TestSetup::unreadableNumberGoesToTheErrorHandler_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("control");
    // The default for PONumOrder and TaxText is the first radio button, read as 0.
    QTest::addColumn<int>("shown");     // the key's default
    QTest::addColumn<QString>("saved"); // what Save writes over it
    QTest::newRow("top margin") << "POrderTopMargin"
                                << "eTopMargin" << 0 << "0";
    QTest::newRow("PO number order") << "PONumOrder"
                                     << "rgPONumberOrd" << 0 << "0";
    QTest::newRow("unit decimals") << "UnitDecimals"
                                   << "eDecimals" << 2 << "2";
    QTest::newRow("tax text") << "TaxText"
                              << "rgTaxText" << 0 << "0";
}

void TestSetup::unreadableNumberGoesToTheErrorHandler()
{
    QFETCH(QString, key);
    QFETCH(QString, control);
    QFETCH(int, shown);
    QFETCH(QString, saved);
    Screen s;
    // Every other number is stored as something other than its default, so a key
    // left unread would show.
    Rows stored{{"SiteName", "Depot"}, {"POrderTopMargin", "9"}, {"PONumOrder", "1"},
                {"UnitDecimals", "5"}, {"TaxText", "1"},         {"UseJobCode", "True"}};
    // Only the key named by the row gets the non-numeric text.
    for (QStringList &row : stored)
        if (row[0] == key)
            row[1] = QStringLiteral("x1");
    store(s.f, stored);
    s.open();

    // The screen opens; the conversion error went to the application's handler once.
    QVERIFY(s.fm);
    // The conversion error reached the handler exactly once, as one message.
    QCOMPARE(handledFailures(), QStringList{"'x1' is not a valid integer value"});
    // Cleared here so that cleanup does not fail the test for the expected failure.
    handledFailures().clear();
    // Maps a control name to the number it shows; the two radio groups are read through
    // PONumberOrder and TaxTextChoice.
    const auto numberShown = [&](const QString &name) {
        if (name == "eTopMargin")
            return s.fm->eTopMargin->value();
        if (name == "eDecimals")
            return s.fm->eDecimals->value();
        if (name == "rgPONumberOrd")
            return s.fm->PONumberOrder();
        return s.fm->TaxTextChoice();
    };
    QCOMPARE(numberShown(control), shown);
    // The keys after the unreadable one were still read.
    const QMap<QString, int> others{
        {"eTopMargin", 9}, {"rgPONumberOrd", 1}, {"eDecimals", 5}, {"rgTaxText", 1}};
    for (auto it = others.begin(); it != others.end(); ++it)
        if (it.key() != control)
            QCOMPARE(numberShown(it.key()), it.value());
    QCOMPARE(s.fm->eSiteName->text(), QStringLiteral("Depot"));
    QVERIFY(s.fm->cbJobCodes->isChecked());
    // All twelve keys exist in the screen's transaction, so the keys were still created after the
    // failure.
    QCOMPARE(s.inScreen("select count(*) from setup where s_name <> 'SchemaVersion'").toLongLong(),
             qint64(kKeys.size()));

    // Save writes the shown value over the unreadable one.
    s.fm->bSaveClick();
    QCOMPARE(value(s.f, "select s_param from setup where s_name = :1", {key}).toString(), saved);

    // Cancel reads the keys again, now without failure.
    s.fm->bCancelClick();
    QVERIFY(handledFailures().isEmpty());
}

void TestSetup::cancelShowsTheStoredValuesAgain()
{
    Screen s;
    // Five keys are stored; the other seven are created empty when the screen opens.
    store(s.f, {{"SiteName", "Stored"},
                {"OrderAddress", "A\r\nB"},
                {"UseAccCode", "True"},
                {"UnitDecimals", "3"},
                {"TaxText", "0"}});
    s.open();
    s.fm->eSiteName->setText("Typed");
    s.fm->eAddress->setPlainText("Other");
    s.fm->cbAccCodes->setChecked(false);
    s.fm->eDecimals->setValue(7);
    s.radio("rbTaxUSA")->click();
    s.radio("rbAfterSaving")->click();

    s.fm->bCancelClick();
    QCOMPARE(s.fm->eSiteName->text(), QStringLiteral("Stored"));
    QCOMPARE(s.fm->eAddress->toPlainText(), QStringLiteral("A\nB"));
    QVERIFY(s.fm->cbAccCodes->isChecked());
    QCOMPARE(s.fm->eDecimals->value(), 3);
    QCOMPARE(s.fm->TaxTextChoice(), 0);
    QCOMPARE(s.fm->PONumberOrder(), 0);
    // Showing the stored values again is no change.
    QVERIFY(s.idle());
    // Nothing typed was written; only the keys that were missing are there, empty.
    QCOMPARE(count(s.f, "select count(*) from setup where s_name <> 'SchemaVersion'"),
             qint64(kKeys.size()));
    // Twelve keys minus the five stored ones leaves seven empty rows, all of them created at
    // opening.
    QCOMPARE(count(s.f, "select count(*) from setup where s_param = ''"), qint64(kKeys.size()) - 5);
    QCOMPARE(value(s.f, "select s_param from setup where s_name = 'SiteName'").toString(),
             QStringLiteral("Stored"));

    // A Cancel with nothing changed leaves the screen quiet.
    s.fm->bCancelClick();
    QVERIFY(s.idle());
    QCOMPARE(s.fm->eSiteName->text(), QStringLiteral("Stored"));
}

void TestSetup::failedSaveStaysPendingAndCancelUndoesIt()
{
    Screen s;
    // SiteName comes before OrderPrefix in the key order, so it is written before the refused
    // value.
    store(s.f, {{"SiteName", "Before"}, {"OrderPrefix", "P"}});
    // The database refuses one value; the keys before it are written by then.
    exec(s.f, "alter table setup add constraint ck_setup_test check (s_param is distinct from "
              "'Refused')");
    s.open();
    s.fm->eSiteName->setText("After");
    s.fm->ePrefix->setText("Refused");
    // Called directly, the slot lets the database error escape to the caller.
    QVERIFY_THROWS_EXCEPTION(fb::FbError, s.fm->bSaveClick());
    // Nothing committed, and the changes stay pending for another try or Cancel.
    QVERIFY(s.pending());
    // Committed data still holds "Before", while the screen's transaction already holds "After":
    // the partial write stays uncommitted.
    QCOMPARE(value(s.f, "select s_param from setup where s_name = 'SiteName'").toString(),
             QStringLiteral("Before"));
    QCOMPARE(s.inScreen("select s_param from setup where s_name = 'SiteName'").toString(),
             QStringLiteral("After"));

    s.fm->bCancelClick();
    // Cancel discards the uncommitted write in the screen's transaction as well as resetting the
    // edits.
    QCOMPARE(s.inScreen("select s_param from setup where s_name = 'SiteName'").toString(),
             QStringLiteral("Before"));
    QCOMPARE(s.fm->eSiteName->text(), QStringLiteral("Before"));
    QCOMPARE(s.fm->ePrefix->text(), QStringLiteral("P"));
    // Corrected, the next Save goes through.
    s.fm->ePrefix->setText("Q");
    s.fm->bSaveClick();
    QVERIFY(s.idle());
    QCOMPARE(value(s.f, "select s_param from setup where s_name = 'OrderPrefix'").toString(),
             QStringLiteral("Q"));
}

void TestSetup::addressKeepsToWhatTheTableHolds_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // A line feed is stored as CRLF and takes two of the 254 places: "ab\n" repeated 100 times
    // gives 63 full "ab\r\n" lines (252 places) plus "ab" (254); the next break would need 256.
    const QString x253(253, u'x');
    QTest::newRow("one long line") << QString(300, u'x') << QString(254, u'x');
    QTest::newRow("exactly full") << QString(254, u'y') << QString(254, u'y');
    QTest::newRow("line breaks count two")
        << QString("ab\n").repeated(100) << QString("ab\r\n").repeated(63) + "ab";
    // 253 x's plus a break would need 255 places, so the break is dropped, and the "yy" after it
    // with it.
    QTest::newRow("a break with one place left") << x253 + "\nyy" << x253;
    // The emoji takes two UTF-16 units, so 253 plus 2 would be 255; it is dropped whole rather
    // than split.
    QTest::newRow("no character split")
        << QString(253, u'z') + QString::fromUcs4(U"\U0001F600") << QString(253, u'z');
}

void TestSetup::addressKeepsToWhatTheTableHolds()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Screen s;
    s.open();
    s.fm->eAddress->setFocus();
    // insertPlainText inserts at the cursor, the same way a paste does.
    s.fm->eAddress->insertPlainText(typed);
    s.fm->bSaveClick();
    const QString written =
        value(s.f, "select s_param from setup where s_name = 'OrderAddress'").toString();
    QCOMPARE(written, stored);

    // Typing on at the end of a full address adds nothing.
    s.fm->eAddress->moveCursor(QTextCursor::End);
    const QString before = s.fm->eAddress->toPlainText();
    // Only rows whose stored address reached the limit check typing; the two rows stored at 253
    // skip this part.
    if (written.size() == TFmSetup::MaxValueLength) {
        QTest::keyClicks(s.fm->eAddress, "more");
        QCOMPARE(s.fm->eAddress->toPlainText(), before);
    }
}

void TestSetup::saveRefreshesTheCodingFlags()
{
    Screen s;
    // On a fresh database both flags load as false.
    s.f.dm->LoadCodingFlags();
    QVERIFY(!s.f.dm->UseAccCode);
    QVERIFY(!s.f.dm->UseJobCode);
    s.open();
    s.fm->cbAccCodes->setChecked(true);
    // Not before Save.
    QVERIFY(!s.f.dm->UseAccCode);
    s.fm->bSaveClick();
    // Save reloads the data module's coding flags, so the new value is seen without a restart.
    QVERIFY(s.f.dm->UseAccCode);
    QVERIFY(!s.f.dm->UseJobCode);

    s.fm->cbAccCodes->setChecked(false);
    s.fm->cbJobCodes->setChecked(true);
    s.fm->bSaveClick();
    QVERIFY(!s.f.dm->UseAccCode);
    QVERIFY(s.f.dm->UseJobCode);
}

void TestSetup::authoriseAllTouchesOnlyUnauthorisedOrders()
{
    Screen s;
    const QDateTime earlier(QDate(2020, 5, 6), QTime(10, 0));
    // Orders 1 and 2 are unauthorised with 'F'; order 3 is already authorised with an earlier date
    // and no user; orders 4 and 5 hold '' and NULL.
    exec(s.f, "insert into orders (o_id, o_authorised) values (1, 'F')");
    exec(s.f, "insert into orders (o_id, o_authorised) values (2, 'F')");
    exec(s.f,
         "insert into orders (o_id, o_authorised, o_authorise_date, o_authorised_user_id) "
         "values (3, 'T', :1, null)",
         {earlier});
    exec(s.f, "insert into orders (o_id, o_authorised) values (4, '')");
    exec(s.f, "insert into orders (o_id, o_authorised) values (5, null)");
    s.open();
    // Each line reads "id flag date user", with the flag quoted so that '' and NULL can be told
    // apart.
    const auto rows = [&] {
        QStringList list;
        for (int id = 1; id <= 5; ++id) {
            const QVariant flag =
                value(s.f, "select o_authorised from orders where o_id = :1", {id});
            const QVariant date =
                value(s.f, "select o_authorise_date from orders where o_id = :1", {id});
            const QVariant user =
                value(s.f, "select o_authorised_user_id from orders where o_id = :1", {id});
            list << QStringLiteral("%1 %2 %3 %4")
                        .arg(id)
                        .arg(flag.isNull() ? "<null>" : "'" + flag.toString() + "'",
                             date.isNull() ? "<null>" : date.toDateTime().toString(Qt::ISODate),
                             user.isNull() ? "<null>" : user.toString());
        }
        return list;
    };
    // Authorised orders get today's date at midnight, so the comparison builds the same text.
    const QString today = QDate::currentDate().startOfDay().toString(Qt::ISODate);
    QTest::mouseClick(s.fm->Button1, Qt::LeftButton);
    // Only the 'F' rows become 'T' with today and user 1; order 3 and the '' and NULL rows are
    // left untouched.
    QCOMPARE(rows(), QStringList({"1 'T' " + today + " 1", "2 'T' " + today + " 1",
                                  "3 'T' " + earlier.toString(Qt::ISODate) + " <null>",
                                  "4 '' <null> <null>", "5 <null> <null> <null>"}));

    // Back-dated by hand, so a second run that touched them would show.
    exec(s.f, "update orders set o_authorise_date = :1 where o_id in (1, 2)", {earlier});
    const QStringList afterFirst = rows();
    s.f.dm->UserId = 2;
    QTest::mouseClick(s.fm->Button1, Qt::LeftButton);
    QCOMPARE(rows(), afterFirst);
    QVERIFY(s.seam.shown().empty());
}

void TestSetup::resetDeletesTheStoredOrderLayout()
{
    Screen s;
    // Only the "Purchase Order" layout is deleted by the reset; "Accruals" must stay.
    exec(s.f, "insert into reports (report_name) values (:1)", {"Purchase Order"});
    exec(s.f, "insert into reports (report_name) values (:1)", {"Accruals"});
    s.open();
    QTest::mouseClick(s.fm->Button3, Qt::LeftButton);
    // Committed at once, without a question; other layouts stay.
    QCOMPARE(count(s.f, "select count(*) from reports where report_name = 'Purchase Order'"), 0);
    QCOMPARE(count(s.f, "select count(*) from reports where report_name = 'Accruals'"), 1);
    QVERIFY(s.seam.shown().empty());
    // The screen's transaction stays active after the committed reset.
    QVERIFY(s.fm->DmSetup()->TMain.active());
    // A second reset finds nothing to delete and is no failure.
    s.fm->Button3Click();
    QCOMPARE(count(s.f, "select count(*) from reports"), 1);
}

void TestSetup::withoutModifyRightNothingIsWritten_data()
{
    QTest::addColumn<QString>("update");
    QTest::newRow("modify right") << "T";
    QTest::newRow("view right only") << "F";
}

void TestSetup::withoutModifyRightNothingIsWritten()
{
    QFETCH(QString, update);
    const bool modify = update == QLatin1String("T");
    Screen s;
    // The right is changed before open(), so the screen starts with it.
    exec(s.f, "update permissions set p_can_update = :1 where p_name = 'obSetup'", {update});
    store(s.f, kQuiet);
    exec(s.f, "insert into orders (o_id, o_authorised) values (1, 'F')");
    exec(s.f, "insert into reports (report_name) values (:1)", {"Purchase Order"});
    s.open();
    s.fm->ApplyPermissions("obSetup");

    // Without the modify right, the boxes, the radio groups and all three action buttons are
    // disabled.
    for (QWidget *control : std::initializer_list<QWidget *>{
             s.fm->cbAccCodes, s.fm->cbJobCodes, s.fm->rgPONumberOrd, s.fm->rgTaxText,
             s.fm->Button1, s.fm->Button2, s.fm->Button3})
        QVERIFY2(control->isEnabled() == modify, qPrintable(control->objectName()));
    // The decimals spin box is made read-only instead of disabled.
    QCOMPARE(s.fm->eDecimals->isReadOnly(), !modify);
    // Typing into the edits without the modify right leaves them empty and the modified flag
    // false.
    QTest::keyClicks(s.fm->eSiteName, "Typed");
    QTest::keyClicks(s.fm->eAddress, "Typed");
    QCOMPARE(s.fm->eSiteName->text(), modify ? QStringLiteral("Typed") : QString());
    QCOMPARE(s.fm->eAddress->toPlainText(), modify ? QStringLiteral("Typed") : QString());
    QCOMPARE(s.fm->FModified, modify);

    // The actions refuse as well when reached without their buttons.
    s.fm->Button1Click();
    s.fm->Button3Click();
    // With the modify right, order 1 becomes 'T' and the stored layout is deleted.
    QCOMPARE(value(s.f, "select o_authorised from orders where o_id = 1").toString(),
             modify ? QStringLiteral("T") : QStringLiteral("F"));
    QCOMPARE(count(s.f, "select count(*) from reports"), modify ? 0 : 1);
    QVERIFY(s.seam.shown().empty());
}

void TestSetup::designerOpensAndTheScreenWaits()
{
    Screen s;
    s.open();
    QStringList opened;
    // This runner records the class of each dialog and returns Rejected instead of running the
    // dialog modally.
    kit::setDialogRunner([&](QDialog &dialog) {
        opened << QString::fromLatin1(dialog.metaObject()->className());
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(s.fm->Button2, Qt::LeftButton);
    // The designer ran and was closed before the click returned.
    QCOMPARE(opened, QStringList{"kit::report::ReportDesigner"});
    QVERIFY(s.fm->DmSetup()->TMain.active());
}

// QTEST_MAIN would make a plain QApplication; the screen's failures must reach the
// application's handler as they do in the application.
void TestSetup::pastedTextsKeepToOneLine_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("key");
    QTest::newRow("site name") << "eSiteName"
                               << "SiteName";
    QTest::newRow("contact name") << "eSiteContact"
                                  << "ContactName";
    QTest::newRow("contact phone") << "ePhone"
                                   << "ContactPhone";
    QTest::newRow("order prefix") << "ePrefix"
                                  << "OrderPrefix";
}

// A setting pasted with tabs or line breaks is stored on one line: the prefix goes
// into every order number, the others onto every printed order.
void TestSetup::pastedTextsKeepToOneLine()
{
    QFETCH(QString, edit);
    QFETCH(QString, key);
    Screen s;
    store(s.f, kQuiet);
    s.open();
    auto *field = s.fm->findChild<QLineEdit *>(edit);
    QVERIFY(field);
    field->setFocus();
    field->selectAll();
    // The clipboard text holds a tab, a CR LF pair and a control character.
    QGuiApplication::clipboard()->setText("AB\tC\r\nD\x01");
    QTest::keySequence(field, QKeySequence::Paste);
    // Each of the four characters becomes one space, so the CR LF pair becomes two spaces.
    QCOMPARE(field->text(), QStringLiteral("AB C  D "));
    s.fm->baSave->trigger();
    QVERIFY(s.idle());
    // The committed value keeps the spaces, exactly as shown in the edit.
    QCOMPARE(value(s.f, "select s_param from setup where s_name = :1", {key}).toString(),
             QStringLiteral("AB C  D "));
}

int main(int argc, char **argv)
{
    // The runner's return value becomes the process exit status.
    return runUnderApplication<TestSetup>(argc, argv);
}

#include "tst_setup.moc"
