// The Save command of the working screens, headless on real databases: a screen is
// clean again only after a save that went through. A save that a check refuses, or
// that finds another workstation's work in the way, keeps the user's edits pending,
// so that leaving the screen still asks about them.

#include "invoices/fInvClose.h"
#include "invoices/fInvoice.h"
#include "invoices/fSearchInvoice.h"
#include "kit/DataControls.h"
#include "kit/DialogRunner.h"
#include "kit/GridModel.h"
#include "kit/LookupCombo.h"
#include "orders/OrderLineGrid.h"
#include "orders/fOrder.h"
#include "orders/fReprintOrder.h"
#include "reference/fVatRate.h"
#include "reference/fVendor.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"
#include "support/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using kit::MsgButton;
using kit::MsgType;

Q_DECLARE_METATYPE(kit::MsgType)

namespace {

const QString kCloseQuestion = QStringLiteral(
    "Data was not saved. You will loose any changes.\nPress Cancel to cancel close and "
    "save\nor OK to continue and discard changes.");

// One screen of the table: the user's edit, what spoils its save, and where the edit
// shows. The database is the fixture's; its own connection is the other workstation.
class ScreenCase {
public:
    explicit ScreenCase(DmFixture &f) : f(f) {}
    virtual ~ScreenCase()
    {
        if (!fm)
            return;
        fm->FormClose();
        delete fm;
    }
    ScreenCase(const ScreenCase &) = delete;
    ScreenCase &operator=(const ScreenCase &) = delete;

    // Types the edit the save is to store.
    virtual void edit() = 0;
    // Makes the save fail: "refused" by a check of the screen's, "elsewhere" by what
    // another workstation commits meanwhile.
    virtual void spoil(const QString &how) = 0;
    // The edited field as the screen shows it.
    virtual QString shown() const = 0;
    // Rows stored with the edit.
    virtual qint64 stored() = 0;

