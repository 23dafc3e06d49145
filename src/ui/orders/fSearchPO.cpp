/*
 * Searches for purchase orders, shows the one picked and lets it be edited, saved or deleted.
 * cbSelector picks a criterion, and FCriterionBars (indexed by the selector's index) gives the
 * docked toolbar that criterion uses. Each search fills lbOrders, and the order selected there is
 * loaded through the data module into the TOrderEditor. Every edit sets FOrderChanged. Every way
 * of moving to another order first goes through leaveShownOrder, which asks to discard those edits
 * or keeps the order shown. Whether the order can be written is settled in applyEditRule from the
 * data module's CanEditOrder and the screen's modify right. A save goes through SaveEditedOrder,
 * which can refuse it.
 */
#include "fSearchPO.h"

#include "OrderEditor.h"
#include "OrderLineGrid.h"
#include "OrderMail.h"
#include "PrintHistoryDialog.h"
#include "base/Seam.h"
#include "kit/ColumnListBox.h"
#include "kit/DataControls.h"
#include "kit/DialogRunner.h"
#include "kit/ListExport.h"
#include "kit/ListFillers.h"
#include "kit/MatchList.h"
#include "orders/OrderColumns.h"
#include "orders/dOrder.h"
#include "ui_fSearchPO.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

// The widths of the columns the text searches look in.
constexpr int OrderNumberSize = 30;
constexpr int RequisitionSize = 30;
constexpr int ItemCodeSize = 80;

// Besides hiding and disabling the action now, every later change that shows or enables it again
// is undone at once, so nothing elsewhere can bring it back. A null action is ignored.
void keepHidden(QObject *screen, QAction *action)
{
    if (!action)
        return;
    action->setVisible(false);
    action->setEnabled(false);
    QObject::connect(action, &QAction::changed, screen, [action] {
        if (action->isVisible() || action->isEnabled()) {
            action->setVisible(false);
            action->setEnabled(false);
        }
    });
}

// Reads the QAction stored in the button's "toolbarAction" property. The result is null when the
// property is absent or holds something else, which keepHidden accepts.
QAction *toolbarAction(QToolButton *button)
{
    return qobject_cast<QAction *>(button->property("toolbarAction").value<QObject *>());
}

kit::TLookupCombo *lookup(const QString &name, QWidget *parent)
{
    auto *combo = new kit::TLookupCombo(parent);
    combo->setObjectName(name);
    combo->setMinimumContentsLength(20);
    return combo;
}

// The maximum length is the column width passed in, so a search text longer than the column cannot
// be typed.
QLineEdit *textBox(const QString &name, int size, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(size);
    edit->setMinimumWidth(160);
    edit->setMaximumWidth(320);
    return edit;
}

QDateEdit *dateBox(const QString &name, QWidget *parent)
{
    auto *edit = new QDateEdit(QDate::currentDate(), parent);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(kit::shortDateFormat());
    return edit;
}

} // namespace

const TScreenPreamble TFmSearchPO::Preamble = {"FmSearchPO", "Search for Purchase Orders",
                                               "&Purchase order", 11};

