// The vendor import screen: a supplier file chosen and read into the preview,
// the rows coloured and ticked, and the ticked rows saved into vendors, on real
// databases.

#include "app/Commands.h"
#include "fb/FbError.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "invoices/fVenImport.h"
#include "kit/Help.h"
#include "reference/dVendor.h"
#include "support/BiffWriter.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"
#include "support/SheetFiles.h"
#include "support/Widgets.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

using kit::MsgButton;
using kit::MsgType;
using State = TVenImportModel::RowState;

// Registers the button and row-state types with Qt's meta-type system; QTest::addColumn and QFETCH
// need this to carry them in the data tables of deleteKeyAsksFirst and
// previewInNameOrderWithStateColours.
Q_DECLARE_METATYPE(kit::MsgButton)
Q_DECLARE_METATYPE(TVenImportModel::RowState)

namespace {

// A committed vendor; returns its id.
qlonglong addVendor(DmFixture &f, const QString &name)
{
    // The second phone, fax and contact get fixed texts, so that saveCreatesAndUpdatesVendors can
    // check that an import overwriting this vendor leaves those three as they were; the user id 1
    // shows up again in the "Bob1" check.
    exec(f,
         "insert into vendors (v_id, v_name, v_phone2, v_fax2, v_contact_name2, v_user_id) "
         "values (gen_id(v_id, 1), :1, 'phone-2', 'fax-2', 'contact-2', 1)",
         {name});
    // The id is found by name, so each vendor a test adds needs a name of its own.
    return value(f, "select v_id from vendors where v_name = :1", {name}).toLongLong();
}

QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    // The counter is shared by every call in the process and is never reset, so each file gets a
    // new name (vendors1.csv, vendors2.csv, ...). A second import within one test therefore never
    // overwrites the file of the first.
    static int n = 0;
    const QString path = dir.filePath(QStringLiteral("vendors%1.csv").arg(++n));
    QFile file(path);
    // A file that cannot be opened, or a write of fewer bytes than given, aborts the whole run
    // through qFatal instead of failing a single test.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A file of count lines "Vendor NNNNNN,Contact,Street", written in reverse name order.
QByteArray numberedVendors(int count)
{
    QByteArray bytes;
    // Counting down writes the lines in reverse name order, so the preview's sorting is what puts
    // "Vendor 000001" first. Padding to six digits makes text order agree with number order, for
    // example "Vendor 000009" before "Vendor 000010", for counts up to 999999.
    for (int i = count; i >= 1; --i)
        bytes += "Vendor " + QByteArray::number(i).rightJustified(6, '0') + ",Contact,Street\r\n";
    return bytes;
}

// Gives the background each row state is expected to show. DoNotLoad gets an invalid QColor, which
// is also what Screen::colour returns for a cell without a background role. UpdateVendor follows
// the platform's tool-tip palette instead of a fixed value.
QColor colourOf(State state)
{
    switch (state) {
    case State::NewVendor:
        return QColor(0xC7, 0xFE, 0xEA); // 15400647 as 0x00BBGGRR
    case State::DuplicateVendor:
        return QColor(0xDD, 0xDD, 0xFF); // 16768477
    case State::UpdateVendor:
        return QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipBase);
    case State::DoNotLoad:
        break;
    }
    return QColor();
}

// Clicks as the window system delivers them, so that a double click comes after
// a press and a release of its own.
void clickAt(QWidget *viewport, QPoint at)
{
    // The point is mapped from viewport to window coordinates and sent to the top-level QWindow,
    // so the click passes through Qt's normal mouse handling down to the viewport.
    QWidget *window = viewport->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      viewport->mapTo(window, at));
}

void doubleClickAt(QWidget *viewport, QPoint at)
{
    QWidget *window = viewport->window();
    // This goes the same way as clickAt, so the view gets the press, release and double-click
    // sequence a real double click makes.
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       viewport->mapTo(window, at));
}

bool toolbarShown(QToolButton *button)
{
    // Looks for the QAction held in the button's "toolbarAction" property and reports whether it
    // is visible; without that property or action the answer is false. The visibility of that
    // action, not of the widget, decides whether the button takes a place in the tool bar.
    auto *action = qobject_cast<QAction *>(button->property("toolbarAction").value<QObject *>());
    return action && action->isVisible();
}

// The import screen on a fresh database, closed the way the main window closes it.
struct Screen {
    // Members are built in declaration order, so the fixture, seam and folder exist before the
    // screen is made. model can take fm->VendorModel because fm is declared before it.
    Screen() : fm(new TFmVenImport(nullptr)), model(fm->VendorModel) {}
    // The destructor body runs before the members are destroyed, so the screen is closed and
    // deleted while its database fixture and seam still exist.
    ~Screen()
    {
        fm->FormClose();
        delete fm;
    }

    // Chooses the file in the file dialog and runs "Import from CSV File".
    void importFile(const QString &path)
    {
        // The next file dialog the screen opens returns this path; the action then runs the import
        // as a menu click would.
        seam.queueFileName(path);
        fm->ImportfromCSVFile1->trigger();
    }
    // Each call writes a file of its own in the screen's temporary folder (see writeFile) and
    // imports it.
    void importText(const QByteArray &bytes) { importFile(writeFile(dir, bytes)); }

