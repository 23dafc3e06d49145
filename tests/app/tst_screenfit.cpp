// Every screen of the main window on a 1366 x 768 display: opening it never widens the
// window, and what it shows lies in the window (or in a part the user can scroll to),
// with the longest names and the largest amounts the database may hold.

#include "app/Commands.h"
#include "app/fMain.h"
#include "app/tools/DemoData.h"
#include "data/data.h"
#include "invoices/fInvoice.h"
#include "kit/Application.h"
#include "kit/DataControls.h"
#include "kit/GridModel.h"
#include "kit/LookupCombo.h"
#include "shell/fBaseChild.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>

namespace {

// A 1366 x 768 display less a desktop panel (30) and the window's title bar (28).
const QSize Available(1366, 768 - 30 - 28);

// The demo data with everything at its longest: names and descriptions as long as their
// columns take, an order line of 300 characters and amounts (and sums) near ten million.
void fillLongest(DmFixture &f)
{
    fillDemoData(f.database.db());
    const auto longText = [](const QString &start, int size) {
        QString text = start;
        while (text.size() < size)
            text += QStringLiteral(" and more of ") + start;
        return text.left(size);
    };
    exec(f, "update vendors set v_name = ? where v_id = (select min(v_id) from vendors)",
         {longText("Anglia Office Supplies", 50)});
    exec(f,
         "update order_people set op_name = ? where op_id = (select min(op_id) from "
         "order_people)",
         {longText("Alan Brooks", 60)});
    exec(f, "update account_codes set ac_desc = ?", {longText("Stationery", 250)});
    exec(f, "update job_codes set jc_desc = ?", {longText("Office refurbishment", 250)});
    exec(f, "update vat_rate set vr_desc = ?", {longText("Standard rate", 250)});
    exec(f,
         "update order_lines set ol_item_desc = ?, ol_unit_price = 9876543.21, "
         "ol_quantity = 1, ol_price = 9876543.21",
         {longText("Ergonomic office chair with adjustable lumbar support", 300)});
    exec(f, "update orders o set o_total_amt = (select sum(ol_price) from order_lines "
            "where ol_order_id = o.o_id)");
    exec(f, "update invoice_lines set il_amount = 9876543.21, il_desc = ?",
         {longText("Ergonomic office chair with adjustable lumbar support", 300)});
    exec(f, "update invoices i set i_net_total = (select sum(il_amount) from invoice_lines "
            "where il_invoice_id = i.i_id), i_vat_total = 1975308.64");
    exec(f, "update export_batches set eb_net_total = (select sum(i_net_total) from invoices "
            "where i_export_batch = eb_number), eb_vat_total = (select sum(i_vat_total) from "
            "invoices where i_export_batch = eb_number)");
}

// Where a widget shown in the window is cut off by the window or by what holds it; empty
// when the whole of it shows, or when it lies in a scroll area (the user scrolls to it).
QString cutOff(QWidget *widget, QWidget *window)
{
    const QRect whole(widget->mapTo(window, QPoint()), widget->size());
    QRect shown = whole;
    for (QWidget *p = widget->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<QScrollArea *>(p))
            return QString();
        shown &= QRect(p->mapTo(window, QPoint()), p->size());
        if (p == window)
            break;
    }
    if (shown == whole)
        return QString();
    QString what = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        what += u' ' + widget->objectName();
    if (auto *label = qobject_cast<QLabel *>(widget))
        what += QStringLiteral(" \"%1\"").arg(label->text());
    return QStringLiteral("%1 at %2,%3 %4x%5 shows %6x%7")
        .arg(what)
        .arg(whole.x())
        .arg(whole.y())
        .arg(whole.width())
        .arg(whole.height())
        .arg(shown.width())
        .arg(shown.height());
}

// Whether a one-line label cuts off its text: drawn a little wider, it shows ink past its
// contents (a glyph reaching past its advance, such as the round of a last "o").
bool textCutOff(QLabel *label)
{
    const Qt::Alignment horizontal = label->alignment() & Qt::AlignHorizontal_Mask;
    if (label->wordWrap() || !label->pixmap().isNull() || label->text().isEmpty() ||
        Qt::mightBeRichText(label->text()) || (horizontal && horizontal != Qt::AlignLeft))
        return false;
    // The text is clipped to the label's contents.
    const int clip = label->contentsRect().right() + 1;
    const QSize shown = label->size();
    label->resize(shown.width() + 24, shown.height());
    const QImage wide = label->grab().toImage();
    label->resize(shown);
    const QRgb background = wide.pixel(wide.width() - 1, wide.height() / 2);
    for (int x = clip; x < wide.width(); ++x)
        for (int y = 0; y < wide.height(); ++y)
            if (wide.pixel(x, y) != background)
                return true;
    return false;
}