// With orderId >= 0 the screen opens on that order, with the order-number criterion chosen.
TFmSearchPO::TFmSearchPO(QWidget *owner, qint64 orderId)
    : TFmBaseChild(owner, std::make_unique<TDmOrder>(), Preamble),
      ui(std::make_unique<Ui::FmSearchPOClient>())
{
    ui->setupUi(GroupBox1);
    cbSelector = ui->cbSelector;
    lbOrders = ui->lbOrders;
    lbOrders->setCaptions({tr("Order Number")});
    kit::addListExport(lbOrders, QStringLiteral("Orders"));

    // Orders are raised elsewhere; Remove here deletes the order shown.
    keepHidden(this, baAdd);
    keepHidden(this, toolbarAction(bAdd));

    using Kind = TOrderEditor::Kind;
    TOrderEditor::Layout layout;
    layout.left = {
        {Col::Orders::OrderNumber, "eOrderNumber", tr("&Order Number"), Kind::Text, true},
        {Col::Orders::OrderDate, "eOrderDate", tr("Order &Date"), Kind::Date},
        {Col::Orders::TotalAmt, "eOrderTotal", tr("Order Total"), Kind::Money, true},
        {Col::Orders::VendorRef, "eVendorRef", tr("&Vendor Ref"), Kind::Text},
        {Col::Orders::VendorId, "cbVendor", tr("V&endor"), Kind::Lookup},
        {Col::Orders::OrderedBy, "cbOrderedBy", tr("O&rdered By"), Kind::Lookup},
    };
    layout.right = {
        {Col::Orders::PrintedDate, "eDatePrinted", tr("Date Printed"), Kind::Date, true},
        {Col::Orders::DateInvoice, "eDateInvoiced", tr("Date I&nvoiced"), Kind::Date},
        {Col::Orders::AuthoriseDate, "eAuthorisedDate", tr("A&uthorised Date"), Kind::Date, true},
        {nullptr, "eAuthorisedBy", tr("Aut&horised By"), Kind::AuthorisedBy},
        {Col::Orders::TelNo, "eTelNo", tr("Te&lephone No"), Kind::Text},
        {Col::Orders::RequisitionNumber, "eReqNo", tr("Re&q No"), Kind::Text},
    };
    layout.flags = {
        {Col::Orders::Partial, "cbPartial", tr("Par&tial"), Kind::Flag, true},
        {Col::Orders::Printed, "cbPrinted", tr("Pr&inted"), Kind::Flag, true},
    };
    layout.linesTitle = tr("Purchase Order Details");
    layout.addLineName = "baAddLine";
    layout.removeLineName = "baRemoveLine";
    FEditor = new TOrderEditor(layout, DmOrder(), lds, GroupBox1);
    ui->mainLayout->addWidget(FEditor, 1);
    // Any entry of the header or the lines into Edit or Insert marks the order changed. The base
    // state handler is still called, so its own state handling is kept.
    auto trackChanges = [this](kit::TDataSource *source) {
        const TData::State state = source->State();
        if (state == TData::State::Edit || state == TData::State::Insert)
            FOrderChanged = true;
        ldsStateChange(source);
    };
    connect(FEditor, &TOrderEditor::linesStateChanged, this, trackChanges);
    // The base connection is replaced rather than added to, so ldsStateChange runs once per state
    // change.
    disconnect(lds, &kit::TDataSource::stateChanged, this, &TFmBaseChild::ldsStateChange);
    connect(lds, &kit::TDataSource::stateChanged, this, trackChanges);

    // Removing a line counts as a change even though it leaves no data source in Edit or Insert.
    connect(FEditor, &TOrderEditor::lineRemoved, this, [this] { FOrderChanged = true; });
    buildToolbars();
    buildCommands();
    fillLists();

    // Set before the handler is connected, so at start no criterion is chosen, no list is filled
    // and every criterion toolbar stays hidden.
    cbSelector->setCurrentIndex(-1);
    connect(cbSelector, &QComboBox::currentIndexChanged, this, [this] { cbSelectorChange(); });
    connect(lbOrders, &kit::TColumnListBox::currentKeyChanged, this, [this] {
        // FFilling is set while the list is filled or reselected in code, so those changes do not
        // load an order or prompt.
        if (!FFilling)
            lbOrdersClick();
    });
    loadOrder(-1);
    // ldsDataChange enables it later, and only while the screen is visible.
    baEmailAuth->setEnabled(false);
    if (orderId >= 0) {
        // This fires cbSelectorChange, which shows the order-number toolbar, before the order is
        // loaded.
        cbSelector->setCurrentIndex(scOrderNumber);
        loadOrder(orderId);
    }
}

TFmSearchPO::~TFmSearchPO()
{
    // The editor goes before the frame: letting go of its lines must not reach a screen
    // half destroyed.
    disconnect(lds, nullptr, this, nullptr);
    delete FEditor;
}