    QStringList names() const
    {
        // Reads the name column from the model in row order, so the result shows the preview's
        // sorting.
        QStringList list;
        for (int r = 0; r < model->rowCount(); ++r)
            list << model->index(r, TVenImportModel::cName).data().toString();
        return list;
    }
    // Returns -1 for a name not in the preview.
    int row(const QString &name) const { return int(names().indexOf(name)); }
    // Ticks as "T" and "F" in row order.
    QString ticks() const
    {
        // One letter per row, for example "FTFT" when rows 1 and 3 are ticked and rows 0 and 2 are
        // not.
        QString s;
        for (int r = 0; r < model->rowCount(); ++r)
            s += model->index(r, TVenImportModel::cImport).data(Qt::CheckStateRole).toInt() ==
                         Qt::Checked
                     ? u'T'
                     : u'F';
        return s;
    }
    QColor colour(int r, int column = TVenImportModel::cName) const
    {
        // An invalid QColor comes back when the cell has no background role, which is how a
        // DoNotLoad row shows.
        const QVariant v = model->index(r, column).data(Qt::BackgroundRole);
        return v.isValid() ? v.value<QBrush>().color() : QColor();
    }
    void tick(int r, bool on)
    {
        // Ticks through the model's check-state role, as a click on the box would. A refusal from
        // setData fails the test here.
        QVERIFY(model->setData(model->index(r, TVenImportModel::cImport),
                               on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
    }
    void showOnScreen()
    {
        // Waiting until the window is exposed is needed before visualRect positions, clicks and
        // context-menu points can be used.
        fm->resize(1000, 600);
        fm->show();
        QVERIFY(QTest::qWaitForWindowExposed(fm));
    }

    DmFixture f;
    ScriptedSeam seam;
    QTemporaryDir dir;
    TFmVenImport *fm;
    TVenImportModel *model;
};

} // namespace

class TestVenImportScreen : public QObject {
    Q_OBJECT

private slots:
    // Each private slot is a test; a slot with a matching _data slot runs once for each row that
    // data slot adds.
    void screenFrame();
    void recordCommandsStayHidden_data();
    void recordCommandsStayHidden();
    void previewInNameOrderWithStateColours_data();
    void previewInNameOrderWithStateColours();
    void popupCommands_data();
    void popupCommands();
    void popupOpensOnTheClickedRow();
    void doubleClickTicks_data();
    void doubleClickTicks();
    void deleteKeyAsksFirst_data();
    void deleteKeyAsksFirst();
    void saveCreatesAndUpdatesVendors();
    void notLoadableRowsAreMarkedBeforeSave();
    void possibleDuplicatesAreMarkedForTheUser();
    void refusedRowIsNamedAndNothingIsSaved();
    void brokenFileShowsTheLine_data();
    void brokenFileShowsTheLine();
    void noFileChosenStillMarksDuplicates();
    void spreadsheetImport_data();
    void spreadsheetImport();
    void unreadableSpreadsheet_data();
    void unreadableSpreadsheet();
    void markingRunsEvenWithoutAFile();
    void largeFileShowsProgress_data();
    void largeFileShowsProgress();
    void largeSaveShowsProgress_data();
    void largeSaveShowsProgress();
    void modelPassesTheTester();
};

void TestVenImportScreen::screenFrame()
{
    Screen s;
    // The same name comes back as the command table's formName in the last part of this test.
    QCOMPARE(s.fm->objectName(), QStringLiteral("FmVenImport"));
    QCOMPARE(s.fm->Label1->text(), QStringLiteral("Import Vendors"));
    QCOMPARE(s.fm->MainMenu1->title(), QStringLiteral("&Import"));
    QVERIFY(s.fm->GroupBox1->findChild<QTableView *>("gVendors"));
    QCOMPARE(s.fm->gVendors->model(), s.model);
    QCOMPARE(s.fm->gVendors->selectionBehavior(), QAbstractItemView::SelectRows);
    // The captions are listed in column order; column 0 is the tick column, and the last one holds
    // the reason a row cannot be loaded or a remark about it.
    const QStringList captions{"Import",    "Vendor Name", "Contact Name", "Address 1",
                               "Address 2", "Address 3",   "Address 4",    "Address 5",
                               "Phone",     "Fax",         "Reason"};
    QCOMPARE(s.model->columnCount(), int(captions.size()));
    for (int c = 0; c < captions.size(); ++c)
        QCOMPARE(s.model->headerData(c, Qt::Horizontal).toString(), captions[c]);

    // The "Import Data" button in the screen's tool bar, with its drop-down.
    QVERIFY(s.fm->TB97->findChild<QToolButton *>("tbImport"));
    QCOMPARE(s.fm->tbImport->toolTip(), QStringLiteral("Import Data"));
    QCOMPARE(s.fm->tbImport->menu(), s.fm->pmImport);
    // A disabled entry gets " (disabled)" added, so an import command that starts disabled would
    // make this comparison fail.
    QStringList dropDown;
    for (QAction *a : s.fm->pmImport->actions())
        dropDown << a->text() + (a->isEnabled() ? "" : " (disabled)");
    QCOMPARE(dropDown, (QStringList{"&Import from CSV File", "Import from MS &Excel File"}));

    // Separators are written as "-", so the comparison also checks where the pop-up's separator
    // falls.
    QStringList popup;
    for (QAction *a : s.fm->pmVendors->actions())
        popup << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(popup, (QStringList{"Import Vendor", "Don't Import Vendor", "-", "Select All Vendors",
                                 "Un-Select all Vendors"}));
    // The pop-up's default command is Import Vendor.
    QCOMPARE(s.fm->pmVendors->defaultAction(), s.fm->ImportVendor1);

    auto *legend = s.fm->GroupBox1->findChild<QGroupBox *>("gbLegend");
    QVERIFY(legend);
    QCOMPARE(legend->title(), QStringLiteral("Legend"));
    // Each legend label is paired with the row state whose colour it shows. They are checked in
    // the order of the texts list below.
    const std::pair<QLabel *, State> entries[] = {{s.fm->lNewVendor, State::NewVendor},
                                                  {s.fm->lDuplicateVendor, State::DuplicateVendor},
                                                  {s.fm->lUpdateVendor, State::UpdateVendor},
                                                  {s.fm->lDoNotLoad, State::DoNotLoad}};
    const QStringList texts{"New Vendor", "Duplicate Vendor", "Update Vendor", "Do Not Load"};
    for (int i = 0; i < 4; ++i) {
        const auto &[label, state] = entries[i];
        QCOMPARE(label->text(), texts[i]);
        QVERIFY(legend->isAncestorOf(label));
        // DoNotLoad has no colour of its own, so its label is expected to show the palette's Base
        // colour as its Window colour.
        const QColor expected =
            colourOf(state).isValid() ? colourOf(state) : label->palette().color(QPalette::Base);
        QCOMPARE(label->palette().color(QPalette::Window), expected);
    }
    // A freshly made screen has nothing pending, so Save starts disabled.
    QVERIFY(!s.fm->FModified);
    QVERIFY(!s.fm->bSave->isEnabled());

    // Help topic 50.
    QTemporaryDir helpDir;
    // A help folder holding only an index page and topic 50 is built here. The check on the source
    // file name then shows which topic the Help button asked for.
    for (const char *topic : {"index.html", "50.html"}) {
        QFile file(helpDir.filePath(topic));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("<html><body>") + topic + "</body></html>");
    }
    Help::setFolder(helpDir.path());
    s.fm->bHelp->click();
    QTextBrowser *help = helpWindow();
    QVERIFY(help);
    QCOMPARE(help->source().fileName(), QStringLiteral("50.html"));
    // Closing the help windows and clearing the folder keeps this help setup away from the tests
    // that follow.
    Help::closeAll();
    Help::setFolder(QString());

    // The main window's command makes this screen.
    const Command *command = FindCommand("obImportVen");
    // The command must exist and have a factory before it can be called.
    QVERIFY(command && command->factory);
    // The unique_ptr deletes the screen at the end of the test, after FormClose has run on it.
    std::unique_ptr<TFmBaseChild> made(command->factory(nullptr, Commands()));
    QVERIFY(qobject_cast<TFmVenImport *>(made.get()));
    made->FormClose();
}

void TestVenImportScreen::recordCommandsStayHidden_data()
{
    // The rights are written as the texts "T" and "F" straight into the permission columns.
    QTest::addColumn<QStringList>("rights"); // update, insert, delete
    QTest::addColumn<bool>("saveShown");
    QTest::newRow("every right") << QStringList{"T", "T", "T"} << true;
    QTest::newRow("no update right") << QStringList{"F", "T", "T"} << false;
}

