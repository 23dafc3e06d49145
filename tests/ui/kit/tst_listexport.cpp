// The result lists of the search screens exported from their pop-up menu, as CSV or
// as an Excel workbook, whichever the file's name says.
#include "base/SheetReader.h"
#include "invoices/fSearchInvoice.h"
#include "kit/ColumnListBox.h"
#include "kit/ListExport.h"
#include "orders/fSearchPO.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Opens the list's pop-up menu from the keyboard (the Menu key) and chooses the
// entry named text with the arrow keys and Return.
void chooseFromPopup(QWidget *list, const QString &text)
{
    bool chosen = false;
    // The timer fires inside the event loop the pop-up runs once sendEvent has opened it. chosen
    // is captured by reference and read only after sendEvent returns.
    QTimer::singleShot(0, list, [&chosen, text] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Down is pressed at most once per entry until one is active. It then steps on until the
        // active entry has the wanted text, and chosen records whether an entry is active at the
        // end.
        for (int i = 0; i < menu->actions().size() && menu->activeAction() == nullptr; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        while (menu->activeAction() && menu->activeAction()->text() != text)
            QTest::keyClick(menu, Qt::Key_Down);
        chosen = menu->activeAction() != nullptr;
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // The Keyboard reason opens the menu as the Menu key would, at (5, 5) in the list.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                            list->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(list, &event);
    // A QVERIFY here returns only from this helper, so callers check QTest::currentTestFailed
    // afterwards.
    QVERIFY2(chosen, "the pop-up menu did not open or has no such entry");
}

} // namespace

class TestListExport : public QObject {
    Q_OBJECT

private slots:
    void exportsByTheFilesName_data();
    void exportsByTheFilesName();
    void searchListsOfferIt_data();
    void searchListsOfferIt();
};

void TestListExport::exportsByTheFilesName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::newRow("csv") << "orders.csv"
                         << "orders.csv";
    QTest::newRow("no extension") << "orders"
                                  << "orders.csv";
    QTest::newRow("xlsx") << "orders.xlsx"
                          << "orders.xlsx";
}

void TestListExport::exportsByTheFilesName()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    ScriptedSeam seam;
    QTemporaryDir dir;
    kit::TColumnListBox list;
    list.setCaptions({QStringLiteral("Order Number")});
    list.addItem(QStringLiteral("PO00012"), 12);
    // The comma and quotes exercise CSV quoting. The expected file below doubles the quotes and
    // wraps the field, and ends each line with CRLF.
    list.addItem(QStringLiteral("0099, \"rush\""), 99);
    kit::addListExport(&list, QStringLiteral("Orders"));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    // The queued name answers the save dialog. The "no extension" row gives "orders" and expects
    // orders.csv to be written.
    seam.queueFileName(dir.filePath(name));
    chooseFromPopup(&list, QStringLiteral("Export List..."));
    if (QTest::currentTestFailed())
        return;
    // A successful export must show no message.
    QVERIFY(seam.shown().empty());
    const QString path = dir.filePath(written);
    if (written.endsWith(u".csv")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 QByteArray("Order Number\r\nPO00012\r\n\"0099, \"\"rush\"\"\"\r\n"));
    } else {
        QStringList cells;
        // Each cell is written as "row,column type value". Rows count from 1 with the caption in
        // row 1, and columns count from 0.
        for (const kit::SheetCell &cell : kit::SheetReader::readXlsxCells(path))
            cells << QStringLiteral("%1,%2 %3 %4")
                         .arg(cell.row)
                         .arg(cell.column)
                         .arg(cell.type, cell.value);
        // Numbers of orders stay texts: the leading zeros are kept.
        QCOMPARE(cells,
                 (QStringList{"1,0 s Order Number", "2,0 s PO00012", "3,0 s 0099, \"rush\""}));
    }
}

void TestListExport::searchListsOfferIt_data()
{
    QTest::addColumn<QString>("screen");
    QTest::newRow("Search for Purchase Orders") << "orders";
    QTest::newRow("Search for Invoices") << "invoices";
}

void TestListExport::searchListsOfferIt()
{
    QFETCH(QString, screen);
    DmFixture f;
    ScriptedSeam seam;
    QTemporaryDir dir;
    TFmBaseChild *fm = nullptr;
    kit::TColumnListBox *list = nullptr;
    if (screen == u"orders") {
        auto *search = new TFmSearchPO(nullptr);
        fm = search;
        list = search->lbOrders;
    } else {
        auto *search = new TFmSearchInvoice(nullptr);
        fm = search;
        list = search->lbInvoices;
    }
    // The guard closes and deletes the screen on every way out, including the early return after a
    // failed menu choice.
    const auto closed = qScopeGuard([fm] {
        fm->FormClose();
        delete fm;
    });
    fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(fm));
    // With one row added, the workbook holds the caption cell and this one, so it has two cells
    // and the second holds "N-1".
    list->addItem(QStringLiteral("N-1"), 1);
    const QString path = dir.filePath("list.xlsx");
    seam.queueFileName(path);
    chooseFromPopup(list, QStringLiteral("Export List..."));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(seam.shown().empty());
    const std::vector<kit::SheetCell> cells = kit::SheetReader::readXlsxCells(path);
    QCOMPARE(cells.size(), size_t(2));
    QCOMPARE(cells[1].value, QStringLiteral("N-1"));
}

QTEST_MAIN(TestListExport)
#include "tst_listexport.moc"
