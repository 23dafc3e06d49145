// The widget kit over real databases: the grid model and grid, the data-aware
// controls, the column list box, the lookup combo, the list fillers and the status
// pane.

#include "data/Catalogue.h"
#include "data/cSimpleData.h"
#include "fb/Statement.h"
#include "kit/ColumnListBox.h"
#include "kit/DataControls.h"
#include "kit/DataSource.h"
#include "kit/FieldLook.h"
#include "kit/GridModel.h"
#include "kit/ListFillers.h"
#include "kit/LookupCombo.h"
#include "kit/StatusPane.h"
#include "shell/Validation.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using kit::TGridColumn;
using Kind = kit::TGridColumn::Kind;
using State = TData::State;

namespace {

FormatLocale english()
{
    // Conventions under which the currency rows expect 1234.5 to read £1,234.50, with two digits
    // after the decimal separator; german() swaps the two separator characters and the symbol, so
    // the same value reads €1.234,50 there.
    return FormatLocale{u'.', u',', QStringLiteral("£"), 2};
}

FormatLocale german()
{
    return FormatLocale{u',', u'.', QStringLiteral("€"), 2};
}

// Binds values by position, so values[0] fills the placeholder :1 and values[1] fills :2. A
// default-constructed QVariant in the list goes in as NULL, which is how several rows store an
// empty field. The statement runs in the given transaction, so later reads in that transaction see
// the row.
void exec(DmFixture &f, fb::Transaction &tr, const QString &sql, const QVariantList &values = {})
{
    fb::Statement s(f.dm->DB, sql);
    for (int i = 0; i < values.size(); ++i)
        s.setValue(i, values[i]);
    s.execute(tr);
}

// A data set over one table with the catalogue's statements, as business objects make them.
std::unique_ptr<TData> familyData(DmFixture &f, fb::Transaction &tr, Catalogue::Family family,
                                  const QString &select = QString())
{
    using namespace Catalogue;
    // The data set works inside the caller's transaction, so rows inserted earlier with exec() or
    // addVendors() are visible to it without a commit.
    auto data = std::make_unique<TData>(&f.dm->DB, &tr);
    // An empty select text falls back to the catalogue's own select for the family. The insert,
    // update, delete and refresh texts always come from the catalogue, so edits made through the
    // data set are written the way business objects write them.
    data->SetSelectSQL(select.isEmpty() ? TCatalogue::Standard().Text(number(family, Select))
                                        : select);
    data->SetInsertSQL(TCatalogue::Standard().Text(number(family, Insert)));
    data->SetUpdateSQL(TCatalogue::Standard().Text(number(family, Update)));
    data->SetDeleteSQL(TCatalogue::Standard().Text(number(family, Delete)));
    data->SetRefreshSQL(TCatalogue::Standard().Text(number(family, Refresh)));
    // The key field and field prefix come from the catalogue's table description for the family.
    data->KeyField = QString::fromLatin1(table(family).key);
    data->FieldPrefix = QString::fromLatin1(table(family).prefix);
    data->UserId = 1;
    return data;
}

// Vendors "Vendor 00001" ... with the codes C2, C3, C1, C2 ... (code i % 3 + 1).
void addVendors(DmFixture &f, fb::Transaction &tr, int count)
{
    // gen_id(v_id, 1) gives each new row the generator's next value. The tests that read rows by
    // position assume these ids rise in insertion order, so with vendorsById the row at position r
    // is "Vendor r+1".
    fb::Statement insert(f.dm->DB, "insert into vendors (v_id, v_name, v_cfacs_code) "
                                   "values (gen_id(v_id, 1), :1, :2)");
    for (int i = 1; i <= count; ++i) {
        // Pads the number to five digits with zeros, e.g. i = 7 gives "Vendor 00007". The name and
        // id orders therefore agree, and "Vendor 10000" is still five digits.
        insert.setString(0, QStringLiteral("Vendor %1").arg(i, 5, 10, QLatin1Char('0')));
        // i = 1 gives C2, i = 2 gives C3 and i = 3 gives C1. So row 1 ("Vendor 00002") has code
        // C3, which the cell-edit rows rely on.
        insert.setString(1, QStringLiteral("C%1").arg(i % 3 + 1));
        insert.execute(tr);
    }
}

std::unique_ptr<TData> vendorsById(DmFixture &f, fb::Transaction &tr)
{
    // Orders by id instead of the catalogue's select, so a row's position is fixed by the order in
    // which addVendors inserted it.
    return familyData(f, tr, Catalogue::Vendor, "select * from vendors order by v_id");
}

std::unique_ptr<TData> orderLinesById(DmFixture &f, fb::Transaction &tr)
{
    // Ordered by ol_id for the same reason: the row at position 0 is the line inserted with the
    // lowest id.
    return familyData(f, tr, Catalogue::OrderLines, "select * from order_lines order by ol_id");
}

// One value read back with a statement of its own in the same transaction.
QVariant readBack(DmFixture &f, fb::Transaction &tr, const QString &sql, const QVariant &key)
{
    // A second statement in the same transaction, so it reads the posted but uncommitted change
    // and not a copy kept by the data set under test.
    TSimpleData q(&f.dm->DB, &tr);
    q.Prepare(sql, {key}, {"n"});
    q.Execute();
    // The first column of the first row as a QVariant. A NULL field comes back as an invalid
    // QVariant, which is what the "emptied text stores NULL" and "read-only column" rows compare
    // against.
    return q.Field(0).Value();
}

// Rows of a lookup list written as {key, text, text ...}.
TPList listOf(const QList<QStringList> &rows)
{
    TPList list;
    for (const QStringList &row : rows)
        list.push_back(TPListItem{row.first(), row.mid(1)});
    return list;
}

QColor baseColour(const QWidget *control)
{
    // The Base role is the background of text-entry widgets. The read-only and required-mark tests
    // compare it with the palette's Button colour or with yellow.
    return control->palette().color(QPalette::Base);
}

} // namespace

// Each slot ending in _data fills a table of rows, and QtTest runs the slot of the same name once
// per row, fetching the columns with QFETCH.
class TestWidgets : public QObject {
    Q_OBJECT

private slots:
    void gridModelPassesTesterThroughDataSetChanges();
    void gridModelFetchesOnDemand();
    void gridCellEditWritesThroughTheDataSet_data();
    void gridCellEditWritesThroughTheDataSet();
    void currencyColumnDisplayFormat_data();
    void currencyColumnDisplayFormat();
    void footerSumCoversEveryRow();
    void footerSumIsShownWhole();
    void checkColumnRoundTrip_data();
    void checkColumnRoundTrip();
    void delegateEditorsWriteOnlyChanges_data();
    void delegateEditorsWriteOnlyChanges();
    void gridFollowsTheCurrentRowAndShowsItsFooter();
    void tabLeavesAMultiLineCell_data();
    void tabLeavesAMultiLineCell();

    void dataAwareControlsShowAndWrite_data();
    void dataAwareControlsShowAndWrite();
    void editShowsAStoredMomentAsADate_data();
    void editShowsAStoredMomentAsADate();
    void dateEditStartsFromTodayAndEmpties();
    void oneLineFieldsTakeNoControlCharacters_data();
    void oneLineFieldsTakeNoControlCharacters();
    void readOnlyControlsShowButtonFace_data();
    void readOnlyControlsShowButtonFace();
    void requiredMarkGoesWhenFilledIn_data();
    void requiredMarkGoesWhenFilledIn();
    void statusPaneShowsTheState_data();
    void statusPaneShowsTheState();

    void fillComboGrid_data();
    void fillComboGrid();
    void lookupComboIncrementalSearch_data();
    void lookupComboIncrementalSearch();
    void lookupComboSelectKey_data();
    void lookupComboSelectKey();
    void fillListBox_data();
    void fillListBox();
    void fillStringsAppendsKeyedTexts_data();
    void fillStringsAppendsKeyedTexts();
    void columnListParts_data();
    void columnListParts();
    void listModelsPassTesterWithRealLists();
    void refilledListShowsItsFirstEntry_data();
    void refilledListShowsItsFirstEntry();
    void columnListBoxTakes200000Entries();
    void listBoxTellsTheEntryChosen_data();
    void listBoxTellsTheEntryChosen();
    void tabLeavesTheListBox_data();
    void tabLeavesTheListBox();
};

// --- grid model -----------------------------------------------------------------