    DmFixture &f;
    TFmBaseChild *fm = nullptr;
};

// A new order: the vendor ref typed, and one line.
class OrderCase : public ScreenCase {
public:
    explicit OrderCase(DmFixture &f) : ScreenCase(f)
    {
        exec(f, "insert into vendors (v_id, v_name) values (1, 'Zenith Tools')");
        exec(f, "insert into order_people (op_id, op_name) values (1, 'Pat Smith')");
        exec(f, "update or insert into setup (s_name, s_param) values ('OrderPrefix', 'PO') "
                "matching (s_name)");
        DM->UseAccCode = false;
        DM->UseJobCode = false;
        fm = screen = new TFmOrder(nullptr);
    }
    void edit() override
    {
        choose(child<kit::TDBLookupCombo>(*fm, "cbVendors"), 1);
        choose(child<kit::TDBLookupCombo>(*fm, "cbPerson"), 1);
        ref()->setFocus();
        QTest::keyClicks(ref(), "REF-1");
        screen->AddOrderLineItem1Click();
        kit::TGridModel *lines = child<kit::TDBGrid>(*fm, "gOrderLines")->gridModel();
        const int row = lines->rowCount() - 1;
        QVERIFY(lines->setData(lines->index(row, TOrderLineGrid::cItemDesc), "Paper"));
        QVERIFY(lines->setData(lines->index(row, TOrderLineGrid::cQuantity), "2"));
        QVERIFY(lines->setData(lines->index(row, TOrderLineGrid::cUnitPrice), "3.5"));
    }
    void spoil(const QString &) override
    {
        // Without its only line the order is refused.
        screen->RemoveOrderLineItem1Click();
    }
    QString shown() const override { return ref()->text(); }
    qint64 stored() override
    {
        return count(f, "select count(*) from orders where o_vendor_ref = 'REF-1'");
    }

private:
    QLineEdit *ref() const { return child<kit::TDBEdit>(*fm, "LMDDBEdit2"); }
    TFmOrder *screen;
};

void addInvoicedOrder(DmFixture &f, double total)
{
    exec(f, "insert into vendors (v_id, v_name) values (1, 'Acme Supplies')");
    exec(f, "insert into vat_rate (vr_id, vr_code, vr_rate) values (1, 'SR', 0.175)");
    exec(f,
         "insert into orders (o_id, o_vendor_id, o_order_number, o_total_amt, o_authorised, "
         "o_invoiced, o_partial, o_user_id) values (1, 1, 'PO10001', ?, 'T', 'F', 'F', 1)",
         {total});
}

// The close question the invoice screens ask on saving, answered OK: the order is
// closed, or left partly invoiced.
class CloseAnswered {
public:
    explicit CloseAnswered(bool partial)
    {
        kit::setDialogRunner([partial](QDialog &dialog) {
            auto *close = qobject_cast<TFmInvClose *>(&dialog);
            if (!close)
                return int(QDialog::Rejected);
            close->cbClose->setChecked(!partial);
            close->cbPartial->setChecked(partial);
            return int(QDialog::Accepted);
        });
    }
    ~CloseAnswered() { kit::setDialogRunner({}); }
    CloseAnswered(const CloseAnswered &) = delete;
    CloseAnswered &operator=(const CloseAnswered &) = delete;
};

// A new invoice copying the lines of its order.
class InvoiceCase : public ScreenCase {
public:
    explicit InvoiceCase(DmFixture &f) : ScreenCase(f), answers(false)
    {
        addInvoicedOrder(f, 100);
        exec(f, "insert into order_lines (ol_id, ol_order_id, ol_item_desc, ol_item_code, "
                "ol_price) values (1, 1, 'Paper', 'X', 100)");
        fm = screen = new TFmInvoice(nullptr);
    }
    void edit() override
    {
        screen->eInvoiceNumber->setFocus();
        QTest::keyClicks(screen->eInvoiceNumber, "INV-1");
        choose(screen->cbOrders, 1);
        QTest::mouseClick(screen->bCopy, Qt::LeftButton);
        QCOMPARE(screen->gInvoiceLines->gridModel()->rowCount(), 1);
    }
    void spoil(const QString &) override
    {
        exec(f, "update orders set o_invoiced = 'T' where o_id = 1");
    }
    QString shown() const override { return screen->eInvoiceNumber->text(); }
    qint64 stored() override
    {
        return count(f, "select count(*) from invoices where i_invoice_number = 'INV-1'");
    }

private:
    CloseAnswered answers;
    TFmInvoice *screen;
};

// A stored invoice found by its number, renumbered.
class InvoiceSearchCase : public ScreenCase {
public:
    explicit InvoiceSearchCase(DmFixture &f) : ScreenCase(f), answers(true)
    {
        addInvoicedOrder(f, 10);
        exec(f, "insert into invoices (i_id, i_order_id, i_vendor_id, i_invoice_number, "
                "i_net_total, i_vat_total, i_received_date) "
                "values (1, 1, 1, 'INV-1', 10, 1.75, current_timestamp)");
        exec(f, "insert into invoice_lines (il_id, il_invoice_id, il_vate_rate_id, il_amount, "
                "il_hold, il_desc) values (1, 1, 1, 10, 'SR', 'Line')");
        exec(f, "update orders set o_invoiced = 'T' where o_id = 1");
        fm = screen = new TFmSearchInvoice(nullptr);
    }
    void edit() override
    {
        screen->esOrderNumber->setFocus();
        QTest::keyClicks(screen->esOrderNumber, "INV-1");
        QTest::keyClick(screen->esOrderNumber, Qt::Key_Return);
        QCOMPARE(screen->eInvoiceNumber->text(), QStringLiteral("INV-1"));
        screen->eInvoiceNumber->setFocus();
        screen->eInvoiceNumber->selectAll();
        QTest::keyClicks(screen->eInvoiceNumber, "INV-1B");
    }
    void spoil(const QString &how) override
    {
        if (how == "elsewhere") {
            exec(f, "update invoices set i_vat_total = 2 where i_id = 1");
            return;
        }
        screen->eInvoiceVat->setFocus();
        screen->eInvoiceVat->selectAll();
        QTest::keyClicks(screen->eInvoiceVat, "1000000000000");
    }
    QString shown() const override { return screen->eInvoiceNumber->text(); }
    qint64 stored() override
    {
        return count(f, "select count(*) from invoices where i_invoice_number = 'INV-1B'");
    }

private:
    CloseAnswered answers;
    TFmSearchInvoice *screen;
};

// A new VAT code added with Ctrl+Insert.
class VatCodeCase : public ScreenCase {
public:
    explicit VatCodeCase(DmFixture &f) : ScreenCase(f) { fm = new TFmVatRate(nullptr); }
    void edit() override
    {
        pressKey(Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(code()));
        typeKeys("SR");
    }
    void spoil(const QString &) override
    {
        exec(f, "insert into vat_rate (vr_id, vr_code, vr_rate) values (50, 'SR', 0.2)");
    }
    QString shown() const override { return code()->text(); }
    qint64 stored() override
    {
        return count(f, "select count(*) from vat_rate where vr_code = 'SR' and vr_id <> 50");
    }

private:
    QLineEdit *code() const { return child<QLineEdit>(*fm, "eVatCode"); }
};

// A stored vendor, renamed.
class VendorCase : public ScreenCase {
public:
    explicit VendorCase(DmFixture &f) : ScreenCase(f)
    {
        exec(f, "insert into vendors (v_id, v_name) values (1, 'B-first')");
        fm = new TFmVendor(nullptr);
    }
    void edit() override
    {
        QCOMPARE(name()->text(), QStringLiteral("B-first"));
        name()->setFocus();
        name()->end(false);
        typeKeys("+");
    }
    void spoil(const QString &) override
    {
        exec(f, "update vendors set v_phone1 = '999' where v_id = 1");
    }
    QString shown() const override { return name()->text(); }
    qint64 stored() override
    {
        return count(f, "select count(*) from vendors where v_name = 'B-first+'");
    }

private:
    QLineEdit *name() const { return child<QLineEdit>(*fm, "eVendorName"); }
};

// The "Print?" tick of a printed order taken off, on the reprint screen. The other
// workstation has the database refuse it (as it would a value a newer release no
// longer takes): the save fails with the database's error.
class ReprintCase : public ScreenCase {
public:
    explicit ReprintCase(DmFixture &f) : ScreenCase(f)
    {
        exec(f, "insert into vendors (v_id, v_name) values (1, 'Acme Supplies')");
        exec(f, "insert into orders (o_id, o_vendor_id, o_order_number, o_total_amt, o_user_id, "
                "o_authorised, o_printed) values (2, 1, 'PO10002', 10, 1, 'T', 'T')");
        fm = screen = new TFmRePrintOrder(nullptr);
    }
    void edit() override
    {
        // All authorised orders, the printed ones too.
        screen->lbSelect->setCurrentIndex(1);
        QCOMPARE(screen->gPOs->model()->rowCount(), 1);
        QVERIFY(screen->gPOs->model()->setData(tick(), int(Qt::Unchecked), Qt::CheckStateRole));
    }
    void spoil(const QString &) override
    {
        exec(f, "alter table orders add constraint ck_test_refused check (o_printed = 'T')");
    }
    QString shown() const override
    {
        return tick().data(Qt::CheckStateRole).toInt() == Qt::Checked ? "ticked" : "unticked";
    }
    qint64 stored() override
    {
        return count(f, "select count(*) from orders where o_id = 2 and o_printed = 'F'");
    }

private:
    QModelIndex tick() const { return screen->gPOs->model()->index(0, 1); }
    TFmRePrintOrder *screen;
};

std::unique_ptr<ScreenCase> makeCase(const QString &screen, DmFixture &f)
{
    if (screen == "order entry")
        return std::make_unique<OrderCase>(f);
    if (screen == "invoice entry")
        return std::make_unique<InvoiceCase>(f);
    if (screen == "invoice search")
        return std::make_unique<InvoiceSearchCase>(f);
    if (screen == "reprint")
        return std::make_unique<ReprintCase>(f);
    if (screen == "vat codes")
        return std::make_unique<VatCodeCase>(f);
    return std::make_unique<VendorCase>(f);
}

} // namespace