TDmOrder *TFmSearchPO::DmOrder() const
{
    return static_cast<TDmOrder *>(DataModule());
}

QToolBar *TFmSearchPO::CriterionToolbar(int criterion) const
{
    // QList::value gives nullptr both for an index outside the list and for a criterion that has
    // no toolbar.
    return FCriterionBars.value(criterion);
}

void TFmSearchPO::FormClose()
{
    // The editor lets go of its bindings before the base class closes the screen.
    FEditor->Unbind();
    TFmBaseChild::FormClose();
}

void TFmSearchPO::buildToolbars()
{
    // Every criterion toolbar is docked hidden; showCriterionToolbar later shows only the chosen
    // one.
    const auto bar = [this](const QString &name, const QString &caption) {
        auto *toolbar = new QToolBar(caption);
        toolbar->setObjectName(name);
        DockToolbar(toolbar);
        toolbar->hide();
        return toolbar;
    };
    QToolBar *number = bar(QStringLiteral("tbOrderNumber"), tr("Order Number Toolbar"));
    number->addWidget(new QLabel(tr("Purchase Order Number  "), number));
    esOrderNumber = textBox(QStringLiteral("esOrderNumber"), OrderNumberSize, number);
    number->addWidget(esOrderNumber);
    connect(esOrderNumber, &QLineEdit::returnPressed, this, [this] { esOrderNumberKeyDown(); });
    // The match list asks the data module for matches to the text typed. Choosing one goes to
    // matchChosen with that order's id.
    OrderNumberMatches = new kit::TMatchList(
        esOrderNumber, [this](const QString &text) { return DmOrder()->OrderNumberMatches(text); });
    connect(OrderNumberMatches, &kit::TMatchList::matchChosen, this, &TFmSearchPO::matchChosen);
    // Every order whose number starts so, in the result list.
    connect(OrderNumberMatches, &kit::TMatchList::moreChosen, this, [this](const QString &text) {
        if (leaveShownOrder())
            showResults(DmOrder()->OrderListByNumberPrefix(text));
    });

    QToolBar *dates = bar(QStringLiteral("tbDateRange"), tr("Data Selector Toolbar"));
    dates->addWidget(new QLabel(tr("From  "), dates));
    ceFrom = dateBox(QStringLiteral("ceFrom"), dates);
    dates->addWidget(ceFrom);
    dates->addWidget(new QLabel(tr("  To  "), dates));
    ceTo = dateBox(QStringLiteral("ceTo"), dates);
    dates->addWidget(ceTo);
    LMDDockOfficeButton1 = dates->addAction(tr("Search"));
    LMDDockOfficeButton1->setObjectName(QStringLiteral("LMDDockOfficeButton1"));
    connect(LMDDockOfficeButton1, &QAction::triggered, this,
            [this] { LMDDockOfficeButton1Click(); });

    // Builds a toolbar holding one lookup combo. The combo's handler runs only for a chosen key >=
    // 0, so clearing the combo starts no search.
    const auto comboBar = [&](const QString &name, const QString &caption, const QString &comboName,
                              void (TFmSearchPO::*handler)()) {
        QToolBar *toolbar = bar(name, caption);
        kit::TLookupCombo *combo = lookup(comboName, toolbar);
        toolbar->addWidget(combo);
        connect(combo, &kit::TLookupCombo::keyChosen, this, [this, handler](int key) {
            if (key >= 0)
                (this->*handler)();
        });
        return std::pair{toolbar, combo};
    };
    QToolBar *vendor, *job, *person, *authUser, *orderUser, *account;
    std::tie(vendor, cbsVendors) =
        comboBar(QStringLiteral("tbVendor"), tr("Vendor Toolbar"), QStringLiteral("cbsVendors"),
                 &TFmSearchPO::cbsVendorsChange);
    std::tie(job, cbJobCode) = comboBar(QStringLiteral("tbJobCode"), tr("Job Code Toolbar"),
                                        QStringLiteral("cbJobCode"), &TFmSearchPO::cbJobCodeChange);
    std::tie(person, cbPerson) = comboBar(QStringLiteral("tbOrderBy"), tr("Order By Toolbar"),
                                          QStringLiteral("cbPerson"), &TFmSearchPO::cbPersonChange);

    QToolBar *requisition = bar(QStringLiteral("tbRequisition"), tr("Requisition Number Toolbar"));
    eRequisition = textBox(QStringLiteral("eRequisition"), RequisitionSize, requisition);
    requisition->addWidget(eRequisition);
    connect(eRequisition, &QLineEdit::returnPressed, this, [this] { eRequisitionKeyDown(); });

    std::tie(authUser, cbUser) =
        comboBar(QStringLiteral("tbAuthorisedBy"), tr("Authorised By Toolbar"),
                 QStringLiteral("cbUser"), &TFmSearchPO::cbAuthUserChange);
    std::tie(orderUser, cbOrderUser) =
        comboBar(QStringLiteral("tbOrderedByUser"), tr("Ordered By User Toolbar"),
                 QStringLiteral("cbOrderUser"), &TFmSearchPO::OrderByUserChange);
    std::tie(account, cbAccCode) =
        comboBar(QStringLiteral("tbAccountCode"), tr("Account Code Toolbar"),
                 QStringLiteral("cbAccCode"), &TFmSearchPO::cbAccCodeChange);

    QToolBar *item = bar(QStringLiteral("tbItemCode"), tr("Item Code Toolbar"));
    efItemCode = textBox(QStringLiteral("efItemCode"), ItemCodeSize, item);
    item->addWidget(efItemCode);
    connect(efItemCode, &QLineEdit::returnPressed, this, [this] { efItemCodeKeyDown(); });
    ItemCodeMatches = new kit::TMatchList(
        efItemCode, [this](const QString &text) { return DmOrder()->ItemCodeMatches(text); });
    connect(ItemCodeMatches, &kit::TMatchList::matchChosen, this, &TFmSearchPO::matchChosen);
    connect(ItemCodeMatches, &kit::TMatchList::moreChosen, this, [this](const QString &text) {
        if (leaveShownOrder())
            showResults(DmOrder()->OrderListByItemCode(text));
    });

    // The position in this list must match the selector's item index, because showCriterionToolbar
    // compares the two. The two nullptr entries are criteria with no toolbar, and they are
    // skipped.
    FCriterionBars = {number,      dates,    vendor,    nullptr, job,  person,
                      requisition, authUser, orderUser, account, item, nullptr};
}