void TestWidgets::gridModelPassesTesterThroughDataSetChanges()
{
    DmFixture f;
    ScriptedSeam seam;
    fb::TransactionScope scope(f.dm->DB);
    // 600 rows is more than the model takes on its first read, so the loop below has to fetch more
    // and canFetchMore still holds at 300 rows.
    addVendors(f, scope.transaction(), 600);
    auto data = vendorsById(f, scope.transaction());
    data->Open();

    kit::TGridModel model;
    model.setColumns({
        TGridColumn{.field = "v_name", .caption = "Vendor Name"},
        TGridColumn{.field = "v_address", .caption = "Address", .kind = Kind::MultiLine},
        TGridColumn{.field = "v_cfacs_code",
                    .caption = "Code",
                    .kind = Kind::PickList,
                    .pickList = {"C1", "C2", "C3"}},
        TGridColumn{.field = "v_phone1", .caption = "Phone", .readOnly = true},
    });
    model.setDataSet(data.get());
    // The tester checks the model's invariants after every signal the model emits. In QtTest mode
    // a broken invariant fails this test, so each data-set change below is checked for consistent
    // insert, remove and reset notifications.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const auto name = [&model](int row) { return model.index(row, 0).data().toString(); };

    // Right after setDataSet the model shows exactly the rows the data set has fetched so far, not
    // the whole table.
    QCOMPARE(model.rowCount(), data->RecordCount());
    while (model.rowCount() < 300)
        model.fetchMore(QModelIndex());
    QVERIFY(model.canFetchMore(QModelIndex()));
    // Position 299 is the 300th row, and with ordering by id that is the vendor with number 300.
    QCOMPARE(name(299), QStringLiteral("Vendor 00300"));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Vendor Name"));

    // A new row, filled through the model and posted. The tester fetches a batch
    // after every change, so positions are taken from the data set.
    const int before = model.rowCount();
    // Append adds the new record after the rows fetched so far: with 300 rows loaded its RecNo is
    // 300, and the model grows to 301.
    data->Append();
    const int added = data->RecNo();
    QCOMPARE(added, before);
    QCOMPARE(model.rowCount(), before + 1);
    // Writing through the model edits the current record in place. The data set stays in Insert,
    // as the next check shows, rather than posting each cell.
    QVERIFY(model.setData(model.index(added, 0), "Zeta Supplies"));
    QVERIFY(model.setData(model.index(added, 1), "Unit 4\nHigh Street"));
    QCOMPARE(data->GetState(), State::Insert);
    data->Post();
    QCOMPARE(data->GetState(), State::Browse);
    QCOMPARE(name(added), QStringLiteral("Zeta Supplies"));
    // A multi-line column shows its full text, line break included, as the tool tip.
    QCOMPARE(model.index(added, 1).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Unit 4\nHigh Street"));

    // A new row given up.
    int count = model.rowCount();
    data->Append();
    QCOMPARE(model.rowCount(), count + 1);
    // Cancelling an append takes the new row back out of the model, so the count returns to what
    // it was before the append.
    data->Cancel();
    QCOMPARE(model.rowCount(), count);

    // An edit given up shows the stored value again.
    QVERIFY(model.setData(model.index(5, 0), "Renamed"));
    QCOMPARE(name(5), QStringLiteral("Renamed"));
    // Cancel drops the unposted change, and the model shows the stored name again without a
    // refetch.
    data->Cancel();
    QCOMPARE(name(5), QStringLiteral("Vendor 00006"));

    // A deleted row leaves the model, the rows after it move up.
    count = model.rowCount();
    // Row 3 is "Vendor 00004"; after the delete, "Vendor 00005" moves up into position 3.
    QVERIFY(data->MoveTo(3));
    data->Delete();
    QCOMPARE(model.rowCount(), count - 1);
    QCOMPARE(name(3), QStringLiteral("Vendor 00005"));

    // C9 is not in the column's pick list, so the model refuses it; the phone column is read-only,
    // so any text is refused there.
    QVERIFY(!model.setData(model.index(0, 2), "C9"));
    QVERIFY(!model.setData(model.index(0, 3), "01234 567890"));

    // With everything fetched the count is 600: 600 inserted, plus the posted "Zeta Supplies",
    // minus the deleted "Vendor 00004".
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    QCOMPARE(model.rowCount(), 600);
    QVERIFY(data->Locate("v_name", "Zeta Supplies"));
    // Deleting the appended row leaves 599, and the last position, 598, holds the highest original
    // vendor.
    data->Delete();
    QCOMPARE(model.rowCount(), 599);
    QCOMPARE(name(598), QStringLiteral("Vendor 00600"));

    // Closing the data set empties the model, and reopening repopulates it from the first fetch.
    data->Close();
    QCOMPARE(model.rowCount(), 0);
    data->Open();
    QCOMPARE(model.rowCount(), data->RecordCount());
    QCOMPARE(name(0), QStringLiteral("Vendor 00001"));
}

void TestWidgets::gridModelFetchesOnDemand()
{
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    // 10,000 rows, far more than one fetch batch, so the test can check that neither the model nor
    // a view loads the whole table.
    addVendors(f, scope.transaction(), 10000);
    auto data = vendorsById(f, scope.transaction());
    data->Open();
    kit::TGridModel model;
    model.setColumns({TGridColumn{.field = "v_name", .caption = "Vendor Name"}});
    model.setDataSet(data.get());

    QCOMPARE(model.rowCount(), data->RecordCount());
    // The first read brings in fewer rows than one batch, and fetchMore then adds exactly
    // FetchBatch rows.
    QVERIFY(model.rowCount() < kit::TGridModel::FetchBatch);
    QVERIFY(model.canFetchMore(QModelIndex()));
    const int before = model.rowCount();
    model.fetchMore(QModelIndex());
    QCOMPARE(model.rowCount(), before + kit::TGridModel::FetchBatch);

    // Deleting the last row fetched brings the next one from the cursor.
    const int last = model.rowCount() - 1;
    // Position last holds vendor last+1. Deleting it lets the model pull the next row from the
    // cursor so the count stays at last+1; position last then shows vendor last+2, e.g. with last
    // = 149 it shows "Vendor 00151".
    QVERIFY(data->MoveTo(last));
    data->Delete();
    QCOMPARE(model.rowCount(), data->RecordCount());
    QCOMPARE(model.rowCount(), last + 1);
    QCOMPARE(model.index(last, 0).data().toString(),
             QStringLiteral("Vendor %1").arg(last + 2, 5, 10, QLatin1Char('0')));

    // A view asks for the rows it shows, not for the table.
    QTableView view;
    view.setModel(&model);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Lets the view handle its pending layout and fetch requests before the count is read, so the
    // check sees whatever the view asked for.
    QCoreApplication::processEvents();
    // The view only asks for enough rows to fill its 300-pixel height, so the model must still
    // hold fewer than all 10,000.
    QVERIFY2(model.rowCount() < 10000, qPrintable(QString::number(model.rowCount())));
    QCOMPARE(view.model()->index(0, 0).data().toString(), QStringLiteral("Vendor 00001"));

    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    // 9999 because one row was deleted. The last position, 9998, holds the last vendor inserted.
    QCOMPARE(model.rowCount(), 9999);
    QCOMPARE(model.index(9998, 0).data().toString(), QStringLiteral("Vendor 10000"));
}

void TestWidgets::gridCellEditWritesThroughTheDataSet_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("entered");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("stored");
    // The spy's third argument is the chosen position in {C1, C2, C3}, so "C2" is reported as 1.
    QTest::addColumn<int>("picked"); // index reported by pickListCloseUp, -1 for none

    // Row 1 is "Vendor 00002" with code "C3" and no phone.
    QTest::newRow("text") << "v_name" << QVariant("Acme Ltd") << true << QVariant("Acme Ltd") << -1;
    QTest::newRow("emptied text stores NULL")
        << "v_name" << QVariant("") << true << QVariant() << -1;
    QTest::newRow("pick-list entry")
        << "v_cfacs_code" << QVariant("C2") << true << QVariant("C2") << 1;
    // A refused entry leaves the stored code, which addVendors set to C3 for the second vendor.
    QTest::newRow("text not in the pick list")
        << "v_cfacs_code" << QVariant("C9") << false << QVariant("C3") << -1;
    // The phone was never set, so the stored value read back is NULL.
    QTest::newRow("read-only column") << "v_phone1" << QVariant("555") << false << QVariant() << -1;
}

void TestWidgets::gridCellEditWritesThroughTheDataSet()
{
    QFETCH(QString, field);
    QFETCH(QVariant, entered);
    QFETCH(bool, accepted);
    QFETCH(QVariant, stored);
    QFETCH(int, picked);
    DmFixture f;
    ScriptedSeam seam;
    fb::TransactionScope scope(f.dm->DB);
    addVendors(f, scope.transaction(), 3);
    auto data = vendorsById(f, scope.transaction());
    data->Open();
    // The status pane is bound through a data source, so it shows the state of the same data set
    // the model edits.
    kit::TDataSource lds;
    lds.SetDataSet(data.get());
    kit::TStatusPane pane;
    pane.setDataSource(&lds);
    kit::TGridModel model;
    model.setColumns({
        TGridColumn{.field = "v_name", .caption = "Vendor Name"},
        TGridColumn{.field = "v_cfacs_code",
                    .caption = "Code",
                    .kind = Kind::PickList,
                    .pickList = {"C1", "C2", "C3"}},
        TGridColumn{.field = "v_phone1", .caption = "Phone", .readOnly = true},
    });
    model.setDataSet(data.get());
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    // pickListCloseUp is only expected when a pick-list entry is accepted; the other rows must
    // emit nothing.
    QSignalSpy picks(&model, &kit::TGridModel::pickListCloseUp);
    const int column = model.columnOf(field);
    QVERIFY(column >= 0);
    // Only the read-only phone column loses the editable flag; the name and pick-list cells stay
    // editable.
    QCOMPARE(model.flags(model.index(1, column)).testFlag(Qt::ItemIsEditable), field != "v_phone1");

    QCOMPARE(model.setData(model.index(1, column), entered), accepted);
    // An accepted edit moves the current record to the edited row 1. A refused one leaves it on
    // row 0, where the data set was after Open.
    QCOMPARE(data->RecNo(), accepted ? 1 : 0);
    QCOMPARE(data->GetState(), accepted ? State::Edit : State::Browse);
    QCOMPARE(pane.text(), accepted ? QStringLiteral("Edit") : QStringLiteral("Browse"));
    QCOMPARE(picks.size(), picked < 0 ? 0 : 1);
    if (picked >= 0)
        QCOMPARE(picks.first().at(2).toInt(), picked);

    // Reads the id by row and field position, so the right record is read back whether or not the
    // data set moved to row 1.
    const QVariant id = data->Value(1, data->FieldIndex("v_id"));
    // After a refused edit the data set is still in Browse, and Post must leave it in Browse.
    data->Post();
    QCOMPARE(data->GetState(), State::Browse);
    // The field name goes into the SQL text and the id is bound as :1, so each row reads back its
    // own column from the database.
    QCOMPARE(readBack(f, scope.transaction(),
                      QStringLiteral("select %1 from vendors where v_id = :1").arg(field), id),
             stored);
}

void TestWidgets::currencyColumnDisplayFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("germanLocale");
    QTest::addColumn<QVariant>("price");
    QTest::addColumn<QString>("shown");

    // An empty format falls back to the locale's amount format: 1234.5 becomes £1,234.50 under
    // english().
    QTest::newRow("system amount format") << "" << false << QVariant(1234.5) << "£1,234.50";
    // The part after ';' formats negative values: -3.456 is rounded to two places and shown as
    // -£3.46.
    QTest::newRow("negative through its own section")
        << "£,0.00;-£,0.00" << false << QVariant(-3.456) << "-£3.46";
    QTest::newRow("NULL stays empty") << "£,0.00;-£,0.00" << false << QVariant() << "";
    QTest::newRow("German conventions") << "" << true << QVariant(1234.5) << "€1.234,50";
    // Three zeros after the point give three decimals, so 2.5 shows as £2.500.
    QTest::newRow("unit price with three decimals")
        << "£,0.000;-£,0.000" << false << QVariant(2.5) << "£2.500";
}