void TestVenImportScreen::recordCommandsStayHidden()
{
    QFETCH(QStringList, rights);
    QFETCH(bool, saveShown);
    Screen s;
    // The rights for the import command are changed before the screen is shown and before
    // ApplyPermissions reads them.
    exec(s.f,
         "update permissions set p_can_update = :1, p_can_insert = :2, p_can_delete = :3 "
         "where p_name = :4",
         {rights[0], rights[1], rights[2], "obImportVen"});
    // The screen and its tool bar must both be on the screen, because the checks below ask
    // isVisible, which is false for any widget that has not been shown.
    s.showOnScreen();
    s.fm->TB97->show();
    // The main window applies the rights after the screen is shown.
    s.fm->ApplyPermissions("obImportVen");
    // Add and Delete stay hidden and disabled in every row of data, the full set of rights
    // included.
    QVERIFY(!s.fm->baAdd->isVisible());
    QVERIFY(!s.fm->baDelete->isVisible());
    QVERIFY(!s.fm->baAdd->isEnabled());
    QVERIFY(!toolbarShown(s.fm->bAdd));
    QVERIFY(!toolbarShown(s.fm->bRemove));
    QVERIFY(!s.fm->bAdd->isVisible());
    QVERIFY(!s.fm->bRemove->isVisible());
    // Of the two separators, the one beside Add and Delete is hidden.
    const QList<QAction *> bar = s.fm->TB97->actions();
    // Lists the visible tool-bar entries by the object name of their widget, or by the action's
    // own name where the tool bar made no widget, with "-" for each separator.
    QStringList shown;
    for (QAction *a : bar)
        if (a->isVisible())
            shown << (a->isSeparator() ? QStringLiteral("-")
                      : s.fm->TB97->widgetForAction(a)
                          ? s.fm->TB97->widgetForAction(a)->objectName()
                          : a->objectName());
    // With every right the list is Save, Cancel, a separator, Help, a separator and the import
    // button. Without the update right, Save and Cancel drop out.
    const QStringList expected =
        saveShown ? QStringList{"bSave", "bCancel", "-", "bHelp", "-", "tbImport"}
                  : QStringList{"-", "bHelp", "-", "tbImport"};
    QCOMPARE(shown, expected);
    QCOMPARE(toolbarShown(s.fm->bSave), saveShown);
    QVERIFY(s.fm->tbImport->isVisible());
    // Rows read from a file could only wait for a Save the user may not make.
    QCOMPARE(s.fm->ImportfromCSVFile1->isEnabled(), saveShown);
    // The click handler is called directly, past the disabled action, to show that even then no
    // rows come in and nothing is left pending.
    if (!saveShown) {
        s.seam.queueFileName(writeFile(s.dir, "Acme Ltd\n"));
        s.fm->ImportfromCSVFile1Click();
        QCOMPARE(s.model->rowCount(), 0);
        QVERIFY(!s.fm->FModified);
    }

    // Their shortcuts are gone too, while Save's (F9) stays with the rights.
    QApplication::setActiveWindow(s.fm);
    QVERIFY(QTest::qWaitForWindowActive(s.fm));
    // The spies count how often each action fires, so that a shortcut that reaches its action
    // shows as a count of 1.
    QSignalSpy added(s.fm->baAdd, &QAction::triggered);
    QSignalSpy deleted(s.fm->baDelete, &QAction::triggered);
    QSignalSpy saved(s.fm->baSave, &QAction::triggered);
    // Ctrl+Insert and Ctrl+Delete are sent to the grid along with F9.
    QTest::keyClick(s.fm->gVendors, Qt::Key_Insert, Qt::ControlModifier);
    QTest::keyClick(s.fm->gVendors, Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClick(s.fm->gVendors, Qt::Key_F9);
    QCOMPARE(added.count(), 0);
    QCOMPARE(deleted.count(), 0);
    QCOMPARE(saved.count(), saveShown ? 1 : 0);
    QVERIFY(!s.fm->FModified);
}

void TestVenImportScreen::previewInNameOrderWithStateColours_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("tick"); // the tick the user sets after the import
    QTest::addColumn<State>("before");
    QTest::addColumn<State>("after");
    // before is the state right after the import and after is the state once the tick is set. An
    // existing name changes from DuplicateVendor to UpdateVendor when ticked. A new name changes
    // from NewVendor to DoNotLoad when unticked.
    QTest::newRow("existing, left unticked")
        << "Acme Ltd" << false << State::DuplicateVendor << State::DuplicateVendor;
    QTest::newRow("existing, ticked")
        << "Acme Ltd" << true << State::DuplicateVendor << State::UpdateVendor;
    QTest::newRow("new, left ticked") << "Zeta Co" << true << State::NewVendor << State::NewVendor;
    QTest::newRow("new, unticked") << "Zeta Co" << false << State::NewVendor << State::DoNotLoad;
    // A name matching an existing vendor in all but letter case counts as new.
    QTest::newRow("differs from an existing name in case only")
        << "acme ltd" << false << State::NewVendor << State::DoNotLoad;
}

void TestVenImportScreen::previewInNameOrderWithStateColours()
{
    QFETCH(QString, name);
    QFETCH(bool, tick);
    QFETCH(State, before);
    QFETCH(State, after);
    Screen s;
    addVendor(s.f, "Acme Ltd");
    addVendor(s.f, "Mid Traders");
    // The four lines are out of name order. The third has quoted fields, one of them holding a
    // comma. The last has an empty contact after its trailing comma.
    s.importText("Zeta Co,Zed\r\n"
                 "Acme Ltd,Ann,1 High St\r\n"
                 "\"Mid Traders\",\"Smith, Jones\"\r\n"
                 "acme ltd,\r\n");
    QVERIFY(s.seam.shown().empty());
    QCOMPARE(s.names(), (QStringList{"Acme Ltd", "acme ltd", "Mid Traders", "Zeta Co"}));
    QCOMPARE(s.model->index(s.row("Mid Traders"), TVenImportModel::cContact).data().toString(),
             QStringLiteral("Smith, Jones"));
    QCOMPARE(s.model->index(0, TVenImportModel::cAddress1).data().toString(),
             QStringLiteral("1 High St"));
    // The two names already in the database start unticked, and the two new names start ticked.
    QCOMPARE(s.ticks(), QStringLiteral("FTFT"));
    QVERIFY(s.fm->FModified);
    QVERIFY(s.fm->bSave->isEnabled());

    const int r = s.row(name);
    // Preview row r and Import().Rows()[r] are read as the same row, so the two lists are in the
    // same order.
    QCOMPARE(TVenImportModel::StateOf(s.fm->Import().Rows()[size_t(r)]), before);
    QCOMPARE(s.colour(r), colourOf(before));
    s.tick(r, tick);
    QCOMPARE(TVenImportModel::StateOf(s.fm->Import().Rows()[size_t(r)]), after);
    // Every cell of the row takes the state's colour.
    for (int c = 0; c < TVenImportModel::ColumnCount; ++c)
        QCOMPARE(s.colour(r, c), colourOf(after));
    // The model's own colour for a state matches the colour the test expects.
    QCOMPARE(TVenImportModel::StateColour(after), colourOf(after));
}

void TestVenImportScreen::popupCommands_data()
{
    QTest::addColumn<QString>("command");
    // The ticks column is the expected result after the command, one letter per row in name order;
    // pending says whether the command leaves something to save.
    QTest::addColumn<int>("focused"); // -1: no focused row
    QTest::addColumn<QString>("ticks");
    QTest::addColumn<bool>("pending");
    // Before: "Acme Ltd" (existing, unticked), "Beta" and "Gamma" (new, ticked).
    QTest::newRow("Import Vendor on the existing one") << "ImportVendor1" << 0 << "TTT" << true;
    // Without a current row, Import Vendor changes nothing and leaves nothing pending.
    QTest::newRow("Import Vendor without a focused row") << "ImportVendor1" << -1 << "FTT" << false;
    QTest::newRow("Don't Import Vendor") << "DontImportVendor1" << 2 << "FTF" << true;
    // Select All ticks the existing vendor as well.
    QTest::newRow("Select All Vendors, duplicates too")
        << "SelectAllVendors1" << 1 << "TTT" << true;
    QTest::newRow("Un-Select all Vendors") << "UnSelectallVendors1" << 1 << "FFF" << true;
}