void TFmSearchPO::buildCommands()
{
    // The line commands are in the screen's menu as well as on the grid's pop-up menu,
    // so their keys work wherever the focus is in the window.
    pmLines = FEditor->LinesMenu();
    baAddLine = FEditor->AddLineAction();
    baRemoveLine = FEditor->RemoveLineAction();
    // With a window shortcut context, the line commands' keys act anywhere in this screen, not
    // only in the grid.
    FEditor->AddLineCommandsTo(this, Qt::WindowShortcut);
    MainMenu1->addSeparator();
    MainMenu1->addAction(baAddLine);
    MainMenu1->addAction(baRemoveLine);

    baEmailAuth = new QAction(tr("&Email PO For Authorisation"), this);
    baEmailAuth->setObjectName(QStringLiteral("baEmailAuth"));
    baEmailAuth->setToolTip(tr("Email PO For Authorisation"));
    TB97->addSeparator();
    TB97->addAction(baEmailAuth);
    // A toolbar button takes no focus: the menu is the keyboard's way to it.
    MainMenu1->addSeparator();
    MainMenu1->addAction(baEmailAuth);
    connect(baEmailAuth, &QAction::triggered, this, [this] { baEmailAuthExecute(); });

    baPrintHistory = new QAction(tr("Print &History"), this);
    baPrintHistory->setObjectName(QStringLiteral("baPrintHistory"));
    baPrintHistory->setToolTip(tr("The copies of this order printed so far (Ctrl+H)"));
    baPrintHistory->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    // Added to the screen itself with this context, Ctrl+H works anywhere inside the screen and
    // nowhere else. The action stays disabled until an order is shown.
    baPrintHistory->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    baPrintHistory->setEnabled(false);
    addAction(baPrintHistory);
    TB97->addAction(baPrintHistory);
    MainMenu1->addAction(baPrintHistory);
    connect(baPrintHistory, &QAction::triggered, this, [this] { baPrintHistoryExecute(); });
}