void TestWidgets::currencyColumnDisplayFormat()
{
    QFETCH(QString, format);
    QFETCH(bool, germanLocale);
    QFETCH(QVariant, price);
    QFETCH(QString, shown);
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    exec(f, scope.transaction(), "insert into order_lines (ol_id, ol_price) values (1, :1)",
         {price});
    auto data = orderLinesById(f, scope.transaction());
    data->Open();
    kit::TGridModel model;
    // The locale must be set on the model before the columns, so the empty-format row uses the
    // intended conventions.
    model.setFormatLocale(germanLocale ? german() : english());
    model.setColumns({TGridColumn{.field = "ol_price",
                                  .caption = "Net Cost",
                                  .kind = Kind::Currency,
                                  .displayFormat = format}});
    model.setDataSet(data.get());

    const QModelIndex cell = model.index(0, 0);
    QCOMPARE(cell.data().toString(), shown);
    // The edit role gives the stored value unformatted, and a NULL price stays an invalid
    // QVariant.
    QCOMPARE(cell.data(Qt::EditRole), price);
    // Currency cells are right-aligned and centred vertically.
    QCOMPARE(cell.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
}

void TestWidgets::footerSumCoversEveryRow()
{
    DmFixture f;
    ScriptedSeam seam;
    fb::TransactionScope scope(f.dm->DB);
    fb::Statement insert(f.dm->DB,
                         "insert into order_lines (ol_id, ol_price) values (gen_id(ol_id, 1), :1)");
    // 1000 rows at 0.1 make a total of 100. The line added after them has a NULL price, which adds
    // nothing to the sum.
    for (int i = 0; i < 1000; ++i) {
        insert.setDouble(0, 0.1);
        insert.execute(scope.transaction());
    }
    exec(f, scope.transaction(), "insert into order_lines (ol_id) values (gen_id(ol_id, 1))");
    auto data = orderLinesById(f, scope.transaction());
    data->Open();
    kit::TGridModel model;
    model.setFormatLocale(english());
    model.setColumns({
        TGridColumn{.field = "ol_item_code", .caption = "Item Code"},
        TGridColumn{.field = "ol_price",
                    .caption = "Net Cost",
                    .kind = Kind::Currency,
                    .footerFormat = "£,0.00;-£,0.00",
                    .readOnly = true,
                    .footerSum = true},
    });
    model.setDataSet(data.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Before the footer is asked for, the model has fetched only part of the 1001 rows.
    QVERIFY(model.rowCount() < 1001);

    // Asking for the sum fetches every row, as the count of 1001 right after shows. QCOMPARE on
    // doubles compares fuzzily, so the rounding left by adding 0.1 a thousand times does not fail
    // it.
    QCOMPARE(model.footerSum(1), 100.0);
    QCOMPARE(model.rowCount(), 1001);
    QCOMPARE(model.footerText(1), QStringLiteral("£100.00"));
    // A column without footerSum has no footer text.
    QCOMPARE(model.footerText(0), QString());

    // An edited row counts at its new value before it is posted.
    QVERIFY(data->MoveTo(0));
    data->Edit();
    // Row 0 goes from 0.1 to 5.1 before posting, so the total becomes 100 - 0.1 + 5.1 = 105.
    data->FieldByName("ol_price").SetAsFloat(5.1);
    QCOMPARE(model.footerText(1), QStringLiteral("£105.00"));
    data->Cancel();
    QCOMPARE(model.footerText(1), QStringLiteral("£100.00"));
}

// A total in thousands under prices in hundreds (the Print & Reprint screen's
// "1,734.00" under a line of 1,734.00 in bold) is not cut to ",734.00": a column
// sized to its contents makes room for its footer.
void TestWidgets::footerSumIsShownWhole()
{
    DmFixture f;
    ScriptedSeam seam;
    fb::TransactionScope scope(f.dm->DB);
    // Three lines at 578 each make a footer of 1,734.00, which is wider than any single price
    // cell.
    for (int id : {1, 2, 3})
        exec(f, scope.transaction(),
             "insert into order_lines (ol_id, ol_item_code, ol_price) values (:1, 'C', 578)", {id});
    auto data = orderLinesById(f, scope.transaction());
    data->Open();
    kit::TDBGrid grid;
    grid.gridModel()->setFormatLocale(english());
    grid.setColumns({
        TGridColumn{.field = "ol_item_code", .caption = "Item Description"},
        TGridColumn{.field = "ol_price",
                    .caption = "Price",
                    .kind = Kind::Currency,
                    .displayFormat = ",0.00",
                    .footerFormat = ",0.00",
                    .readOnly = true,
                    .footerSum = true},
    });
    // Every column sizes to its contents except the description, which takes the rest of the
    // width. So the price column's width comes only from what it must show.
    grid.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid.horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid.setDataSet(data.get());
    grid.resize(400, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // QTRY_COMPARE keeps processing events for a while until the footer catches up, since the
    // footer text and the section sizes are set after the grid is shown.
    QTRY_COMPARE(grid.footer()->text(1), QStringLiteral("1,734.00"));
    QFont bold = grid.font();
    bold.setBold(true);
    // The footer is drawn in bold, so the required width is measured with a bold copy of the grid
    // font, plus 8 pixels for cell margins.
    const int needed = QFontMetrics(bold).horizontalAdvance(QStringLiteral("1,734.00")) + 8;
    QTRY_VERIFY2(
        grid.horizontalHeader()->sectionSize(1) >= needed,
        qPrintable(
            QStringLiteral("%1 < %2").arg(grid.horizontalHeader()->sectionSize(1)).arg(needed)));
}

void TestWidgets::checkColumnRoundTrip_data()
{
    QTest::addColumn<QString>("checkedValue");
    QTest::addColumn<QString>("uncheckedValue");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("shownTicked");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("written");

    QTest::newRow("T is ticked") << "T"
                                 << "F" << QVariant("T") << true << false << "F";
    QTest::newRow("F is not ticked") << "T"
                                     << "F" << QVariant("F") << false << true << "T";
    // A NULL value matches neither text and shows as unticked; ticking it writes the checked
    // value.
    QTest::newRow("NULL is not ticked") << "T"
                                        << "F" << QVariant() << false << true << "T";
    // Only the checked value, compared with its case, ticks the box: "t" does not.
    QTest::newRow("only an exact T ticks") << "T"
                                           << "F" << QVariant("t") << false << true << "T";
    QTest::newRow("True is ticked") << "True"
                                    << "False" << QVariant("True") << true << false << "False";
    QTest::newRow("False is not ticked") << "True"
                                         << "False" << QVariant("False") << false << true << "True";
}

void TestWidgets::checkColumnRoundTrip()
{
    QFETCH(QString, checkedValue);
    QFETCH(QString, uncheckedValue);
    QFETCH(QVariant, stored);
    QFETCH(bool, shownTicked);
    QFETCH(bool, tick);
    QFETCH(QString, written);
    DmFixture f;
    ScriptedSeam seam;
    fb::TransactionScope scope(f.dm->DB);
    exec(f, scope.transaction(), "insert into setup (s_name, s_param) values ('Flag', :1)",
         {stored});
    // A bare data set with only select and update statements. The update names its parameters
    // after the fields, so Post writes s_param for the row keyed by s_name.
    TData data(&f.dm->DB, &scope.transaction());
    data.SetSelectSQL("select s_name, s_param from setup where s_name = 'Flag'");
    data.SetUpdateSQL("update setup set s_param = ?s_param where s_name = ?s_name");
    data.Open();
    kit::TGridModel model;
    model.setColumns({TGridColumn{.field = "s_param",
                                  .caption = "Flag",
                                  .kind = Kind::CheckBox,
                                  .checkedValue = checkedValue,
                                  .uncheckedValue = uncheckedValue}});
    model.setDataSet(&data);
    kit::TDataSource lds;
    lds.SetDataSet(&data);
    kit::TDBCheckBox box;
    // The box gets its checked and unchecked texts before it is bound, so it reads the first value
    // with the right texts.
    box.setValueChecked(checkedValue);
    box.setValueUnchecked(uncheckedValue);
    box.setDataSource(&lds);
    box.setDataField("s_param");

    const QModelIndex cell = model.index(0, 0);
    QVERIFY(model.flags(cell).testFlag(Qt::ItemIsUserCheckable));
    QCOMPARE(cell.data(Qt::CheckStateRole).toInt(), int(shownTicked ? Qt::Checked : Qt::Unchecked));
    // A check-box cell shows no text; its state is only in the check-state role.
    QCOMPARE(cell.data().toString(), QString());
    QCOMPARE(box.isChecked(), shownTicked);

    // Ticking through the model writes the checked or unchecked text into the record, and the
    // bound box follows before anything is posted.
    QVERIFY(model.setData(cell, int(tick ? Qt::Checked : Qt::Unchecked), Qt::CheckStateRole));
    QCOMPARE(data.GetState(), State::Edit);
    QCOMPARE(box.isChecked(), tick);
    data.Post();
    TSimpleData q(&f.dm->DB, &scope.transaction());
    q.Prepare("select s_param from setup where s_name = 'Flag'", {}, {});
    q.Execute();
    QCOMPARE(q.Field(0).AsString(), written);

    // The box writes the other way round.
    box.click();
    QCOMPARE(data.GetState(), State::Edit);
    QCOMPARE(data.FieldByName("s_param").AsString(), tick ? uncheckedValue : checkedValue);
    QCOMPARE(cell.data(Qt::CheckStateRole).toInt(), int(tick ? Qt::Unchecked : Qt::Checked));
}

void TestWidgets::delegateEditorsWriteOnlyChanges_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("editorClass");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QVariant>("written");

    // The editor class depends on the column kind. Plain and currency columns get a line edit,
    // multi-line gets a plain-text edit, number a double spin box, pick list a combo box; a check
    // box gets no editor.
    QTest::newRow("text") << "ol_item_code"
                          << "QLineEdit"
                          << "AB-100" << QVariant("AB-100");
    QTest::newRow("multi-line") << "ol_item_desc"
                                << "QPlainTextEdit"
                                << "Two\nlines" << QVariant("Two\nlines");
    QTest::newRow("number") << "ol_quantity"
                            << "QDoubleSpinBox"
                            << "2.5" << QVariant(2.5);
    QTest::newRow("currency") << "ol_unit_price"
                              << "QLineEdit"
                              << "12.34" << QVariant(12.34);
    QTest::newRow("pick list") << "ol_hold"
                               << "QComboBox"
                               << "JC2" << QVariant("JC2");
    QTest::newRow("check box toggles in place") << "ol_hold2"
                                                << ""
                                                << "" << QVariant();
}

void TestWidgets::delegateEditorsWriteOnlyChanges()
{
    QFETCH(QString, field);
    QFETCH(QString, editorClass);
    QFETCH(QString, entered);
    QFETCH(QVariant, written);
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    // The line holds only its id, so every field under test starts as NULL and any value written
    // is new.
    exec(f, scope.transaction(), "insert into order_lines (ol_id) values (1)");
    auto data = orderLinesById(f, scope.transaction());
    data->Open();
    kit::TGridModel model;
    model.setFormatLocale(english());
    model.setColumns({
        TGridColumn{.field = "ol_item_code", .caption = "Item Code"},
        TGridColumn{
            .field = "ol_item_desc", .caption = "Item Description", .kind = Kind::MultiLine},
        TGridColumn{
            .field = "ol_quantity", .caption = "Quantity", .kind = Kind::Number, .decimals = 3},
        TGridColumn{.field = "ol_unit_price", .caption = "Unit Price", .kind = Kind::Currency},
        TGridColumn{.field = "ol_hold",
                    .caption = "Job Code",
                    .kind = Kind::PickList,
                    .pickList = {"JC1", "JC2"}},
        TGridColumn{.field = "ol_hold2", .caption = "Done", .kind = Kind::CheckBox},
    });
    model.setDataSet(data.get());
    // The delegate is built for this model and reads each cell's column description from it to
    // choose the editor.
    kit::TGridDelegate delegate(&model);
    QWidget parent;
    const QModelIndex cell = model.index(0, model.columnOf(field));
    // A default style option is enough, since only the chosen editor class and its limits are
    // checked. The unique_ptr deletes the editor when the test ends.
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), cell));
    // Check-box cells toggle in place through the check-state role, so createEditor returns null
    // for them.
    if (editorClass.isEmpty()) {
        QVERIFY(!editor);
        QVERIFY(model.flags(cell).testFlag(Qt::ItemIsUserCheckable));
        return;
    }
    QVERIFY(editor);
    QVERIFY2(editor->inherits(qPrintable(editorClass)), editor->metaObject()->className());
    // The item-code editor limits its length to 80 characters, the same limit the bound TDBEdit
    // shows for that field.
    if (auto *edit = qobject_cast<QLineEdit *>(editor.get()); edit && field == "ol_item_code")
        QCOMPARE(edit->maxLength(), 80);

    // An editor left as it was does not touch the row.
    delegate.setEditorData(editor.get(), cell);
    delegate.setModelData(editor.get(), &model, cell);
    QCOMPARE(data->GetState(), State::Browse);

    // Each editor takes input its own way. Typed digits reach the line edit of the currency column
    // as text, and the written value compares as the number 12.34.
    if (auto *edit = qobject_cast<QLineEdit *>(editor.get()))
        QTest::keyClicks(edit, entered);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor.get()))
        memo->setPlainText(entered);
    else if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor.get()))
        spin->setValue(entered.toDouble());
    else if (auto *box = qobject_cast<QComboBox *>(editor.get()))
        box->setCurrentIndex(box->findText(entered));
    delegate.setModelData(editor.get(), &model, cell);
    QCOMPARE(data->GetState(), State::Edit);
    QCOMPARE(data->FieldByName(field).Value(), written);
}