void TestVenImportScreen::popupCommands()
{
    QFETCH(QString, command);
    QFETCH(int, focused);
    QFETCH(QString, ticks);
    QFETCH(bool, pending);
    Screen s;
    addVendor(s.f, "Acme Ltd");
    s.importText("Gamma\r\nBeta\r\nAcme Ltd\r\n");
    QCOMPARE(s.ticks(), QStringLiteral("FTT"));
    // Pending is cleared after the import, so that FModified afterwards shows only the command's
    // own effect.
    s.fm->SetEditState(false); // nothing pending before the command
    if (focused >= 0)
        s.fm->gVendors->setCurrentIndex(s.model->index(focused, TVenImportModel::cName));
    else
        s.fm->gVendors->setCurrentIndex(QModelIndex());
    auto *action = s.fm->pmVendors->findChild<QAction *>(command);
    QVERIFY(action);
    action->trigger();
    QCOMPARE(s.ticks(), ticks);
    // After any command, each row's check box agrees with the v_add flag of its import row.
    for (int r = 0; r < s.model->rowCount(); ++r)
        QCOMPARE(s.model->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked,
                 s.fm->Import().Rows()[size_t(r)].v_add);
    QCOMPARE(s.fm->FModified, pending);
    QCOMPARE(s.fm->bSave->isEnabled(), pending);
}

void TestVenImportScreen::popupOpensOnTheClickedRow()
{
    Screen s;
    s.importText("Alpha\r\nBeta\r\nGamma\r\n");
    s.showOnScreen();
    s.fm->gVendors->setCurrentIndex(s.model->index(0, TVenImportModel::cName));
    QWidget *viewport = s.fm->gVendors->viewport();
    // The point is the centre of row 2's contact cell while row 0 is current. The context-menu
    // event carries it to the viewport.
    const QPoint at =
        s.fm->gVendors->visualRect(s.model->index(2, TVenImportModel::cContact)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    // QTRY_VERIFY waits, through the event loop, for the pop-up to become visible.
    QTRY_VERIFY(s.fm->pmVendors->isVisible());
    // The row under the point became current before the menu opened, so the commands act on that
    // row.
    QCOMPARE(s.fm->gVendors->currentIndex().row(), 2);
    s.fm->DontImportVendor1->trigger();
    s.fm->pmVendors->close();
    // Gamma, on row 2, is the one that lost its tick.
    QCOMPARE(s.ticks(), QStringLiteral("TTF"));
}

void TestVenImportScreen::doubleClickTicks_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("on the name") << int(TVenImportModel::cName);
    QTest::newRow("on the check box") << int(TVenImportModel::cImport);
}

void TestVenImportScreen::doubleClickTicks()
{
    QFETCH(int, column);
    Screen s;
    addVendor(s.f, "Acme Ltd");
    s.importText("Acme Ltd\r\nBeta\r\n");
    QCOMPARE(s.ticks(), QStringLiteral("FT"));
    s.showOnScreen();
    // Gets the rectangle of row 0's cell in the column under test.
    const QRect cell = s.fm->gVendors->visualRect(s.model->index(0, column));
    // The middle of the cell: on the check column, that is where the box is drawn.
    QStyleOptionViewItem option;
    // The style is asked where it draws the check indicator inside that cell. This gives the point
    // a user would hit on the box, which need not be the centre of the cell.
    option.initFrom(s.fm->gVendors);
    option.rect = cell;
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    const QPoint at =
        column == TVenImportModel::cImport
            ? s.fm->gVendors->style()
                  ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, s.fm->gVendors)
                  .center()
            : cell.center();
    QVERIFY(cell.contains(at));
    // A double click on the existing, unticked Acme row ticks it, and the row takes the
    // UpdateVendor colour.
    doubleClickAt(s.fm->gVendors->viewport(), at);
    QCOMPARE(s.ticks(), QStringLiteral("TT"));
    QCOMPARE(s.colour(0), colourOf(State::UpdateVendor));
    // A double click on a ticked row leaves it ticked.
    doubleClickAt(s.fm->gVendors->viewport(), at);
    QCOMPARE(s.ticks(), QStringLiteral("TT"));
    // A single click on the box toggles it, as everywhere.
    if (column == TVenImportModel::cImport) {
        // On the box, a single click unticks the row again.
        clickAt(s.fm->gVendors->viewport(), at);
        QCOMPARE(s.ticks(), QStringLiteral("FT"));
    }
}

void TestVenImportScreen::deleteKeyAsksFirst_data()
{
    QTest::addColumn<MsgButton>("answer");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("OK removes the row") << MsgButton::Ok << QStringList{"Alpha", "Gamma"};
    QTest::newRow("Cancel keeps it") << MsgButton::Cancel << QStringList{"Alpha", "Beta", "Gamma"};
}

void TestVenImportScreen::deleteKeyAsksFirst()
{
    QFETCH(MsgButton, answer);
    QFETCH(QStringList, after);
    Screen s;
    s.importText("Gamma\r\nAlpha\r\nBeta\r\n");
    s.fm->SetEditState(false);
    s.fm->gVendors->setCurrentIndex(s.model->index(1, TVenImportModel::cName));
    // The seam answers the confirmation with this row's button and records that it was shown.
    s.seam.expect(MsgType::Confirmation, "Delete record?", answer);
    // Row 1 is Beta once the preview is sorted into Alpha, Beta, Gamma.
    QTest::keyClick(s.fm->gVendors, Qt::Key_Delete);
    QVERIFY(s.seam.allExpectedShown());
    QCOMPARE(s.names(), after);
    // The change is left pending only when the row was removed.
    QCOMPARE(s.fm->FModified, answer == MsgButton::Ok);
    // Nothing reached the database.
    QCOMPARE(s.f.count("select count(*) from vendors"), 0);
}