class TestScreenSave : public QObject {
    Q_OBJECT

private slots:
    void savedOnlyWhenTheSaveWentThrough_data();
    void savedOnlyWhenTheSaveWentThrough();
};

void TestScreenSave::savedOnlyWhenTheSaveWentThrough_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("spoiled"); // empty: the save goes through
    QTest::addColumn<QString>("edited");  // the edit as shown
    QTest::addColumn<MsgType>("type");
    QTest::addColumn<QString>("message"); // the beginning of what the user is told
    QTest::addColumn<bool>("reported");   // the failure goes to the error report

    QTest::newRow("order entry, a check refuses")
        << "order entry"
        << "refused"
        << "REF-1" << MsgType::Error << "Must enter at least one Order Item" << false;
    QTest::newRow("order entry, saved") << "order entry"
                                        << ""
                                        << "" << MsgType::Error << "" << false;
    QTest::newRow("invoice entry, order invoiced elsewhere")
        << "invoice entry"
        << "elsewhere"
        << "INV-1" << MsgType::Error
        << "The order PO10001 is no longer open for invoicing: another workstation" << false;
    QTest::newRow("invoice entry, saved") << "invoice entry"
                                          << ""
                                          << "" << MsgType::Error << "" << false;
    QTest::newRow("invoice search, a check refuses")
        << "invoice search"
        << "refused"
        << "INV-1B" << MsgType::Error << "The VAT total 1000000000000.0000 is too large" << false;
    QTest::newRow("invoice search, changed elsewhere")
        << "invoice search"
        << "elsewhere"
        << "INV-1B" << MsgType::Error
        << "The invoice \"INV-1\" was changed on another workstation after it was shown here"
        << false;
    QTest::newRow("invoice search, saved") << "invoice search"
                                           << ""
                                           << "INV-1B" << MsgType::Error << "" << false;
    QTest::newRow("vat codes, code taken elsewhere")
        << "vat codes"
        << "elsewhere"
        << "SR" << MsgType::Error << "Vat Code SR already exists." << false;
    QTest::newRow("vendors, changed elsewhere")
        << "vendors"
        << "elsewhere"
        << "B-first+" << MsgType::Confirmation
        << "The vendor \"B-first\" was changed on another workstation after it was shown here"
        << false;
    QTest::newRow("vendors, saved") << "vendors"
                                    << ""
                                    << "B-first+" << MsgType::Error << "" << false;
    QTest::newRow("reprint, the database refuses the tick")
        << "reprint"
        << "refused"
        << "unticked" << MsgType::Error << "" << true;
}