void TestWidgets::tabLeavesAMultiLineCell_data()
{
    QTest::addColumn<int>("key");
    // Column 1 is the multi-line description, so Tab should land on column 2 and Shift+Tab on
    // column 0.
    QTest::addColumn<int>("to"); // the column current afterwards; the description is 1
    QTest::newRow("Tab to the next column") << int(Qt::Key_Tab) << 2;
    QTest::newRow("Shift+Tab to the column before") << int(Qt::Key_Backtab) << 0;
}

// Someone typing order lines by keyboard goes from the description to the next cell
// with Tab, as from any other cell: the description keeps what was typed and takes
// no tab character.
void TestWidgets::tabLeavesAMultiLineCell()
{
    QFETCH(int, key);
    QFETCH(int, to);
    DmFixture f;
    ScriptedSeam seam;
    fb::TransactionScope scope(f.dm->DB);
    addVendors(f, scope.transaction(), 3);
    auto data = vendorsById(f, scope.transaction());
    data->Open();
    kit::TDBGrid grid;
    grid.setColumns({
        TGridColumn{.field = "v_phone1", .caption = "Phone"},
        TGridColumn{.field = "v_name", .caption = "Vendor Name", .kind = Kind::MultiLine},
        TGridColumn{.field = "v_cfacs_code", .caption = "Account"},
    });
    grid.setDataSet(data.get());
    grid.resize(600, 300);
    grid.show();
    // The window must be active for the key clicks below to reach the focused editor.
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    grid.setCurrentIndex(grid.model()->index(1, 1));
    // Opening the editor on the multi-line name column gives a QPlainTextEdit inside the grid,
    // which findChild then locates.
    grid.edit(grid.currentIndex());
    auto *memo = grid.findChild<QPlainTextEdit *>();
    QVERIFY(memo);
    // Selecting all first makes the typing replace "Vendor 00002" instead of adding to it.
    memo->selectAll();
    QTest::keyClicks(memo, "Desk lamp");
    // Backtab is only produced with Shift held, so the modifier follows the key.
    QTest::keyClick(memo, Qt::Key(key),
                    key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    // The record holds just the typed text with no tab character, so leaving by Tab committed the
    // editor's contents to the data set.
    QCOMPARE(data->Value(1, data->FieldIndex("v_name")).toString(), QStringLiteral("Desk lamp"));
    QCOMPARE(grid.currentIndex().row(), 1);
    QCOMPARE(grid.currentIndex().column(), to);
}

void TestWidgets::gridFollowsTheCurrentRowAndShowsItsFooter()
{
    DmFixture f;
    ScriptedSeam seam;
    fb::TransactionScope scope(f.dm->DB);
    // Prices 1.5, 3, 4.5, 6 and 7.5 add up to 22.5, shown as £22.50.
    for (int i = 1; i <= 5; ++i)
        exec(f, scope.transaction(),
             "insert into order_lines (ol_id, ol_item_code, ol_price) values (:1, :2, :3)",
             {i, QStringLiteral("IC%1").arg(i), i * 1.5});
    auto data = orderLinesById(f, scope.transaction());
    data->Open();
    kit::TDBGrid grid;
    grid.gridModel()->setFormatLocale(english());
    grid.setColumns({
        TGridColumn{.field = "ol_item_code", .caption = "Item Code"},
        TGridColumn{.field = "ol_price",
                    .caption = "Net Cost",
                    .kind = Kind::Currency,
                    .readOnly = true,
                    .footerSum = true},
    });
    grid.setDataSet(data.get());
    while (grid.gridModel()->canFetchMore(QModelIndex()))
        grid.gridModel()->fetchMore(QModelIndex());
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(grid.footer()->isVisible());
    QTRY_COMPARE(grid.footer()->text(1), QStringLiteral("£22.50"));

    // Moving the grid's current cell moves the data set's current record, and moving the record
    // moves the grid back, so both stay on the same row.
    grid.setCurrentIndex(grid.gridModel()->index(3, 0));
    QCOMPARE(data->RecNo(), 3);
    QVERIFY(data->MoveTo(1));
    QCOMPARE(grid.currentIndex().row(), 1);

    // Appending puts the grid on the new row; its price of 2.5 raises the footer to £25.00 before
    // posting.
    data->Append();
    QCOMPARE(grid.currentIndex().row(), data->RecNo());
    data->FieldByName("ol_price").SetAsFloat(2.5);
    QTRY_COMPARE(grid.footer()->text(1), QStringLiteral("£25.00"));
    // Cancelling takes the new row out again and restores both the footer and the five-row count.
    data->Cancel();
    QTRY_COMPARE(grid.footer()->text(1), QStringLiteral("£22.50"));
    QCOMPARE(grid.gridModel()->rowCount(), 5);
}

// --- data-aware controls ----------------------------------------------------------

void TestWidgets::dataAwareControlsShowAndWrite_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("field");
    // Row 1 holds the value under test and row 2 leaves the field NULL, so moving between them
    // shows both cases.
    QTest::addColumn<QVariant>("stored"); // in the first row; the second row holds NULL
    QTest::addColumn<QString>("shown");   // for the stored value
    QTest::addColumn<QString>("nullShown");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QVariant>("written");

    const QDateTime when(QDate(2026, 3, 14), QTime(10, 30));
    QTest::newRow("edit") << "edit"
                          << "ol_item_code" << QVariant("AB-100") << "AB-100"
                          << ""
                          << "XY-1" << QVariant("XY-1");
    QTest::newRow("memo") << "memo"
                          << "ol_item_desc" << QVariant("Two\nlines") << "Two\nlines"
                          << ""
                          << "Desk" << QVariant("Desk");
    // The time of day of the stored value carries over when only a new date is chosen, so the
    // written value keeps 10:30.
    QTest::newRow("date keeps the time of day")
        << "date"
        << "ol_date" << QVariant(when) << "2026-03-14"
        << ""
        << "2026-04-01" << QVariant(QDateTime(QDate(2026, 4, 1), QTime(10, 30)));
    // Y shows ticked and NULL unticked; clicking the ticked box writes N.
    QTest::newRow("check box with Y and N") << "check"
                                            << "ol_hold" << QVariant("Y") << "ticked"
                                            << "unticked"
                                            << "" << QVariant("N");
    // Key 12 belongs to the account code BC2 inserted below. Typing "bd" finds BD3 without regard
    // to case, so key 13 is written, as a qlonglong.
    QTest::newRow("lookup combo") << "lookup"
                                  << "ol_account_code_id" << QVariant(12) << "BC2"
                                  << ""
                                  << "bd" << QVariant(qlonglong(13));
    QTest::newRow("currency edit") << "currency"
                                   << "ol_unit_price" << QVariant(1234.5) << "£1,234.50"
                                   << ""
                                   << "12.5" << QVariant(12.5);
}