void TestVenImportScreen::saveCreatesAndUpdatesVendors()
{
    Screen s;
    const qlonglong acme = addVendor(s.f, "Acme Ltd");
    // The fields are name, contact, five address lines, phone and fax. "Skip Me" and "Other
    // Supplies" leave the rest of their fields empty.
    s.importText("Fresh Supplies,Bob,2 Lane,Town,,,,0333,0444\r\n"
                 "Acme Ltd,New Contact,1 Road,,,,,0111,0222\r\n"
                 "Skip Me,Nobody\r\n"
                 "Other Supplies\r\n");
    QCOMPARE(s.names(), (QStringList{"Acme Ltd", "Fresh Supplies", "Other Supplies", "Skip Me"}));
    s.tick(s.row("Acme Ltd"), true);
    s.tick(s.row("Skip Me"), false);
    QVERIFY(s.fm->bSave->isEnabled());

    // The Save action is triggered, as its shortcut or tool-bar button would trigger it.
    s.fm->baSave->trigger();
    QVERIFY(!s.fm->FModified);
    QVERIFY(!s.fm->bSave->isEnabled());
    QVERIFY(!s.fm->bCancel->isEnabled());
    // The three vendors are Acme updated, and Fresh Supplies and Other Supplies created; the
    // unticked Skip Me is left out.
    QCOMPARE(s.f.count("select count(*) from vendors"), 3);
    QCOMPARE(s.f.count("select count(*) from vendors where v_name = 'Skip Me'"), 0);
    // Every saved vendor, the one already there included, gets its own id as text in v_cfacs_code.
    QCOMPARE(s.f.count("select count(*) from vendors where v_cfacs_code = "
                       "cast(v_id as varchar(20))"),
             3);
    // The existing vendor is overwritten, except its second phone, fax and contact.
    const QString acmeRow = "select v_contact_name1 || '|' || v_phone1 || '|' || v_fax1 || '|' || "
                            "v_phone2 || '|' || v_fax2 || '|' || v_contact_name2 || '|' || "
                            "v_cfacs_code from vendors where v_id = :1";
    QCOMPARE(value(s.f, acmeRow, {acme}).toString(),
             QStringLiteral("New Contact|0111|0222|phone-2|fax-2|contact-2|%1").arg(acme));
    // The five address fields are joined with CRLF between them, so "1 Road" followed by four
    // empty lines reads "1 Road\r\n\r\n\r\n\r\n".
    QCOMPARE(
        value(s.f, "select cast(v_address as varchar(200)) from vendors where v_id = :1", {acme})
            .toString(),
        QStringLiteral("1 Road\r\n\r\n\r\n\r\n"));
    // The contact "Bob" is joined here with the user id 1.
    QCOMPARE(value(s.f, "select v_contact_name1 || v_user_id from vendors where v_name = :1",
                   {"Fresh Supplies"})
                 .toString(),
             QStringLiteral("Bob1"));
    // The vendors just made are existing ones now, still ticked to be loaded.
    QCOMPARE(s.colour(s.row("Fresh Supplies")), colourOf(State::UpdateVendor));
    QCOMPARE(s.colour(s.row("Other Supplies")), colourOf(State::UpdateVendor));
    QCOMPARE(s.colour(s.row("Acme Ltd")), colourOf(State::UpdateVendor));
    QCOMPARE(s.colour(s.row("Skip Me")), colourOf(State::DoNotLoad));
    // The preview stays after saving.
    QCOMPARE(s.model->rowCount(), 4);

    // A second save writes the same rows again and makes nothing new.
    s.fm->bSaveClick();
    QCOMPARE(s.f.count("select count(*) from vendors"), 3);
    QCOMPARE(s.f.count("select count(*) from vendors where v_name = 'Fresh Supplies'"), 1);
    QVERIFY(!s.fm->FModified);
}

void TestVenImportScreen::notLoadableRowsAreMarkedBeforeSave()
{
    Screen s;
    addVendor(s.f, "Acme Ltd");
    // The database holds vendor names of 50 characters; the preview keeps 250.
    s.importText("Alpha\r\n" + QByteArray(60, 'Z') + "\r\n,Nameless contact\r\nAcme Ltd\r\n");
    QVERIFY(s.seam.shown().empty());
    // The row without a name sorts first as an empty string, and the 60-character name sorts last.
    QCOMPARE(s.names(), (QStringList{"", "Acme Ltd", "Alpha", QString(60, u'Z')}));
    // Of the four rows, Alpha is new, Acme Ltd is a duplicate, and the nameless and over-long rows
    // cannot be loaded.
    QCOMPARE(s.fm->lCounts->text(),
             QStringLiteral("Rows read: 4 (new: 1, duplicates: 1, not loadable: 2)."));
    const QString tooLong = "Vendor name longer than 50 characters";
    // Reasons are listed in preview order. A row's reason is also the tool tip of its name cell,
    // and only rows without a reason have a checkable box.
    const QStringList reasons{"No vendor name", "", "", tooLong};
    for (int r = 0; r < 4; ++r) {
        const QModelIndex reason = s.model->index(r, TVenImportModel::cReason);
        QCOMPARE(reason.data().toString(), reasons[r]);
        QCOMPARE(s.model->index(r, TVenImportModel::cName).data(Qt::ToolTipRole).toString(),
                 reasons[r]);
        QCOMPARE(bool(s.model->flags(s.model->index(r, TVenImportModel::cImport)) &
                      Qt::ItemIsUserCheckable),
                 reasons[r].isEmpty());
    }
    // Only Alpha starts ticked. The nameless row, the Acme duplicate and the long name do not.
    QCOMPARE(s.ticks(), QStringLiteral("FFTF"));
    QCOMPARE(s.colour(0), colourOf(State::DoNotLoad));
    QCOMPARE(s.colour(3), colourOf(State::DoNotLoad));
    // Nothing ticks them: not the pop-up's commands, not a double click.
    s.fm->SelectAllVendors1->trigger();
    // Select All ticks only the loadable Acme Ltd among the unticked rows.
    QCOMPARE(s.ticks(), QStringLiteral("FTTF"));
    s.fm->gVendors->setCurrentIndex(s.model->index(3, TVenImportModel::cName));
    s.fm->ImportVendor1->trigger();
    QCOMPARE(s.ticks(), QStringLiteral("FTTF"));
    // Setting the check state through the model is refused with false and changes no tick.
    QVERIFY(!s.model->setData(s.model->index(0, TVenImportModel::cImport), Qt::Checked,
                              Qt::CheckStateRole) &&
            s.ticks() == QStringLiteral("FTTF"));

    s.fm->baSave->trigger();
    QVERIFY(s.seam.shown().empty());
    QVERIFY(!s.fm->FModified);
    // Acme, ticked by Select All, is updated and Alpha is created; the two rows that cannot be
    // loaded are skipped without a message.
    QCOMPARE(s.fm->lCounts->text(), QStringLiteral("Vendors created: 1, updated: 1."));
    QCOMPARE(s.f.count("select count(*) from vendors"), 2);
    QCOMPARE(s.f.count("select count(*) from vendors where v_name = 'Alpha'"), 1);
}

void TestVenImportScreen::possibleDuplicatesAreMarkedForTheUser()
{
    Screen s;
    addVendor(s.f, "Acme Ltd");
    addVendor(s.f, "Brick & Stone Limited");
    // "ACME LIMITED" and "Brick and Stone" are close to existing names without matching them;
    // "Acme Ltd" matches exactly.
    s.importText("Acme Ltd\r\nACME LIMITED\r\nBrick and Stone\r\nBeta\r\n");
    QVERIFY(s.seam.shown().empty());
    QCOMPARE(s.names(), (QStringList{"ACME LIMITED", "Acme Ltd", "Beta", "Brick and Stone"}));
    // The exact rule's counts as ever; the others are new, and said to need a look.
    QCOMPARE(s.fm->lCounts->text(),
             QStringLiteral("Rows read: 4 (new: 3, duplicates: 1, not loadable: 0). "
                            "Possible duplicates to check: 2."));
    const QStringList remarks{"Possible duplicate of Acme Ltd", "", "",
                              "Possible duplicate of Brick & Stone Limited"};
    s.showOnScreen();
    // The Reason column is not hidden, because it now holds the remarks.
    QVERIFY(!s.fm->gVendors->isColumnHidden(TVenImportModel::cReason));
    for (int r = 0; r < 4; ++r) {
        QCOMPARE(s.model->index(r, TVenImportModel::cReason).data().toString(), remarks[r]);
        QCOMPARE(s.model->index(r, TVenImportModel::cName).data(Qt::ToolTipRole).toString(),
                 remarks[r]);
    }
    // Ticked and coloured as new vendors: the exact duplicate alone is held back.
    QCOMPARE(s.ticks(), QStringLiteral("TFTT"));
    QCOMPARE(s.colour(0), colourOf(State::NewVendor));
    QCOMPARE(s.colour(1), colourOf(State::DuplicateVendor));
    QCOMPARE(s.colour(3), colourOf(State::NewVendor));

    // The user decides that ACME LIMITED is Acme Ltd: a click on its box takes it out.
    const QRect cell = s.fm->gVendors->visualRect(s.model->index(0, TVenImportModel::cImport));
    QStyleOptionViewItem option;
    option.initFrom(s.fm->gVendors);
    option.rect = cell;
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    clickAt(s.fm->gVendors->viewport(),
            s.fm->gVendors->style()
                ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, s.fm->gVendors)
                .center());
    QCOMPARE(s.ticks(), QStringLiteral("FFTT"));

    s.fm->baSave->trigger();
    QVERIFY(s.seam.shown().empty());
    // Beta and Brick and Stone are created; nothing is updated, because Acme Ltd stayed unticked.
    QCOMPARE(s.fm->lCounts->text(), QStringLiteral("Vendors created: 2, updated: 0."));
    QCOMPARE(s.f.count("select count(*) from vendors"), 4);
    QCOMPARE(s.f.count("select count(*) from vendors where v_name = 'ACME LIMITED'"), 0);
    // Brick and Stone is a vendor of its own now: nothing left to check on its row.
    QCOMPARE(s.model->index(3, TVenImportModel::cReason).data().toString(), QString());
    // ACME LIMITED was not saved, so its remark stays.
    QCOMPARE(s.model->index(0, TVenImportModel::cReason).data().toString(), remarks[0]);
}