void TFmSearchPO::fillLists()
{
    TDmOrder *dm = DmOrder();
    // The vendor and people lists are fetched once each and feed both the search combos and the
    // editor's own combos; the user list feeds two combos.
    const TPList vendors = dm->VendorList();
    const TPList people = dm->PeopleList();
    const TPList users = dm->UserList();
    kit::FillComboGrid(cbsVendors, vendors, {tr("Vendor Name")});
    kit::FillComboGrid(cbJobCode, dm->JobCodeDescList(), {tr("Job Code"), tr("Job Desc")});
    kit::FillComboGrid(cbPerson, people, {tr("Person Name")});
    kit::FillComboGrid(cbUser, users, {tr("Authorising User")});
    kit::FillComboGrid(cbOrderUser, users, {tr("Ordering User")});
    kit::FillComboGrid(cbAccCode, dm->AccountCodeDescList(), {tr("Acc Code"), tr("Acc Desc")});
    FEditor->FillVendors(vendors);
    FEditor->FillPeople(people);
}

void TFmSearchPO::RightsApplied()
{
    // A change of rights re-decides whether the shown order can be written.
    applyEditRule();
}

void TFmSearchPO::showEvent(QShowEvent *event)
{
    TFmBaseChild::showEvent(event);
    // Of the criteria's toolbars only the chosen one's shows.
    showCriterionToolbar();
    // Run after showing because the email command depends on isVisible(), which was false when the
    // order was first loaded.
    ldsDataChange();
}

void TFmSearchPO::showCriterionToolbar()
{
    // With index -1 (nothing chosen), every toolbar is hidden.
    const int chosen = cbSelector->currentIndex();
    for (int i = 0; i < FCriterionBars.size(); ++i)
        if (FCriterionBars[i])
            FCriterionBars[i]->setHidden(i != chosen);
}

bool TFmSearchPO::orderShown() const
{
    TDmOrder *dm = DmOrder();
    if (!dm)
        return false;
    TData *order = dm->Order().Data();
    return order->Active() && !order->IsEmpty();
}

void TFmSearchPO::cbSelectorChange()
{
    showCriterionToolbar();
    // Only these two criteria list orders at once; the others wait for input on their toolbar.
    if (cbSelector->currentIndex() == scUninvoiced || cbSelector->currentIndex() == scAll) {
        if (!leaveShownOrder())
            return;
        showResults(cbSelector->currentIndex() == scAll ? DmOrder()->OrderList()
                                                        : DmOrder()->UninvoicedOrderList());
    }
}

void TFmSearchPO::showResults(const TPList &list)
{
    // FFilling keeps the selection changes made while filling from reaching lbOrdersClick. The key
    // FillListBox returns, the selected entry, is then loaded.
    FFilling = true;
    const int key = kit::FillListBox(lbOrders, list);
    FFilling = false;
    loadOrder(key);
}

// Returns true when the caller may show another order. Unchanged: true at once. Changed: declining
// the discard returns false and leaves the edits in place. Accepting it cancels them in the data
// module, leaves edit state and reloads the shown order from storage before returning true.
bool TFmSearchPO::leaveShownOrder()
{
    if (!FOrderChanged)
        return true;
    // Changes of one order are saved only through its own authorisation test.
    if (!ConfirmDiscard())
        return false;
    DmOrder()->CancelChanges();
    FModified = false;
    SetEditState(false);
    loadOrder(FShownId);
    return true;
}