void TestWidgets::dataAwareControlsShowAndWrite()
{
    QFETCH(QString, control);
    QFETCH(QString, field);
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    QFETCH(QString, nullShown);
    QFETCH(QString, entered);
    QFETCH(QVariant, written);
    DmFixture f;
    ScriptedSeam seam;
    fb::TransactionScope scope(f.dm->DB);
    fb::Transaction &tr = scope.transaction();
    // Three account codes for the lookup row; only the lookup combo uses them.
    for (const auto &[id, code] : {std::pair{11, "AC1"}, {12, "BC2"}, {13, "BD3"}})
        exec(f, tr, "insert into account_codes (ac_id, ac_code) values (:1, :2)", {id, code});
    // The field name goes into the SQL, and the stored value is bound to :1; a NULL value leaves
    // the field empty in this row too.
    exec(f, tr, QStringLiteral("insert into order_lines (ol_id, %1) values (1, :1)").arg(field),
         {stored});
    exec(f, tr, "insert into order_lines (ol_id) values (2)");
    auto data = orderLinesById(f, tr);
    data->Open();
    kit::TDataSource lds;
    lds.SetDataSet(data.get());
    kit::TStatusPane pane;
    pane.setDataSource(&lds);

    QWidget window;
    // Each branch fills showing, which reads the control's value as text, and enter, which changes
    // it as a user would, so one sequence of checks serves every kind of control.
    std::function<QString()> showing;
    std::function<void()> enter;
    QWidget *widget = nullptr;
    if (control == "edit") {
        auto *edit = new kit::TDBEdit(&window);
        edit->setDataSource(&lds);
        edit->setDataField(field);
        QCOMPARE(edit->maxLength(), 80);
        showing = [edit] { return edit->text(); };
        enter = [edit, entered] {
            edit->selectAll();
            QTest::keyClicks(edit, entered);
        };
        widget = edit;
    } else if (control == "memo") {
        auto *memo = new kit::TDBMemo(&window);
        memo->setDataSource(&lds);
        memo->setDataField(field);
        showing = [memo] { return memo->toPlainText(); };
        enter = [memo, entered] {
            memo->selectAll();
            QTest::keyClicks(memo, entered);
        };
        widget = memo;
    } else if (control == "date") {
        auto *date = new kit::TDBDateEdit(&window);
        date->setDataSource(&lds);
        date->setDataField(field);
        showing = [date] {
            // An empty date reads as an empty string; otherwise as an ISO date, so it can be
            // compared with the row text.
            return date->isNull() ? QString() : date->date().toString(Qt::ISODate);
        };
        enter = [date, entered] { date->setDate(QDate::fromString(entered, Qt::ISODate)); };
        widget = date;
    } else if (control == "check") {
        auto *box = new kit::TDBCheckBox(&window);
        box->setValueChecked("Y");
        box->setValueUnchecked("N");
        box->setDataSource(&lds);
        box->setDataField(field);
        showing = [box] {
            return box->isChecked() ? QStringLiteral("ticked") : QStringLiteral("unticked");
        };
        enter = [box] { box->click(); };
        widget = box;
    } else if (control == "lookup") {
        auto *combo = new kit::TDBLookupCombo(&window);
        TPList codes;
        f.dm->AccountCodeList(codes, tr);
        combo->setDataSource(&lds);
        combo->setDataField(field);
        // The lookup list comes from the account codes inserted above, read in the same
        // transaction.
        combo->setLookupList(codes, {"Account Code"});
        showing = [combo] { return combo->currentText(); };
        enter = [combo, entered] {
            // Clearing the line edit first means only the typed letters drive the incremental
            // search.
            combo->lineEdit()->clear();
            QTest::keyClicks(combo->lineEdit(), entered);
        };
        widget = combo;
    } else if (control == "currency") {
        auto *edit = new kit::TDBCurrencyEdit(&window);
        edit->setFormatLocale(english());
        edit->setDisplayFormat("£,0.00;-£,0.00");
        edit->setDataSource(&lds);
        edit->setDataField(field);
        showing = [edit] { return edit->text(); };
        enter = [edit, entered] {
            edit->clear();
            QTest::keyClicks(edit, entered);
        };
        widget = edit;
    }
    // A control name that no branch knows leaves widget null and fails here.
    QVERIFY(widget);
    window.show();

    QCOMPARE(showing(), shown);
    // Row 2 holds NULL, so the control must show its empty form; moving back must restore the
    // first row's value.
    data->Next();
    QCOMPARE(showing(), nullShown);
    data->Prior();
    QCOMPARE(showing(), shown);
    QCOMPARE(pane.text(), QStringLiteral("Browse"));

    // Changing the control alone puts the data set into Edit and writes the field, with no
    // explicit Edit call by the test.
    enter();
    QCOMPARE(data->GetState(), State::Edit);
    QCOMPARE(pane.text(), QStringLiteral("Edit"));
    QCOMPARE(data->FieldByName(field).Value(), written);
    data->Post();
    QCOMPARE(readBack(f, tr,
                      QStringLiteral("select %1 from order_lines where ol_id = :1").arg(field), 1),
             written);

    // Closing the data set empties the control.
    data->Close();
    QCOMPARE(showing(), nullShown);
}

void TestWidgets::editShowsAStoredMomentAsADate_data()
{
    QTest::addColumn<QDateTime>("stored");
    QTest::addColumn<QString>("time"); // shown after the date; empty for none
    QTest::newRow("authorised at a time of day")
        << QDateTime(QDate(2026, 12, 17), QTime(10, 38, 26, 934)) << "10:38";
    QTest::newRow("authorised on a date only") << QDateTime(QDate(2026, 12, 17), QTime(0, 0)) << "";
}

// A read-only edit of a timestamp (the authorisation screen's Authorise Date) reads
// like the dates around it, not as an ISO timestamp with milliseconds.
void TestWidgets::editShowsAStoredMomentAsADate()
{
    QFETCH(QDateTime, stored);
    QFETCH(QString, time);
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    exec(f, scope.transaction(), "insert into order_lines (ol_id, ol_date) values (1, :1)",
         {stored});
    auto data = orderLinesById(f, scope.transaction());
    data->Open();
    kit::TDataSource lds;
    lds.SetDataSet(data.get());
    kit::TDBEdit edit;
    edit.setReadOnly(true);
    edit.setDataSource(&lds);
    edit.setDataField("ol_date");
    // The expected text is the date in the default locale with kit::shortDateFormat(), plus hours
    // and minutes when the time is not midnight. Seconds and milliseconds are not shown, so
    // 10:38:26.934 reads as 10:38.
    const QString date = QLocale().toString(stored.date(), kit::shortDateFormat());
    QCOMPARE(edit.text(), time.isEmpty() ? date : date + u' ' + time);
}

void TestWidgets::dateEditStartsFromTodayAndEmpties()
{
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    exec(f, scope.transaction(), "insert into order_lines (ol_id) values (1)");
    auto data = orderLinesById(f, scope.transaction());
    data->Open();
    kit::TDataSource lds;
    lds.SetDataSet(data.get());
    kit::TDBDateEdit edit;
    edit.setDataSource(&lds);
    edit.setDataField("ol_date");
    // A NULL field leaves the date edit empty, not set to some default date.
    QVERIFY(edit.isNull());
    QCOMPARE(edit.text().trimmed(), QString());

    // Pressing Up on an empty date starts from today, and the field is written at once as the
    // start of today, which puts the data set into Edit.
    QTest::keyClick(&edit, Qt::Key_Up);
    QCOMPARE(data->GetState(), State::Edit);
    QCOMPARE(data->FieldByName("ol_date").AsDateTime(), QDate::currentDate().startOfDay());
    QCOMPARE(edit.date(), QDate::currentDate());
    // The display format uses four-digit years.
    QVERIFY(edit.displayFormat().contains("yyyy"));

    // Deleting the whole text empties the control and writes NULL back to the field.
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    QVERIFY(edit.isNull());
    QVERIFY(data->FieldByName("ol_date").IsNull());
}

void TestWidgets::oneLineFieldsTakeNoControlCharacters_data()
{
    QTest::addColumn<QString>("control"); // the bound edit, or a grid's text cell
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");
    const QList<std::array<QString, 3>> cases = {
        {"tab", "REQ\t42", "REQ 42"},
        {"line breaks", "REF\r\n7", "REF  7"},
        {"line feed", "A\nB", "A B"},
        {"other controls",
         QStringLiteral("A\x01"
                        "B\x1b"
                        "C\x7f"),
         "A B C "},
        {"line and paragraph separators", QStringLiteral("X\u2028Y\u2029Z"), "X Y Z"},
        {"plain text", "Acme & Sons", "Acme & Sons"},
    };
    // Every case runs for both the bound edit and a grid cell's editor, giving rows named such as
    // "edit, tab".
    for (const QString control : {"edit", "grid"})
        for (const auto &[name, pasted, kept] : cases)
            QTest::addRow("%s, %s", qPrintable(control), qPrintable(name))
                << control << pasted << kept;
}