void TestVenImportScreen::refusedRowIsNamedAndNothingIsSaved()
{
    Screen s;
    // A rule of the database that the preview cannot know beforehand.
    exec(s.f, "alter table vendors add constraint ck_vendors_test check (v_name <> 'Bad Co')");
    // Bad Co sorts between Alpha and Charlie, onto row 1, which is row 2 counted from one as in
    // the message.
    s.importText("Alpha\r\nCharlie\r\nBad Co,Contact\r\n");
    QCOMPARE(s.names(), (QStringList{"Alpha", "Bad Co", "Charlie"}));
    QCOMPARE(s.ticks(), QStringLiteral("TTT"));
    s.seam.expectPrefix(MsgType::Error,
                        "Vendor \"Bad Co\" (row 2 of the preview, line 3 of the file) was "
                        "refused by the database:\n");
    s.fm->bSaveClick();
    QVERIFY(s.seam.allExpectedShown());
    const QString told = s.seam.shown().back().text;
    // The database's own text is included, and it carries the constraint name in capitals.
    QVERIFY2(told.contains("CK_VENDORS_TEST"), qPrintable(told));
    QVERIFY(told.endsWith("\nNothing has been saved."));
    // All or nothing: Alpha, posted before the refusal, is not kept either.
    QCOMPARE(s.f.count("select count(*) from vendors"), 0);
    // The refused row becomes the current row, so a command on the current row, as below, acts on
    // it.
    QCOMPARE(s.fm->gVendors->currentIndex().row(), 1);
    QCOMPARE(s.fm->lCounts->text(), QStringLiteral("Nothing was saved."));
    QVERIFY(s.fm->FModified);
    QVERIFY(s.fm->bSave->isEnabled());
    QVERIFY(s.fm->bCancel->isEnabled());
    // Alpha still shows as new, because its insert was not kept.
    QCOMPARE(s.colour(0), colourOf(State::NewVendor));

    // Without the refused row the next save loads the others once.
    s.fm->DontImportVendor1->trigger();
    s.fm->bSaveClick();
    // The second save adds no message to the one from the refused save.
    QCOMPARE(s.seam.shown().size(), size_t(1));
    QCOMPARE(s.f.count("select count(*) from vendors"), 2);
    QCOMPARE(s.f.count("select count(*) from vendors where v_name = 'Bad Co'"), 0);
    QVERIFY(!s.fm->FModified);
}

void TestVenImportScreen::brokenFileShowsTheLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("quote never closed")
        << QByteArray("Alpha,a\r\nBeta,\"open\r\nstill open\r\n")
        << "The quoted field that starts on line 2 is never closed.";
    // The length is given so that the zero byte stays in the data and the line after it is kept.
    QTest::newRow("binary data") << QByteArray("Alpha\r\nBeta\r\nGam\0ma\r\n", 21)
                                 << "Line 3 holds binary data: the file is not a text file.";
}

void TestVenImportScreen::brokenFileShowsTheLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    Screen s;
    // The earlier import fills the preview, so the check below shows that a failed import empties
    // it.
    s.importText("Earlier\r\n");
    QCOMPARE(s.names(), QStringList{"Earlier"});
    const QString path = writeFile(s.dir, bytes);
    s.seam.expect(MsgType::Error, path + " could not be imported.\n" + reason);
    s.importFile(path);
    QVERIFY(s.seam.allExpectedShown());
    QCOMPARE(s.seam.shown().size(), size_t(1));
    // The import began with an empty preview, and nothing of the broken file came in.
    QCOMPARE(s.model->rowCount(), 0);
    QVERIFY(s.fm->Import().Rows().empty());
}

void TestVenImportScreen::noFileChosenStillMarksDuplicates()
{
    Screen s;
    addVendor(s.f, "Acme Ltd");
    s.importText("Acme Ltd\r\nBeta\r\n");
    QCOMPARE(s.model->rowCount(), 2);
    s.fm->ImportfromCSVFile1->trigger(); // the file dialog is cancelled
    QVERIFY(s.seam.shown().empty());
    // The preview is emptied even though no file was read.
    QCOMPARE(s.model->rowCount(), 0);
    // Saving the empty preview writes nothing.
    s.fm->bSaveClick();
    // Only the Acme Ltd added by the test is in the table.
    QCOMPARE(s.f.count("select count(*) from vendors"), 1);
}

// The rows of the vendor sheet used by the spreadsheet cases: a vendor that exists, a
// blank row, a row with a number where the contact goes, a row without a name and one
// with more cells than a vendor has.
sheetfiles::Rows vendorSheet()
{
    // An invalid QVariant is an empty cell.
    const QVariant none;
    return {
        {QStringLiteral("Acme Ltd"), QStringLiteral("Jo Smith"), QStringLiteral("1 High St"), none,
         none, none, none, 5551234.0, QStringLiteral("0456")},
        {},
        {QStringLiteral("Zeta M\u00fcller & Co"), 12.5},
        {none, QStringLiteral("Nameless contact")},
        {QStringLiteral("Wide"), QStringLiteral("a"), none, none, none, none, none, none, none,
         QStringLiteral("extra")},
    };
}

void TestVenImportScreen::spreadsheetImport_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("xls 2.0") << "xls2";
    QTest::newRow("xls 8.0") << "xls8";
    QTest::newRow("xlsx") << "xlsx";
    QTest::newRow("ods") << "ods";
    QTest::newRow("csv of the same rows") << "csv";
}