// The id is remembered for cancels and discards, and the change flag is cleared. The buttons are
// then refreshed before the edit rule is applied, and the edit rule reads the newly loaded order.
void TFmSearchPO::loadOrder(qint64 orderId)
{
    TDmOrder *dm = DmOrder();
    dm->Order().LoadOrder(orderId);
    FShownId = orderId;
    FOrderChanged = false;
    ldsDataChange();
    applyEditRule();
}

void TFmSearchPO::ldsDataChange()
{
    TDmOrder *dm = DmOrder();
    if (!dm)
        return;
    FEditor->ShowOrder();
    // The authorisation e-mail is offered only for a shown order that is not yet authorised.
    baEmailAuth->setEnabled(isVisible() && orderShown() && !dm->Order().IsAuthorised());
    baPrintHistory->setEnabled(orderShown());
}

void TFmSearchPO::applyEditRule()
{
    TDmOrder *dm = DmOrder();
    if (!dm)
        return;
    // FEditable keeps the data module's verdict apart from the user's rights; bRemoveClick tests
    // both.
    FEditable = orderShown() && dm->CanEditOrder();
    const bool writable = FEditable && CanModify();
    FEditor->SetHeaderEditable(writable);
    FEditor->SetLinesEditable(writable);
    // Remove shows per the delete right; it deletes only an order that may be changed.
    baDelete->setEnabled(writable && baDelete->isVisible());
}

void TFmSearchPO::esOrderNumberKeyDown()
{
    if (!leaveShownOrder())
        return;
    // A successful find positions the order data on the match, whose Id is then loaded properly
    // through loadOrder.
    if (!DmOrder()->Order().FindOrderByNumber(esOrderNumber->text())) {
        kit::showError(tr("No such Order Number!"));
        return;
    }
    loadOrder(DmOrder()->Order().Id());
}

void TFmSearchPO::eRequisitionKeyDown()
{
    if (!leaveShownOrder())
        return;
    if (!DmOrder()->Order().FindOrderByRequisition(eRequisition->text())) {
        // A failed requisition search shows the same message as the order-number search.
        kit::showError(tr("No such Order Number!"));
        return;
    }
    loadOrder(DmOrder()->Order().Id());
}

void TFmSearchPO::LMDDockOfficeButton1Click()
{
    if (leaveShownOrder())
        showResults(DmOrder()->OrderListByDate(ceFrom->date(), ceTo->date()));
}

void TFmSearchPO::cbsVendorsChange()
{
    if (leaveShownOrder())
        showResults(DmOrder()->OrderListByVendor(cbsVendors->selectedKey()));
}

void TFmSearchPO::cbJobCodeChange()
{
    if (leaveShownOrder())
        showResults(DmOrder()->OrdersByJobCode(cbJobCode->selectedKey()));
}

void TFmSearchPO::cbPersonChange()
{
    if (leaveShownOrder())
        showResults(DmOrder()->OrdersByPerson(cbPerson->selectedKey()));
}

void TFmSearchPO::cbAuthUserChange()
{
    if (leaveShownOrder())
        showResults(DmOrder()->OrdersByAuthorisingUser(cbUser->selectedKey()));
}

void TFmSearchPO::OrderByUserChange()
{
    if (leaveShownOrder())
        showResults(DmOrder()->OrdersByOrderingUser(cbOrderUser->selectedKey()));
}

void TFmSearchPO::cbAccCodeChange()
{
    if (leaveShownOrder())
        showResults(DmOrder()->OrdersByAccountCode(cbAccCode->selectedKey()));
}

void TFmSearchPO::efItemCodeKeyDown()
{
    // Unlike the order-number box, an empty item code starts no search.
    if (efItemCode->text().isEmpty())
        return;
    if (leaveShownOrder())
        showResults(DmOrder()->OrderListByItemCode(efItemCode->text()));
}

void TFmSearchPO::lbOrdersClick()
{
    const int key = lbOrders->selectedKey();
    // Reselecting the order already shown neither prompts nor reloads.
    if (key == FShownId)
        return;
    if (!leaveShownOrder()) {
        // Back to the order still shown.
        FFilling = true;
        // The list is put back on the shown order under FFilling, so that putting it back does not
        // call this handler again.
        lbOrders->selectKey(int(FShownId));
        FFilling = false;
        return;
    }
    loadOrder(key);
}