// Text pasted into a one-line field keeps to one line: control characters become
// spaces before anything is written, so no stored field spills over lines.
void TestWidgets::oneLineFieldsTakeNoControlCharacters()
{
    QFETCH(QString, control);
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    DmFixture f;
    ScriptedSeam seam;
    fb::TransactionScope scope(f.dm->DB);
    fb::Transaction &tr = scope.transaction();
    // The field starts as 'OLD', so a kept value that differs from it shows the paste actually
    // reached the field.
    exec(f, tr, "insert into order_lines (ol_id, ol_item_code) values (1, 'OLD')");
    auto data = orderLinesById(f, tr);
    data->Open();
    kit::TDataSource lds;
    lds.SetDataSet(data.get());
    QWidget window;
    window.resize(600, 300);
    QLineEdit *edit = nullptr;
    kit::TDBGrid *grid = nullptr;
    if (control == "edit") {
        auto *bound = new kit::TDBEdit(&window);
        bound->setDataSource(&lds);
        bound->setDataField("ol_item_code");
        edit = bound;
    } else {
        grid = new kit::TDBGrid(&window);
        grid->resize(600, 300);
        grid->setColumns({{.field = "ol_item_code", .caption = "Item Code"}});
        grid->setDataSet(data.get());
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (grid) {
        grid->setFocus();
        grid->setCurrentIndex(grid->gridModel()->index(0, 0));
        // F2 opens the grid's editor on the current cell; the line edit it creates is a child of
        // the viewport.
        QTest::keyClick(grid, Qt::Key_F2);
        edit = grid->viewport()->findChild<QLineEdit *>();
        QVERIFY(edit);
    }
    edit->setFocus();
    // Selecting all first makes the paste replace 'OLD'.
    edit->selectAll();
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keySequence(edit, QKeySequence::Paste);
    // The editor already holds the cleaned text, so the replacement happens on input, before
    // anything is written.
    QCOMPARE(edit->text(), kept);
    if (grid) {
        // The grid editor writes to the record only on commit, so Return is needed there; the
        // bound edit has already written while the text changed.
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents(); // the grid takes the entry once the key is handled
    }
    QCOMPARE(data->FieldByName("ol_item_code").AsString(), kept);
    data->Post();
    QCOMPARE(readBack(f, tr, "select ol_item_code from order_lines where ol_id = :1", 1).toString(),
             kept);
}

void TestWidgets::readOnlyControlsShowButtonFace_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("edit") << "edit";
    QTest::newRow("memo") << "memo";
    QTest::newRow("date") << "date";
    QTest::newRow("currency") << "currency";
    QTest::newRow("lookup combo") << "lookup";
}

void TestWidgets::readOnlyControlsShowButtonFace()
{
    QFETCH(QString, control);
    std::unique_ptr<QWidget> widget;
    std::function<void(bool)> setReadOnly;
    if (control == "edit" || control == "currency") {
        auto *edit = control == "edit" ? static_cast<QLineEdit *>(new kit::TDBEdit)
                                       : static_cast<QLineEdit *>(new kit::TDBCurrencyEdit);
        widget.reset(edit);
        setReadOnly = [edit](bool on) { edit->setReadOnly(on); };
    } else if (control == "memo") {
        auto *memo = new kit::TDBMemo;
        widget.reset(memo);
        setReadOnly = [memo](bool on) { memo->setReadOnly(on); };
    } else if (control == "date") {
        auto *date = new kit::TDBDateEdit;
        widget.reset(date);
        setReadOnly = [date](bool on) { date->setReadOnly(on); };
    } else {
        auto *combo = new kit::TDBLookupCombo;
        widget.reset(combo);
        setReadOnly = [combo](bool on) { combo->setReadOnly(on); };
    }
    // The palette the application gives this widget class; its Button and Base colours must
    // differ, or the checks below could not tell them apart.
    const QPalette standard = QApplication::palette(widget.get());
    QVERIFY(standard.color(QPalette::Button) != standard.color(QPalette::Base));
    // Read-only controls paint their background in the Button colour, and clearing read-only
    // restores the Base colour.
    setReadOnly(true);
    QCOMPARE(baseColour(widget.get()), standard.color(QPalette::Button));
    setReadOnly(false);
    QCOMPARE(baseColour(widget.get()), standard.color(QPalette::Base));
}

void TestWidgets::requiredMarkGoesWhenFilledIn_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("edit, typed in") << "edit" << false;
    QTest::newRow("bound edit, typed in") << "bound edit" << false;
    QTest::newRow("editable combo box, typed in") << "combo" << false;
    QTest::newRow("memo, typed in") << "memo" << false;
    QTest::newRow("date, chosen with the arrow key") << "date" << false;
    // A read-only field a check passes (a number the program gives) stays read-only.
    QTest::newRow("read-only edit, passing the next check") << "edit" << true;
}

// A field a save refused stays yellow only until the user fills it in, and then looks as
// it did before: as a field to type in, or as a read-only one.
void TestWidgets::requiredMarkGoesWhenFilledIn()
{
    QFETCH(QString, control);
    QFETCH(bool, readOnly);
    // Installs the field look application-wide, so it also reaches the plain QLineEdit, QComboBox,
    // QPlainTextEdit and QDateEdit made below.
    kit::installFieldLook(); // as the application does
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QWidget *field = nullptr;
    if (control == "edit" || control == "bound edit") {
        auto *edit = control == "edit" ? new QLineEdit : new kit::TDBEdit;
        edit->setReadOnly(readOnly);
        field = edit;
    } else if (control == "combo") {
        auto *combo = new QComboBox;
        combo->setEditable(true);
        field = combo;
    } else if (control == "memo") {
        field = new QPlainTextEdit;
    } else {
        auto *date = new QDateEdit;
        date->setMinimumDate(QDate(1900, 1, 1));
        date->setDate(date->minimumDate()); // no date yet
        field = date;
    }
    layout->addWidget(field);
    // A second field, so the marked field is not the only widget that can hold focus.
    layout->addWidget(new QLineEdit); // somewhere else to be
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPalette around = window.palette();
    // The colour the field should return to: the Button colour when it is read-only, the Base
    // colour otherwise.
    const QColor usual = around.color(readOnly ? QPalette::Button : QPalette::Base);
    QCOMPARE(baseColour(field), usual);

    // Marking a field turns its background yellow.
    MarkControl(field, true);
    QCOMPARE(baseColour(field), QColor(Qt::yellow));
    field->setFocus();
    // A read-only field cannot be typed in, so the mark is cleared as the next passing check would
    // clear it; a date changes with Up, the other fields with a typed "x".
    if (readOnly)
        MarkControl(field, false);
    else if (control == "date")
        QTest::keyClick(field, Qt::Key_Up);
    else
        QTest::keyClicks(field, "x");
    QCOMPARE(baseColour(field), usual);
    // Clearing the mark also resets the field's "invalid" property and the text colour, not only
    // the background.
    QVERIFY(!field->property("invalid").toBool());
    QCOMPARE(field->palette().color(QPalette::Text),
             around.color(readOnly ? QPalette::ButtonText : QPalette::Text));
}

void TestWidgets::statusPaneShowsTheState_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("shown");
    QTest::newRow("bound to nothing") << "unbound"
                                      << "";
    QTest::newRow("closed data set") << "closed"
                                     << "Inactive";
    QTest::newRow("browsing") << "open"
                              << "Browse";
    QTest::newRow("editing") << "edit"
                             << "Edit";
    QTest::newRow("inserting") << "append"
                               << "Insert";
    QTest::newRow("posted") << "post"
                            << "Browse";
}

void TestWidgets::statusPaneShowsTheState()
{
    QFETCH(QString, step);
    QFETCH(QString, shown);
    DmFixture f;
    ScriptedSeam seam;
    fb::TransactionScope scope(f.dm->DB);
    addVendors(f, scope.transaction(), 1);
    auto data = vendorsById(f, scope.transaction());
    kit::TDataSource lds;
    lds.SetDataSet(data.get());
    kit::TStatusPane pane;
    // With no data source bound the pane shows nothing. Bound to a data set that was never opened,
    // it shows "Inactive".
    if (step != "unbound")
        pane.setDataSource(&lds);
    if (step != "unbound" && step != "closed")
        data->Open();
    if (step == "edit")
        data->Edit();
    // The "post" step appends, sets a name and posts, so the pane shows Browse again after an
    // insert.
    if (step == "append" || step == "post")
        data->Append();
    if (step == "post") {
        data->FieldByName("v_name").SetAsString("Posted Ltd");
        data->Post();
    }
    QCOMPARE(pane.text(), shown);
}

// --- lookup combo and list fillers ------------------------------------------------

void TestWidgets::fillComboGrid_data()
{
    QTest::addColumn<QList<QStringList>>("list");
    QTest::addColumn<QStringList>("captions");
    // With a non-empty list the first grid row is a heading with key 0 and the captions; an empty
    // list gives one row with key -1 and a placeholder text instead.
    QTest::addColumn<QList<QStringList>>("grid"); // every grid row: key cell, then texts
    QTest::addColumn<bool>("heading");
    QTest::addColumn<QString>("shown");

    QTest::newRow("empty list") << QList<QStringList>{} << QStringList{"Person Name"}
                                << QList<QStringList>{{"-1", "No Data Available"}} << false
                                << "No Data Available";
    QTest::newRow("one column") << QList<QStringList>{{"7", "Smith"}, {"9", "Jones"}}
                                << QStringList{"Person Name"}
                                << QList<QStringList>{{"0", "Person Name"},
                                                      {"7", "Smith"},
                                                      {"9", "Jones"}}
                                << true << "";
    QTest::newRow("two columns") << QList<QStringList>{{"3", "ANG01", "Anglia Office"}}
                                 << QStringList{"Vendor Code", "Vendor Name"}
                                 << QList<QStringList>{{"0", "Vendor Code", "Vendor Name"},
                                                       {"3", "ANG01", "Anglia Office"}}
                                 << true << "";
}