// A spreadsheet goes the way of a CSV file: the same columns, marks, reasons and
// counts, whatever kind of file holds the rows.
void TestVenImportScreen::spreadsheetImport()
{
    QFETCH(QString, kind);
    Screen s;
    const qlonglong acme = addVendor(s.f, "Acme Ltd");
    // "xls2" and "xls8" are four characters ending in a digit. That digit is the version handed to
    // biff::workbook, and both get the .xls extension.
    const bool oldFormat = kind.size() == 4 && kind[3].isDigit();
    const QString path = s.dir.filePath("vendors." + (oldFormat ? QStringLiteral("xls") : kind));
    if (oldFormat) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(biff::workbook(kind.mid(3).toInt(), vendorSheet()));
    } else if (kind == u"xlsx") {
        sheetfiles::writeXlsx(path, vendorSheet());
    } else if (kind == u"ods") {
        sheetfiles::writeOds(path, vendorSheet());
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The CSV holds the same rows as the sheet, with the phone number written as 5551234 and
        // the blank second line kept.
        file.write("Acme Ltd,Jo Smith,1 High St,,,,,5551234,0456\r\n\r\n"
                   "Zeta M\xc3\xbcller & Co,12.5\r\n,Nameless contact\r\n"
                   "Wide,a,,,,,,,,extra\r\n");
    }
    s.seam.queueFileName(path);
    // Chosen from the tool bar's drop-down by keyboard, as a user without a mouse does.
    s.showOnScreen();
    QAction *command = kind == u"csv" ? s.fm->ImportfromCSVFile1 : s.fm->ImportfromMSExcelFile1;
    QVERIFY(command->isEnabled());
    // The timer is started before showMenu, which runs the menu's own event loop. It fires inside
    // that loop, makes the import command active and presses Return. Using pmImport as its context
    // drops the call if the menu is gone.
    QTimer::singleShot(0, s.fm->pmImport, [&s, command] {
        s.fm->pmImport->setActiveAction(command);
        QTest::keyClick(s.fm->pmImport, Qt::Key_Return);
    });
    s.fm->tbImport->showMenu();
    QVERIFY(s.seam.shown().empty());

    // The blank row brings no preview row, so five sheet rows give four.
    QCOMPARE(s.names(), (QStringList{"", "Acme Ltd", "Wide", "Zeta M\u00fcller & Co"}));
    QCOMPARE(s.fm->lCounts->text(),
             QStringLiteral("Rows read: 4 (new: 1, duplicates: 1, not loadable: 2)."));
    const TImportRow &acmeRow = s.fm->Import().Rows()[1];
    QVERIFY(acmeRow.isDuplicate());
    QCOMPARE(acmeRow.v_db_id, acme);
    // The number cell 5551234.0 is read as the text "5551234", just as 12.5 becomes the contact
    // "12.5".
    QCOMPARE(acmeRow.v_phone, QStringLiteral("5551234"));
    QCOMPARE(TVendorImport::AddressOf(acmeRow), QStringLiteral("1 High St\r\n\r\n\r\n\r\n"));
    QCOMPARE(s.fm->Import().Rows()[3].v_contact, QStringLiteral("12.5"));
    QStringList reasons;
    QList<qint64> lines;
    for (const TImportRow &row : s.fm->Import().Rows()) {
        reasons << row.v_reason;
        lines << row.v_line;
    }
    QCOMPARE(reasons,
             (QStringList{"No vendor name", "",
                          "10 fields where a vendor has 9: the last 1 would be lost", ""}));
    // Rows are numbered as the sheet (or the file's lines) number them.
    QCOMPARE(lines, (QList<qint64>{4, 1, 5, 3}));
    // Only the new Zeta row is ticked: Acme Ltd is a duplicate and the other two cannot be loaded.
    QCOMPARE(s.ticks(), QStringLiteral("FFFT"));

    s.fm->bSaveClick();
    // The existing Acme Ltd, unticked, is left alone, so only Zeta is added.
    QCOMPARE(s.f.count("select count(*) from vendors"), 2);
    QCOMPARE(s.f.count("select count(*) from vendors where v_contact_name1 = '12.5'"), 1);
}

void TestVenImportScreen::unreadableSpreadsheet_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message"); // of the error box; a path is written as %1
    QTest::addColumn<bool>("marks");      // the existing vendors are looked up after it
    const QString invalid = "Invalid MS Excel File. Only versions 2.0, 3.0, 4.0, 5.0, 7.0 and "
                            "8.0 are supported";
    QTest::newRow("text named .xls") << "v.xls" << QByteArray("Acme Ltd\r\n") << invalid << false;
    QTest::newRow("compound document cut short")
        << "v.xls" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(500, 0)
        << invalid << false;
    QTest::newRow("damaged .xlsx")
        << "v.xlsx" << QByteArray("PK\x03\x04 and then nothing")
        << "%1 is not a readable Excel workbook (.xlsx).\nIt is not a zip archive holding a "
           "workbook."
        << true;
    QTest::newRow("damaged .ods") << "v.ods" << QByteArray("Acme Ltd")
                                  << "%1 is not a readable OpenDocument spreadsheet (.ods).\nIt "
                                     "is not a zip archive holding a spreadsheet."
                                  << true;
}

// A file that is no spreadsheet of a kind read is refused in the words of the old
// format's readers and ends the import; a damaged .xlsx or .ods file is named as such,
// and, like a CSV file that cannot be read, the vendors are still looked up after it.
void TestVenImportScreen::unreadableSpreadsheet()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(bool, marks);
    DmFixture f;
    // The lookup of existing vendors fails on this table: a warning shows it ran.
    exec(f, "alter table vendors alter column v_name to v_title");
    ScriptedSeam seam;
    QTemporaryDir dir;
    auto *fm = new TFmVenImport(nullptr);
    const QString path = dir.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    seam.queueFileName(path);
    // Where the message holds "%1", it is filled with the file's path.
    seam.expect(MsgType::Error, message.contains(u"%1") ? message.arg(path) : message);
    if (marks) {
        seam.expectPrefix(MsgType::Warning,
                          "Error in SQL.\nselect v_id, v_name from vendors order by v_name\n");
        // The lookup runs after the error box and its failure leaves the click handler as an
        // fb::FbError, after the warning has been shown.
        QVERIFY_THROWS_EXCEPTION(fb::FbError, fm->ImportfromMSExcelFile1Click());
    } else {
        fm->ImportfromMSExcelFile1Click();
    }
    QVERIFY(seam.allExpectedShown());
    // Only the error box is shown when the lookup does not run; with the lookup, its warning
    // follows the error.
    QCOMPARE(seam.shown().size(), size_t(marks ? 2 : 1));
    QCOMPARE(fm->VendorModel->rowCount(), 0);
    QVERIFY(!fm->FModified);
    fm->FormClose();
    delete fm;
}

void TestVenImportScreen::markingRunsEvenWithoutAFile()
{
    DmFixture f;
    // A vendors table the marking's statement cannot read: its failure shows that
    // the statement runs although no file was chosen.
    exec(f, "alter table vendors alter column v_name to v_title");
    ScriptedSeam seam;
    auto *fm = new TFmVenImport(nullptr);
    seam.expectPrefix(MsgType::Warning,
                      "Error in SQL.\nselect v_id, v_name from vendors order by v_name\n");
    // No file name is queued, so the dialog gives no file; the lookup runs all the same and
    // throws.
    QVERIFY_THROWS_EXCEPTION(fb::FbError, fm->ImportfromCSVFile1Click());
    QVERIFY(seam.allExpectedShown());
    QCOMPARE(fm->VendorModel->rowCount(), 0);
    fm->FormClose();
    delete fm;
}

void TestVenImportScreen::largeFileShowsProgress_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("read to the end") << false;
    QTest::newRow("cancelled") << true;
}