// Saved by F9 as a user saves. The user keeps the edits after a failed save (No to
// reloading the record another workstation changed): the screen still offers Save
// and Cancel, and leaving it asks before the edits are lost. After a save that went
// through, leaving asks nothing.
void TestScreenSave::savedOnlyWhenTheSaveWentThrough()
{
    QFETCH(QString, screen);
    QFETCH(QString, spoiled);
    QFETCH(QString, edited);
    QFETCH(MsgType, type);
    QFETCH(QString, message);
    QFETCH(bool, reported);
    handledFailures().clear();
    DmFixture f;
    ScriptedSeam seam;
    std::unique_ptr<ScreenCase> c = makeCase(screen, f);
    TFmBaseChild *fm = c->fm;
    fm->resize(1100, 700);
    fm->show();
    fm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fm));
    c->edit();
    QVERIFY(fm->FModified);
    const bool failing = !spoiled.isEmpty();
    if (failing)
        c->spoil(spoiled);
    if (!message.isEmpty())
        seam.expectPrefix(type, message, MsgButton::No);
    pressKey(Qt::Key_F9);
    QVERIFY(seam.allExpectedShown());
    const size_t told = message.isEmpty() ? 0 : 1;
    QCOMPARE(seam.shown().size(), told);
    QCOMPARE(handledFailures().size(), reported ? 1 : 0);
    QCOMPARE(c->stored(), failing ? 0 : 1);

    QCOMPARE(fm->FModified, failing);
    if (failing) {
        QCOMPARE(c->shown(), edited);
        QVERIFY(fm->bSave->isEnabled());
        QVERIFY(fm->bCancel->isEnabled());
        seam.expect(MsgType::Confirmation, kCloseQuestion, MsgButton::Cancel);
    }
    QCOMPARE(fm->FormCloseQuery(), !failing);
    QVERIFY(seam.allExpectedShown());
    // Leaving asks only about edits not saved.
    QCOMPARE(seam.shown().size(), told + (failing ? 1 : 0));
}

// A failure escaping the Save command reaches the application's handler, as in the
// program.
int main(int argc, char **argv)
{
    return runUnderApplication<TestScreenSave>(argc, argv);
}

#include "tst_screensave.moc"