bool isField(QWidget *w)
{
    return qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
           qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractButton *>(w) ||
           qobject_cast<QAbstractItemView *>(w) || qobject_cast<QPlainTextEdit *>(w) ||
           qobject_cast<QTextEdit *>(w) || qobject_cast<QLabel *>(w);
}

// Parts of another widget: a combo box's line edit, an item view's editors and scroll bars.
bool isPartOfAnother(QWidget *w)
{
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p) ||
            qobject_cast<QAbstractItemView *>(p))
            return true;
    return false;
}

QStringList cutOffFields(TFmMain &main)
{
    QStringList found;
    QList<QWidget *> parts{main.CurrentScreen()};
    for (QToolBar *bar : main.CurrentScreen()->Toolbars())
        parts << bar;
    for (QWidget *part : parts) {
        QList<QWidget *> widgets = part->findChildren<QWidget *>();
        for (QWidget *w : widgets) {
            if (!w->isVisible() || !isField(w) || isPartOfAnother(w))
                continue;
            const QString cut = cutOff(w, &main);
            if (!cut.isEmpty())
                found << cut;
            if (auto *label = qobject_cast<QLabel *>(w); label && textCutOff(label))
                found << QStringLiteral("QLabel %1 \"%2\" (%3 wide) cuts off its text")
                             .arg(label->objectName(), label->text())
                             .arg(label->width());
        }
    }
    return found;
}

// Money columns of the grids shown that are narrower than an amount or sum they show
// (which then loses its first digits), or that lie outside the grid's width.
QStringList cutAmounts(TFmMain &main)
{
    QStringList found;
    for (auto *grid : main.CurrentScreen()->findChildren<kit::TDBGrid *>()) {
        if (!grid->isVisible())
            continue;
        const QHeaderView *header = grid->horizontalHeader();
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (grid->isColumnHidden(c) ||
                grid->gridModel()->column(c).kind != kit::TGridColumn::Kind::Currency)
                continue;
            const QString column =
                QStringLiteral("%1 column \"%2\"")
                    .arg(grid->objectName(),
                         grid->model()->headerData(c, Qt::Horizontal).toString());
            // The widest of the amounts in view and of the footer sum, as the grid measures.
            const int needed = static_cast<const QAbstractItemView *>(grid)->sizeHintForColumn(c);
            if (grid->columnWidth(c) < needed)
                found << QStringLiteral("%1 is %2 wide, its amounts need %3")
                             .arg(column)
                             .arg(grid->columnWidth(c))
                             .arg(needed);
            const int right = header->sectionViewportPosition(c) + header->sectionSize(c);
            if (header->sectionViewportPosition(c) < 0 || right > grid->viewport()->width())
                found << QStringLiteral("%1 lies outside the grid's %2 pixels (up to %3)")
                             .arg(column)
                             .arg(grid->viewport()->width())
                             .arg(right);
        }
    }
    return found;
}

// Editing fields whose look does not say whether they take typing: a read-only one drawn
// as a field to type in (white on a light desktop), or a writable one drawn read-only.
QStringList misleadingFields(TFmMain &main)
{
    QStringList found;
    QList<QWidget *> parts{main.CurrentScreen()};
    for (QToolBar *bar : main.CurrentScreen()->Toolbars())
        parts << bar;
    for (QWidget *part : parts)
        for (QWidget *w : part->findChildren<QWidget *>()) {
            // A disabled field has a look of its own.
            if (!w->isVisible() || !w->isEnabled() || isPartOfAnother(w))
                continue;
            bool readOnly = false;
            if (auto *combo = qobject_cast<kit::TDBLookupCombo *>(w))
                readOnly = combo->isReadOnly();
            else if (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
                     qobject_cast<QPlainTextEdit *>(w))
                readOnly = w->property("readOnly").toBool();
            else
                continue;
            // Read-only: the button face around it; writable: as such a field comes.
            const QColor expected = readOnly ? w->parentWidget()->palette().color(QPalette::Button)
                                             : QApplication::palette(w).color(QPalette::Base);
            if (w->palette().color(QPalette::Base) != expected)
                found << QStringLiteral("%1 %2 %3 looks %4")
                             .arg(QString::fromLatin1(w->metaObject()->className()),
                                  w->objectName(),
                                  readOnly ? QStringLiteral("is read-only but")
                                           : QStringLiteral("takes typing but"),
                                  w->palette().color(QPalette::Base).name());
        }
    return found;
}

} // namespace