void TestVenImportScreen::largeFileShowsProgress()
{
    QFETCH(bool, cancel);
    Screen s;
    addVendor(s.f, "Vendor 000005");
    // 40000 lines are enough to pass ProgressFileSize and bring up the progress window.
    const int count = 40000;
    const QByteArray bytes = numberedVendors(count);
    QVERIFY(bytes.size() > TFmVenImport::ProgressFileSize);
    // Earlier is saved along with the Vendor 000005 added above, so the table holds two vendors
    // before the large import.
    s.importText("Earlier\r\n");
    s.fm->bSaveClick();
    QCOMPARE(s.f.count("select count(*) from vendors"), 2);

    // The progress window is looked at while the file is being read.
    struct Seen {
        bool during = false;
        QString title;
        bool visible = false;
        Qt::WindowModality modality = Qt::NonModal;
        int rowsShown = -1;
    } seen;
    QPointer<TFmVenImport> screen(s.fm);
    // A zero timer fires from the event processing that runs while the file is read. The QPointer
    // stops it if the screen is gone, and without a dialog it leaves seen.during false, which
    // fails the check that follows.
    QTimer::singleShot(0, [&seen, screen, cancel] {
        if (!screen)
            return;
        auto *dialog = screen->findChild<QProgressDialog *>("ProgressDialog");
        if (!dialog)
            return;
        seen.during = true;
        seen.title = dialog->windowTitle();
        seen.visible = dialog->isVisible();
        seen.modality = dialog->windowModality();
        seen.rowsShown = screen->VendorModel->rowCount();
        if (cancel)
            dialog->cancel();
    });
    s.importFile(writeFile(s.dir, bytes));
    QVERIFY(seen.during);
    QCOMPARE(seen.title, QStringLiteral("Importing Vendor Data"));
    QVERIFY(seen.visible);
    QCOMPARE(seen.modality, Qt::ApplicationModal);
    QCOMPARE(seen.rowsShown, 0); // emptied before the file was chosen
    // The progress window is destroyed once reading ends.
    QVERIFY(!s.fm->findChild<QProgressDialog *>("ProgressDialog"));
    QVERIFY(s.seam.shown().empty());
    if (cancel) {
        QCOMPARE(s.model->rowCount(), 0);
        QVERIFY(!s.fm->FModified);
    } else {
        QCOMPARE(s.model->rowCount(), count);
        QCOMPARE(s.model->index(0, TVenImportModel::cName).data().toString(),
                 QStringLiteral("Vendor 000001"));
        QCOMPARE(s.model->index(count - 1, TVenImportModel::cName).data().toString(),
                 QStringLiteral("Vendor %1").arg(count, 6, 10, QLatin1Char('0')));
        // Row 4 is Vendor 000005, already in the database, and row 5 is the new Vendor 000006.
        QCOMPARE(s.colour(4), colourOf(State::DuplicateVendor));
        QCOMPARE(s.colour(5), colourOf(State::NewVendor));
        QVERIFY(s.fm->FModified);
    }
}

void TestVenImportScreen::largeSaveShowsProgress_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("saved to the end") << false;
    QTest::newRow("cancelled before the commit") << true;
}

void TestVenImportScreen::largeSaveShowsProgress()
{
    QFETCH(bool, cancel);
    Screen s;
    // One hundred rows past ProgressSaveRows bring up the save progress window.
    const int count = TFmVenImport::ProgressSaveRows + 100;
    s.importText(numberedVendors(count));
    QCOMPARE(s.model->rowCount(), count);

    struct Seen {
        bool during = false;
        QString title;
        bool visible = false;
        Qt::WindowModality modality = Qt::NonModal;
        qint64 committed = -1;
    } seen;
    QPointer<TFmVenImport> screen(s.fm);
    // A plain pointer to the fixture is enough, because s lives until the end of this test and the
    // timer fires during the save inside it.
    DmFixture *fixture = &s.f;
    QTimer::singleShot(0, [&seen, screen, cancel, fixture] {
        if (!screen)
            return;
        auto *dialog = screen->findChild<QProgressDialog *>("SaveProgressDialog");
        if (!dialog)
            return;
        seen.during = true;
        seen.title = dialog->windowTitle();
        seen.visible = dialog->isVisible();
        seen.modality = dialog->windowModality();
        // Vendors are counted through the fixture while the save is still running, so a count of 0
        // shows that nothing written so far can be seen yet.
        seen.committed = fixture->count("select count(*) from vendors");
        if (cancel)
            dialog->cancel();
    });
    s.fm->baSave->trigger();
    QVERIFY(seen.during);
    QCOMPARE(seen.title, QStringLiteral("Saving Vendor Data"));
    QVERIFY(seen.visible);
    QCOMPARE(seen.modality, Qt::ApplicationModal);
    QCOMPARE(seen.committed, 0);
    QVERIFY(!s.fm->findChild<QProgressDialog *>("SaveProgressDialog"));
    QVERIFY(s.seam.shown().empty());
    if (cancel) {
        // A cancelled save leaves the table empty, keeps the rows pending and the rows still
        // coloured as new.
        QCOMPARE(s.f.count("select count(*) from vendors"), 0);
        QCOMPARE(s.fm->lCounts->text(), QStringLiteral("Save cancelled: nothing was saved."));
        QVERIFY(s.fm->FModified);
        QVERIFY(s.fm->bSave->isEnabled());
        QCOMPARE(s.colour(0), colourOf(State::NewVendor));
    } else {
        QCOMPARE(s.f.count("select count(*) from vendors"), count);
        QCOMPARE(s.fm->lCounts->text(),
                 QStringLiteral("Vendors created: %1, updated: 0.").arg(count));
        QVERIFY(!s.fm->FModified);
        QCOMPARE(s.colour(0), colourOf(State::UpdateVendor));
    }
}

void TestVenImportScreen::modelPassesTheTester()
{
    Screen s;
    // The tester checks the model's signals and answers for the whole sequence below: import,
    // ticks, delete, save and re-import.
    QAbstractItemModelTester tester(s.model,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    addVendor(s.f, "Beta");
    s.importText("Delta,d\r\nBeta,b\r\nAlpha,a\r\nGamma,g\r\n");
    QCOMPARE(s.names(), (QStringList{"Alpha", "Beta", "Delta", "Gamma"}));
    // Row 0 is unticked and then Select All ticks every row again, so both kinds of change pass
    // the tester.
    s.tick(0, false);
    s.fm->SelectAllVendors1->trigger();
    s.fm->gVendors->setCurrentIndex(s.model->index(2, 0));
    s.seam.expect(MsgType::Confirmation, "Delete record?", MsgButton::Ok);
    // Delta, on row 2, is removed once the confirmation is answered OK.
    s.fm->DeleteFocusedRow();
    QCOMPARE(s.names(), (QStringList{"Alpha", "Beta", "Gamma"}));
    // With three rows left, removing rows 2 and 3 is refused, and so is an edit of a name; only
    // the tick column can be checked by the user.
    QVERIFY(!s.model->removeRows(2, 2));
    QVERIFY(!s.model->setData(s.model->index(0, TVenImportModel::cName), "x", Qt::EditRole));
    QCOMPARE(s.model->flags(s.model->index(0, TVenImportModel::cName)) & Qt::ItemIsUserCheckable,
             Qt::NoItemFlags);
    QVERIFY(s.model->flags(s.model->index(0, TVenImportModel::cImport)) & Qt::ItemIsUserCheckable);
    s.fm->bSaveClick();
    // Beta, already there, is updated, and Alpha and Gamma are created, which makes three.
    QCOMPARE(s.f.count("select count(*) from vendors"), 3);
    // A new import replaces the preview instead of adding to it.
    s.importText("Omega\r\n");
    QCOMPARE(s.names(), QStringList{"Omega"});
    // No file name is queued, so the dialog gives none and the preview is emptied.
    s.fm->ImportfromCSVFile1->trigger();
    QCOMPARE(s.model->rowCount(), 0);
}

QTEST_MAIN(TestVenImportScreen)
#include "tst_venimport_screen.moc"