void TestWidgets::fillComboGrid()
{
    QFETCH(QList<QStringList>, list);
    QFETCH(QStringList, captions);
    QFETCH(QList<QStringList>, grid);
    QFETCH(bool, heading);
    QFETCH(QString, shown);
    kit::TLookupCombo combo;
    // A refill replaces whatever the combo held.
    kit::FillComboGrid(&combo, listOf({{"1", "Old", "Older"}, {"2", "Stale", "Staler"}}),
                       {"A", "B"});
    kit::FillComboGrid(&combo, listOf(list), captions);

    const kit::TLookupModel *model = combo.lookupModel();
    // colCount equals the number of captions, while gridRowCount includes the heading or
    // placeholder row.
    QCOMPARE(model->colCount(), captions.size());
    QCOMPARE(model->gridRowCount(), grid.size());
    for (int r = 0; r < grid.size(); ++r) {
        for (int c = 0; c < grid[r].size(); ++c)
            QCOMPARE(model->cell(r, c), grid[r][c]);
    }
    QCOMPARE(model->fixedRows(), heading ? 1 : 0);
    QCOMPARE(combo.lookup(), heading);
    // The heading row is not counted as an entry; an empty list still counts one, for the
    // placeholder.
    QCOMPARE(combo.count(), list.isEmpty() ? 1 : list.size());
    QCOMPARE(combo.currentText(), shown);
    // A fill selects nothing, so the key is -1 and, for lists with a heading, no text is shown.
    QCOMPARE(combo.selectedKey(), -1);
    // The popup is a table view with the key column hidden; its header is shown only when there is
    // a heading row.
    auto *view = qobject_cast<QTableView *>(combo.view());
    QVERIFY(view);
    QVERIFY(view->isColumnHidden(0));
    QCOMPARE(!view->horizontalHeader()->isHidden(), heading);
    if (heading)
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), captions.first());
}

void TestWidgets::lookupComboIncrementalSearch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("newEntry"); // what newLookupRec reports on Return

    QTest::newRow("beginning of the first column") << "jo" << 9 << "Jones"
                                                   << "";
    QTest::newRow("case ignored") << "SM" << 7 << "Smith"
                                  << "";
    // Two rows begin with "smith"; the first in list order wins, so key 7 and not 12.
    QTest::newRow("first match in list order") << "smith" << 7 << "Smith"
                                               << "";
    QTest::newRow("longer beginning") << "smithe" << 12 << "smithers"
                                      << "";
    // The text appears only in the second column, which the search does not look at, so nothing is
    // chosen and Return reports the typed text as a new entry.
    QTest::newRow("other columns not searched") << "York" << -1 << "York"
                                                << "York";
    QTest::newRow("no row begins so") << "Zed" << -1 << "Zed"
                                      << "Zed";
}

void TestWidgets::lookupComboIncrementalSearch()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, shown);
    QFETCH(QString, newEntry);
    kit::TLookupCombo combo;
    kit::FillComboGrid(&combo,
                       listOf({{"7", "Smith", "Leeds"},
                               {"9", "Jones", "York"},
                               {"12", "smithers", "Hull"},
                               {"15", "Adams", "Smithfield"}}),
                       {"Name", "Town"});
    QSignalSpy chosen(&combo, &kit::TLookupCombo::keyChosen);
    QSignalSpy newEntries(&combo, &kit::TLookupCombo::newLookupRec);
    combo.show();

    QTest::keyClicks(combo.lineEdit(), typed);
    QCOMPARE(combo.selectedKey(), key);
    QCOMPARE(combo.lineEdit()->text(), shown);
    // The completion is selected, so typing on replaces it.
    QCOMPARE(combo.lineEdit()->selectedText(), key < 0 ? QString() : shown.mid(typed.size()));
    if (key >= 0)
        QCOMPARE(chosen.last().first().toInt(), key);

    // Return keeps a found entry. Only when nothing matched does newLookupRec fire, once, with the
    // typed text.
    QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
    QCOMPARE(combo.selectedKey(), key);
    QCOMPARE(combo.lineEdit()->text(), shown);
    QCOMPARE(newEntries.size(), newEntry.isEmpty() ? 0 : 1);
    if (!newEntry.isEmpty())
        QCOMPARE(newEntries.first().first().toString(), newEntry);
}

void TestWidgets::lookupComboSelectKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("shown");
    QTest::newRow("listed key") << 12 << true << "smithers";
    QTest::newRow("first row") << 7 << true << "Smith";
    QTest::newRow("unknown key") << 99 << false << "";
    // Key 0 is the heading row's key, but the heading is not an entry, so selecting it fails.
    QTest::newRow("heading key is not a row") << 0 << false << "";
}

void TestWidgets::lookupComboSelectKey()
{
    QFETCH(int, key);
    QFETCH(bool, found);
    QFETCH(QString, shown);
    kit::TLookupCombo combo;
    kit::FillComboGrid(&combo, listOf({{"7", "Smith"}, {"12", "smithers"}}), {"Name"});
    // Selecting 12 first shows that a failed selectKey clears the previous selection: key -1 and
    // empty text.
    QVERIFY(combo.selectKey(12));
    QCOMPARE(combo.selectKey(key), found);
    QCOMPARE(combo.selectedKey(), found ? key : -1);
    QCOMPARE(combo.currentText(), shown);
}

void TestWidgets::fillListBox_data()
{
    QTest::addColumn<QList<QStringList>>("list");
    QTest::addColumn<int>("firstKey");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("empty list") << QList<QStringList>{} << -1 << QStringList{};
    QTest::newRow("two texts joined by one ;")
        << QList<QStringList>{{"12", "AC1", "Office supplies"}} << 12
        << QStringList{"AC1;Office supplies"};
    QTest::newRow("first entry's key")
        << QList<QStringList>{{"5", "B"}, {"3", "A"}} << 5 << QStringList{"B", "A"};
    QTest::newRow("four columns") << QList<QStringList>{{"8", "PXP10001", "T", "01/02/2026"}} << 8
                                  << QStringList{"PXP10001;T;01/02/2026"};
    // Each key is checked against what QString::toInt gives for it, so the box must convert keys
    // the same way: "007" becomes 7, and "x", which does not convert, becomes 0.
    QTest::newRow("keys as any key column gives them")
        << QList<QStringList>{{"007", "A"}, {" 12 ", "B"},       {"-3", "C"},
                              {"x", "D"},   {"2147483647", "E"}, {"123456789", "F"}}
        << 7 << QStringList{"A", "B", "C", "D", "E", "F"};
}

void TestWidgets::fillListBox()
{
    QFETCH(QList<QStringList>, list);
    QFETCH(int, firstKey);
    QFETCH(QStringList, texts);
    kit::TColumnListBox box;
    // An entry left over from before; the fill must remove it.
    box.addItem("left over;from before", 99);
    QSignalSpy keys(&box, &kit::TColumnListBox::currentKeyChanged);

    // FillListBox returns the first entry's key, or -1 for an empty list.
    QCOMPARE(kit::FillListBox(&box, listOf(list)), firstKey);
    QCOMPARE(box.count(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(box.item(i).Text, texts[i]);
        QCOMPARE(box.item(i).Key, list[i].first().toInt());
    }
    QCOMPARE(box.selectedKey(), firstKey);
    QCOMPARE(box.itemIndex(), texts.isEmpty() ? -1 : 0);
    // The spy's last signal carries the same key, -1 included when the list is empty.
    QCOMPARE(keys.last().first().toInt(), firstKey);
    if (!texts.isEmpty()) {
        // The entry's texts become the list model's columns, one text per column.
        const QStringList parts = list.first().mid(1);
        QCOMPARE(box.listModel()->columnCount(), parts.size());
        for (int c = 0; c < parts.size(); ++c)
            QCOMPARE(box.listModel()->index(0, c).data().toString(), parts[c]);
    }
    // Clearing leaves no entries and no selection.
    kit::ClearListBox(&box);
    QCOMPARE(box.count(), 0);
    QCOMPARE(box.selectedKey(), -1);
}

void TestWidgets::fillStringsAppendsKeyedTexts_data()
{
    QTest::addColumn<QList<QStringList>>("list");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("empty list") << QList<QStringList>{} << QStringList{};
    QTest::newRow("codes") << QList<QStringList>{{"4", "SR"}, {"6", "ZR"}}
                           << QStringList{"SR", "ZR"};
    // Several texts of one entry are put together with no separator, so "AC" and "1" give "AC1".
    QTest::newRow("texts put together")
        << QList<QStringList>{{"9", "AC", "1"}} << QStringList{"AC1"};
}

void TestWidgets::fillStringsAppendsKeyedTexts()
{
    QFETCH(QList<QStringList>, list);
    QFETCH(QStringList, texts);
    kit::TStrings strings;
    // An entry already present; FillStrings appends after it, so entry i of the list lands at
    // position i + 1.
    strings.Add("kept", 1);
    kit::FillStrings(strings, listOf(list));
    QCOMPARE(strings.Count(), texts.size() + 1);
    QCOMPARE(strings.Text(0), QStringLiteral("kept"));
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(strings.Text(i + 1), texts[i]);
        QCOMPARE(strings.Key(i + 1), list[i].first().toInt());
        QCOMPARE(strings.KeyOf(texts[i]), list[i].first().toInt());
    }
    // KeyOf gives -1 for a text that is not present.
    QCOMPARE(strings.KeyOf("absent"), -1);
}

void TestWidgets::columnListParts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("part");
    QTest::newRow("first") << "AC1;Office;T" << 0 << "AC1";
    QTest::newRow("middle") << "AC1;Office;T" << 1 << "Office";
    QTest::newRow("last") << "AC1;Office;T" << 2 << "T";
    // A column past the last ';' part gives an empty string.
    QTest::newRow("beyond the last") << "AC1;Office;T" << 3 << "";
    QTest::newRow("empty part") << "AC1;;T" << 1 << "";
    QTest::newRow("no separator") << "Smith" << 0 << "Smith";
}

void TestWidgets::columnListParts()
{
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(QString, part);
    QCOMPARE(kit::TColumnListModel::part(text, column), part);
}