void TFmSearchPO::matchChosen(int orderId)
{
    if (orderId != FShownId && leaveShownOrder())
        loadOrder(orderId);
}

// Deletes the shown order, if it may be changed, once the user confirms. Its entry is then dropped
// from the list by rebuilding the items without it, and the entry now in the same row is loaded.
// With five entries, deleting row 2 loads the order that was in row 3. Deleting row 4 leaves four
// entries, so row 4 is out of range and -1 is loaded. An order not in the list keeps the list's
// current row.
void TFmSearchPO::bRemoveClick()
{
    if (!orderShown() || !FEditable || !CanModify())
        return;
    if (!kit::confirmYesNo(tr("Delete this Order?")))
        return;
    TDmOrder *dm = DmOrder();
    const qint64 id = dm->Order().Id();
    dm->DeleteOrder();
    TFmBaseChild::bRemoveClick();
    int row = lbOrders->listModel()->rowOfKey(int(id));
    if (row >= 0) {
        std::vector<TLItemID> items;
        items.reserve(size_t(lbOrders->count()));
        for (int i = 0; i < lbOrders->count(); ++i)
            if (i != row)
                items.push_back(lbOrders->item(i));
        FFilling = true;
        lbOrders->setItems(std::move(items));
        FFilling = false;
    } else {
        row = lbOrders->itemIndex();
    }
    if (row >= 0 && row < lbOrders->count()) {
        FFilling = true;
        lbOrders->setItemIndex(row);
        FFilling = false;
        loadOrder(lbOrders->item(row).Key);
    } else {
        loadOrder(-1);
    }
}

bool TFmSearchPO::SaveChanges()
{
    TDmOrder *dm = DmOrder();
    // The lines are checked only when a shown order has been edited; a failed check stops the save
    // with nothing written.
    if (orderShown() && FOrderChanged && !RunChecks([this] { FEditor->LineGrid()->CheckLines(); }))
        return false;
    if (!orderShown() || !FOrderChanged) {
        // Only deletions wait for the commit.
        dm->PostPending();
        // With no edited order, the pending work is posted and committed directly.
        DM->CommitWork(dm->TMain);
    } else if (!dm->SaveEditedOrder()) {
        kit::showWarning(tr("The order's new total is above your authorisation level, so "
                            "nothing was saved.\nCorrect the order and save again, or "
                            "cancel the changes."));
        return false;
    }
    FOrderChanged = false;
    return true;
}

void TFmSearchPO::AfterSave()
{
    // After a save, the buttons and the edit rule are brought up to date with the saved state of
    // the order.
    ldsDataChange();
    applyEditRule();
}

void TFmSearchPO::bCancelClick()
{
    TFmBaseChild::bCancelClick();
    DmOrder()->CancelChanges();
    // After both cancels, the order shown is reloaded from storage, which also clears
    // FOrderChanged.
    loadOrder(FShownId);
}

void TFmSearchPO::ReloadAfterConflict()
{
    // A conflict is handled as a cancel: local edits are dropped and the stored order is shown.
    bCancelClick();
}

void TFmSearchPO::baAddLineExecute()
{
    FEditor->AddLine();
}

void TFmSearchPO::baRemoveLineExecute()
{
    FEditor->RemoveLine();
}

void TFmSearchPO::baPrintHistoryExecute()
{
    if (!orderShown())
        return;
    TDmOrder *dm = DmOrder();
    TPrintHistoryDialog dialog(dm->TMain.database(), dm->TMain, dm->Order().Id(),
                               dm->Order().OrderNumber(), this);
    // The dialog is given the shown order's id and number, and runs before the handler returns.
    kit::execDialog(dialog);
}

void TFmSearchPO::baEmailAuthExecute()
{
    if (!orderShown())
        return;
    // A mail object is built from the data module and sent in one step.
    TOrderMail(*DmOrder()).Send();
}
