// The pictures of the screens' tool bars and the side bar: each is there and stays
// sharp on a screen scaled to twice the size (drawn, or held at twice the pixels).

#include "kit/Images.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QTest>
#include <algorithm>

namespace {

// The largest size the icon holds as pixels; 0 for a drawing, which has any size.
int largestHeld(const QIcon &icon)
{
    int largest = 0;
    for (const QSize &size : icon.availableSizes())
        largest = std::max(largest, std::min(size.width(), size.height()));
    return largest;
}

} // namespace

class TestImages : public QObject {
    Q_OBJECT

private slots:
    void sharpAtDoubleScale_data();
    void sharpAtDoubleScale();
    void selectedRowKeepsThePicturesColours_data();
    void selectedRowKeepsThePicturesColours();
    void commandsHaveTheirOwnPictures_data();
    void commandsHaveTheirOwnPictures();
};

void TestImages::sharpAtDoubleScale_data()
{
    QTest::addColumn<QIcon>("icon");
    QTest::addColumn<int>("size"); // as the bar shows it, in device-independent pixels
    // The tool bars show 24 pixels, the side bar 32.
    QTest::newRow("the program's own") << Images::AppIcon() << 32;
    for (int index = 0; index <= 13; ++index)
        QTest::addRow("tool bar %d", index) << Images::GetBitmap(index) << 24;
    for (const char *command :
         {"obPOP", "obInvoice", "obReprint", "obSearchPO", "obSearchInvoice", "obAuthorise",
          "obExportBatch", "opReports", "obInvSummary", "obImportVen", "obUsers", "obRoles",
          "obSetup", "obVendors", "obSites"})
        QTest::addRow("side bar %s", command) << Images::SideBarImage(command) << 32;
}

void TestImages::sharpAtDoubleScale()
{
    QFETCH(QIcon, icon);
    QFETCH(int, size);
    QVERIFY(!icon.isNull());
    const QPixmap doubled = icon.pixmap(QSize(size, size), 2.0);
    QCOMPARE(doubled.deviceIndependentSize().toSize(), QSize(size, size));
    QCOMPARE(doubled.size(), QSize(2 * size, 2 * size));
    // A picture held smaller than that would be blown up, and blurred.
    const int held = largestHeld(icon);
    QVERIFY2(held == 0 || held >= 2 * size, qPrintable(QString::number(held)));
}

void TestImages::selectedRowKeepsThePicturesColours_data()
{
    QTest::addColumn<QString>("command");
    for (const char *command : {"obPOP", "obAuthorise", "obImportVen", "obUsers", "obSetup"})
        QTest::newRow(command) << command;
}

void TestImages::selectedRowKeepsThePicturesColours()
{
    QFETCH(QString, command);
    const QIcon icon = Images::SideBarImage(command);
    QCOMPARE(icon.pixmap(QSize(32, 32), QIcon::Selected).toImage(),
             icon.pixmap(QSize(32, 32), QIcon::Normal).toImage());
}

void TestImages::commandsHaveTheirOwnPictures_data()
{
    QTest::addColumn<QIcon>("first");
    QTest::addColumn<QIcon>("second");
    QTest::newRow("save and cancel") << Images::GetBitmap(1) << Images::GetBitmap(2);
    QTest::newRow("add and remove") << Images::GetBitmap(9) << Images::GetBitmap(8);
    QTest::newRow("order entry and reprint")
        << Images::SideBarImage("obPOP") << Images::SideBarImage("obReprint");
    QTest::newRow("reprint and the save button")
        << Images::SideBarImage("obReprint") << Images::GetBitmap(1);
    QTest::newRow("the two reports")
        << Images::SideBarImage("opReports") << Images::SideBarImage("obInvSummary");
    QTest::newRow("export batches and the reference screens")
        << Images::SideBarImage("obExportBatch") << Images::SideBarImage("obVendors");
}

void TestImages::commandsHaveTheirOwnPictures()
{
    QFETCH(QIcon, first);
    QFETCH(QIcon, second);
    QVERIFY(first.pixmap(QSize(32, 32)).toImage() != second.pixmap(QSize(32, 32)).toImage());
}

QTEST_MAIN(TestImages)
#include "tst_images.moc"