void TestWidgets::listModelsPassTesterWithRealLists()
{
    DmFixture f;
    fb::TransactionScope scope(f.dm->DB);
    addVendors(f, scope.transaction(), 50);
    // Renaming vendor 30 so that the test expects VendorList to put it first, and FillListBox then
    // returns 30.
    exec(f, scope.transaction(), "update vendors set v_name = 'AAA Supplies' where v_id = 30");
    TPList vendors;
    f.dm->VendorList(vendors, scope.transaction());
    TPList codes;
    f.dm->VendorCodeList(codes, scope.transaction());
    QCOMPARE(vendors.size(), size_t(50));

    kit::TColumnListBox box;
    // The tester watches the list model through every fill, add and re-sort below.
    QAbstractItemModelTester listTester(box.listModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(kit::FillListBox(&box, vendors), 30);
    QCOMPARE(box.count(), 50);
    QCOMPARE(kit::FillListBox(&box, codes), codes.front().Key.toInt());
    QCOMPARE(box.listModel()->columnCount(), 2);
    // An entry with three ';' parts widens the model from two columns to three.
    box.addItem("X;Y;Z", 99); // a third column appears
    QCOMPARE(box.listModel()->columnCount(), 3);
    // Once sorted, "0 first" goes to position 0. Key 99 is the last of the 52 entries, at index
    // 51.
    box.setSorted(true);
    box.addItem("0 first", 100);
    QCOMPARE(box.item(0).Key, 100);
    QVERIFY(box.selectKey(99));
    QCOMPARE(box.itemIndex(), 51);
    QCOMPARE(kit::FillListBox(&box, TPList()), -1);

    kit::TLookupCombo combo;
    QAbstractItemModelTester comboTester(combo.lookupModel(),
                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The combo's tester checks the lookup model through the fill, the added row and the empty
    // refill.
    kit::FillComboGrid(&combo, codes, {"Vendor Code", "Vendor Name"});
    QCOMPARE(combo.count(), 50);
    combo.addRow("500", {"NEW01", "New Vendor"});
    QCOMPARE(combo.count(), 51);
    QVERIFY(combo.selectKey(500));
    // The combo shows an entry by its first text, so key 500 reads "NEW01".
    QCOMPARE(combo.currentText(), QStringLiteral("NEW01"));
    // An empty refill leaves only the placeholder row, counted as one entry, and no selected key.
    kit::FillComboGrid(&combo, TPList(), {"Vendor Code", "Vendor Name"});
    QCOMPARE(combo.count(), 1);
    QCOMPARE(combo.selectedKey(), -1);
}

void TestWidgets::refilledListShowsItsFirstEntry_data()
{
    QTest::addColumn<bool>("shown"); // filled while on screen, or while hidden
    QTest::newRow("on screen") << true;
    QTest::newRow("hidden") << false;
}

// A list scrolled down to its last entries and filled again starts at its first entry.
void TestWidgets::refilledListShowsItsFirstEntry()
{
    QFETCH(bool, shown);
    // 300 entries with keys first to first + 299, each with one text.
    const auto entries = [](int first) {
        TPList list;
        for (int i = first; i < first + 300; ++i)
            list.push_back(TPListItem{QString::number(i), {QStringLiteral("Invoice %1").arg(i)}});
        return list;
    };
    kit::TColumnListBox box;
    box.resize(300, 200);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    kit::FillListBox(&box, entries(1));
    // Selecting key 290 scrolls the box down, which the next check confirms.
    QVERIFY(box.selectKey(290));
    QVERIFY(box.verticalScrollBar()->value() > 0);
    // The hidden case refills while the box is off screen, so the scroll reset cannot depend on
    // the box being visible.
    if (!shown)
        box.hide();
    QCOMPARE(kit::FillListBox(&box, entries(1001)), 1001);
    if (!shown) {
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
    }
    // After the refill the scroll bar is back at the top, the topmost visible row is row 0, and
    // the first entry, key 1001, is selected.
    QCOMPARE(box.verticalScrollBar()->value(), 0);
    QCOMPARE(box.indexAt(QPoint(2, 2)).row(), 0);
    QCOMPARE(box.selectedKey(), 1001);
}

void TestWidgets::columnListBoxTakes200000Entries()
{
    TPList list;
    list.reserve(200000);
    for (int i = 1; i <= 200000; ++i)
        list.push_back(TPListItem{
            QString::number(i),
            {QStringLiteral("PO%1").arg(i + 10000), QStringLiteral("Vendor %1").arg(i % 977)}});
    kit::TColumnListBox box;
    box.setCaptions({"Order Number", "Vendor"});
    box.resize(400, 300);

    QElapsedTimer timer;
    timer.start();
    // Only the fill itself is timed here; the second reading also covers showing and painting.
    const int first = kit::FillListBox(&box, list);
    const qint64 filled = timer.elapsed();
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // grab() paints the widget now, so the second time includes drawing the visible rows.
    box.grab(); // paints the rows in view now
    const qint64 painted = timer.elapsed();
    // The times are only printed; nothing fails on them.
    qDebug("200,000 entries: filled in %lld ms, shown and painted after %lld ms", filled, painted);

    QCOMPARE(first, 1);
    QCOMPARE(box.count(), 200000);
    QCOMPARE(box.listModel()->index(199999, 1).data().toString(),
             QStringLiteral("Vendor %1").arg(200000 % 977));
    QVERIFY(box.selectKey(150000));
    QCOMPARE(box.itemIndex(), 149999);
}

void TestWidgets::listBoxTellsTheEntryChosen_data()
{
    QTest::addColumn<QString>("how");
    // Each signal adds two numbers: the key it carries and the key the box reports as selected at
    // that moment. Equal pairs show the selection had already changed when the signal came.
    QTest::addColumn<QList<int>>("told"); // each announcement: its key, then the selected key
    QTest::addColumn<int>("selected");    // the entry selected afterwards
    QTest::newRow("click on another entry") << "click 2" << QList<int>{102, 102} << 102;
    QTest::newRow("clicks on two entries")
        << "click 3,click 1" << QList<int>{103, 103, 101, 101} << 101;
    // Clicking the entry already chosen, with or without Control, sends no signal and leaves it
    // selected.
    QTest::newRow("click on the chosen entry") << "click 0" << QList<int>{} << 100;
    QTest::newRow("control-click on the chosen entry") << "ctrl 0" << QList<int>{} << 100;
    QTest::newRow("arrow keys") << "down,down" << QList<int>{101, 101, 102, 102} << 102;
    QTest::newRow("click, then a key") << "click 3,up" << QList<int>{103, 103, 102, 102} << 102;
    QTest::newRow("program") << "set 4" << QList<int>{104, 104} << 104;
}

// Whoever is told that the chosen entry changed finds that entry selected, however
// it was chosen; an entry once chosen stays selected.
void TestWidgets::listBoxTellsTheEntryChosen()
{
    QFETCH(QString, how);
    QFETCH(QList<int>, told);
    QFETCH(int, selected);
    kit::TColumnListBox box;
    box.resize(300, 200);
    std::vector<TLItemID> entries;
    for (int i = 0; i < 5; ++i)
        entries.push_back(TLItemID{100 + i, QStringLiteral("Entry %1").arg(i)});
    // The fill selects the first entry, key 100, before the connection below exists, so that
    // selection is not heard.
    kit::FillListBox(&box, std::move(entries));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setFocus();
    QList<int> heard;
    // The lambda records both numbers at the moment of the signal, which is what the told column
    // describes.
    connect(&box, &kit::TColumnListBox::currentKeyChanged, &box,
            [&](int key) { heard << key << box.selectedKey(); });
    // Clicks go to the centre of a row's first cell, in viewport coordinates.
    const auto rowCentre = [&box](int row) {
        return box.visualRect(box.listModel()->index(row, 0)).center();
    };
    // Steps are separated by commas and a step's words by spaces, e.g. "click 3,up" clicks row 3
    // and then presses Up.
    for (const QString &step : how.split(u',')) {
        const QStringList words = step.split(u' ');
        if (words[0] == "click")
            QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, rowCentre(words[1].toInt()));
        else if (words[0] == "ctrl")
            QTest::mouseClick(box.viewport(), Qt::LeftButton, Qt::ControlModifier,
                              rowCentre(words[1].toInt()));
        else if (words[0] == "down")
            QTest::keyClick(&box, Qt::Key_Down);
        else if (words[0] == "up")
            QTest::keyClick(&box, Qt::Key_Up);
        else if (words[0] == "set")
            box.setItemIndex(words[1].toInt());
    }
    QCOMPARE(heard, told);
    QCOMPARE(box.selectedKey(), selected);
    // Keys start at 100, so the selected key minus 100 is the entry's position.
    QCOMPARE(box.itemIndex(), selected - 100);
}

void TestWidgets::tabLeavesTheListBox_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("from");
    QTest::newRow("one column, first entry") << 1 << 4 << 0;
    QTest::newRow("one column, last entry") << 1 << 4 << 3;
    QTest::newRow("two columns, middle entry") << 2 << 4 << 1;
}

// Tab and Shift+Tab go on to the fields beside a list, leaving its entry as it
// was, so a screen's list is no trap for someone working by keyboard alone.
void TestWidgets::tabLeavesTheListBox()
{
    QFETCH(int, columns);
    QFETCH(int, entries);
    QFETCH(int, from);
    QWidget screen;
    // Qt puts widgets in the focus chain in the order they are created, so Tab goes from the box
    // to after and Shift+Tab to before.
    auto *before = new QLineEdit(&screen);
    auto *box = new kit::TColumnListBox(&screen);
    auto *after = new QLineEdit(&screen);
    auto *layout = new QVBoxLayout(&screen);
    layout->addWidget(before);
    layout->addWidget(box);
    layout->addWidget(after);
    std::vector<TLItemID> items;
    for (int i = 0; i < entries; ++i)
        items.push_back(TLItemID{100 + i, columns == 1 ? QStringLiteral("Entry %1").arg(i)
                                                       : QStringLiteral("Entry %1;Part").arg(i)});
    kit::FillListBox(box, std::move(items));
    screen.show();
    // The window must be active for keyboard focus to move between its fields.
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    box->setItemIndex(from);

    box->setFocus();
    // Tab leaves the box for the next field and does not change the chosen entry.
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), after);
    QCOMPARE(box->itemIndex(), from);

    box->setFocus();
    QTest::keyClick(box, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), before);
    QCOMPARE(box->itemIndex(), from);
}

// QTEST_MAIN creates the application object the widgets need and runs every private slot, each
// _data slot before the slot of the same name.
QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