class TestScreenFit : public QObject {
    Q_OBJECT

private slots:
    void everyScreenFitsTheDisplay_data();
    void everyScreenFitsTheDisplay();
};

void TestScreenFit::everyScreenFitsTheDisplay_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("list"); // clicked on its first row: the record it shows
    // Screens whose criteria show toolbars of their own: each is chosen in turn.
    const QHash<QString, QString> lists = {{"obReprint", "gPOs"},
                                           {"obSearchPO", "lbOrders"},
                                           {"obSearchInvoice", "lbInvoices"},
                                           {"obAuthorise", "lbOrders"},
                                           {"obExportBatch", "lbExportBatches"}};
    for (const Command &c : Commands())
        QTest::newRow(qPrintable(c.name)) << c.name << lists.value(c.name);
    QTest::newRow("obSites") << QStringLiteral("obSites") << QString();
}

void TestScreenFit::everyScreenFitsTheDisplay()
{
    QFETCH(QString, command);
    QFETCH(QString, list);
    DmFixture f;
    ScriptedSeam seam;
    fillLongest(f);
    TFmMain main;
    main.resize(Available);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    if (command == QLatin1String("obSites"))
        main.obSitesExecute();
    else
        main.OpenScreen(command);
    TFmBaseChild *screen = main.CurrentScreen();
    QVERIFY(screen);
    QStringList faults;
    const auto check = [&](const QString &moment) {
        QCoreApplication::processEvents();
        if (main.width() > Available.width() || main.height() > Available.height())
            faults << QStringLiteral("%1: the window is %2x%3")
                          .arg(moment)
                          .arg(main.width())
                          .arg(main.height());
        for (const QString &cut : cutOffFields(main))
            faults << moment + QStringLiteral(": ") + cut;
        for (const QString &field : misleadingFields(main))
            faults << moment + QStringLiteral(": ") + field;
        for (const QString &amount : cutAmounts(main))
            faults << moment + QStringLiteral(": ") + amount;
    };
    check(QStringLiteral("opened"));

    // Each criterion of a search, with the toolbar it shows; the last one lists every row.
    QComboBox *selector = screen->findChild<QComboBox *>(QStringLiteral("cbSelector"));
    for (QToolBar *bar : screen->Toolbars())
        if (!selector)
            selector = bar->findChild<QComboBox *>(QStringLiteral("cbSelector"));
    if (selector) {
        selector->setFocus();
        for (int i = 0; i < selector->count(); ++i) {
            QTest::keyClick(selector, Qt::Key_Down);
            check(selector->currentText());
        }
    }
    if (!list.isEmpty()) {
        auto *view = screen->findChild<QAbstractItemView *>(list);
        QVERIFY(view);
        QTRY_VERIFY(view->model()->rowCount() > 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(view->model()->index(0, 0)).center());
        check(QStringLiteral("first row of %1 shown").arg(list));
    }
    // An invoice for an order, its lines copied from the order's.
    if (auto *invoice = qobject_cast<TFmInvoice *>(screen)) {
        invoice->eInvoiceNumber->setFocus();
        QTest::keyClicks(invoice->eInvoiceNumber, "INV-1");
        kit::TLookupCombo *orders = invoice->cbOrders;
        QTRY_VERIFY(orders->isEnabled());
        int row = 0;
        while (row < orders->count() && orders->lookupModel()->key(row) <= 0)
            ++row;
        QVERIFY(row < orders->count());
        orders->setCurrentIndex(row);
        emit orders->activated(row);
        QTest::mouseClick(invoice->bCopy, Qt::LeftButton);
        QTRY_VERIFY(invoice->gInvoiceLines->model()->rowCount() > 0);
        check(QStringLiteral("an order's lines copied"));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

// The main window's failures must reach the application's handler as in the program.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavermoss"));
    TestScreenFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenfit.moc"
