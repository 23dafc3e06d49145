/*
 * Builds and runs the four procurement reports from the parameters on this screen. The constructor
 * points the public widget members at the loaded form, hides the record commands, sets every date
 * box to today and fills the vendor list, then wires each run button to its handler. Each handler
 * reads its own widgets, builds one report object from them and calls Run on it with this screen
 * as parent. The report object lasts only for that click. Only the per-vendor report refuses to
 * run, when no vendor is chosen.
 */
#include "fReports.h"

#include "base/Seam.h"
#include "fRepAccruals.h"
#include "fRepStandPO.h"
#include "fRepUnInvoice.h"
#include "fVenSORep.h"
#include "kit/DataControls.h"
#include "kit/ListFillers.h"
#include "kit/LookupCombo.h"
#include "orders/dOrder.h"
#include "ui_fReports.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>

const TScreenPreamble TFmReports::Preamble = {"FmReports", "Tavermoss - Procurement Reports",
                                              nullptr, 0};

TFmReports::TFmReports(QWidget *owner)
    : TFmBaseChild(owner, std::make_unique<TDmOrder>(), Preamble),
      ui(std::make_unique<Ui::FmReportsClient>())
{
    // The form is built inside the frame's group box, and its widgets are then copied to the
    // public members that the handlers and helpers below read.
    ui->setupUi(GroupBox1);
    UnFromDate = ui->UnFromDate;
    UnToDate = ui->UnToDate;
    bRunUn = ui->bRunUn;
    bShow = ui->bShow;
    LMDExplorerButton2 = ui->LMDExplorerButton2;
    acFrom = ui->acFrom;
    acTo = ui->acTo;
    acAsAtOn = ui->acAsAtOn;
    acAsAt = ui->acAsAt;
    rAcc = ui->rAcc;
    rJob = ui->rJob;
    rBoth = ui->rBoth;
    LMDExplorerButton1 = ui->LMDExplorerButton1;
    ovFrom = ui->ovFrom;
    ovTo = ui->ovTo;
    cbVendor = ui->cbVendor;
    LMDExplorerButton3 = ui->LMDExplorerButton3;

    HideRecordCommands(true);
    setUpDates();
    loadVendors();

    // The as-at day is asked for only when wanted; ticking it goes on to the day.
    connect(acAsAtOn, &QCheckBox::toggled, this, [this](bool on) {
        acAsAt->setEnabled(on);
        // The focus test means that a toggle made while the box does not have focus leaves focus
        // where it was.
        if (on && acAsAtOn->hasFocus())
            acAsAt->setFocus(Qt::TabFocusReason);
    });
    connect(bRunUn, &QPushButton::clicked, this, [this] { bRunUnClick(); });
    connect(LMDExplorerButton2, &QPushButton::clicked, this, [this] { LMDExplorerButton2Click(); });
    connect(LMDExplorerButton1, &QPushButton::clicked, this, [this] { LMDExplorerButton1Click(); });
    connect(LMDExplorerButton3, &QPushButton::clicked, this, [this] { LMDExplorerButton3Click(); });
}

TFmReports::~TFmReports() = default;

TDmOrder *TFmReports::DmOrder() const
{
    return static_cast<TDmOrder *>(DataModule());
}

void TFmReports::setUpDates()
{
    const QDate today = QDate::currentDate();
    for (QDateEdit *edit : {UnFromDate, UnToDate, acFrom, acTo, ovFrom, ovTo}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(kit::shortDateFormat());
        edit->setDate(today);
        // A reset button is looked for by the edit's object name plus "Today", e.g.
        // "UnFromDateToday". A date box without such a button simply has none, and setup carries
        // on.
        if (auto *button =
                GroupBox1->findChild<QToolButton *>(edit->objectName() + QStringLiteral("Today")))
            connect(button, &QToolButton::clicked, edit,
                    [edit] { edit->setDate(QDate::currentDate()); });
    }
    // Accruals are mostly wanted as at the end of a month: the last one, to start with.
    acAsAt->setCalendarPopup(true);
    acAsAt->setDisplayFormat(kit::shortDateFormat());
    // First of this month less one day. On 15 March this gives the last day of February; in
    // January it gives 31 December of the year before.
    acAsAt->setDate(QDate(today.year(), today.month(), 1).addDays(-1));
}

void TFmReports::loadVendors()
{
    kit::FillComboGrid(cbVendor, DmOrder()->VendorList(), {tr("Vendor Name")});
}

int TFmReports::AccrualsKind() const
{
    // Job code wins over both if more than one is somehow checked. Account code is the fallback,
    // so it needs no test, and it also covers the case where no radio button is checked.
    if (rJob->isChecked())
        return TFmRepAccruals::ByJobCode;
    if (rBoth->isChecked())
        return TFmRepAccruals::ByBoth;
    return TFmRepAccruals::ByAccountCode;
}

QDate TFmReports::AccrualsAsAt() const
{
    // The null date is what the accruals report receives when the box is unticked.
    return acAsAtOn->isChecked() ? acAsAt->date() : QDate();
}

void TFmReports::bRunUnClick()
{
    const auto report = std::make_unique<TFmRepUnInvoice>(UnFromDate->date(), UnToDate->date());
    report->Run(this);
}

void TFmReports::LMDExplorerButton2Click()
{
    const auto report = std::make_unique<TFmRepStandPO>(bShow->isChecked());
    report->Run(this);
}

void TFmReports::LMDExplorerButton1Click()
{
    const auto report = std::make_unique<TFmRepAccruals>(acFrom->date(), acTo->date(),
                                                         AccrualsKind(), AccrualsAsAt());
    report->Run(this);
}

void TFmReports::LMDExplorerButton3Click()
{
    // A negative key means nothing is chosen in the lookup; the report is not built then.
    const int vendor = cbVendor->selectedKey();
    if (vendor < 0) {
        kit::showWarning(tr("Select a Vendor"));
        return;
    }
    const auto report = std::make_unique<TFmVenSORep>(ovFrom->date(), ovTo->date(), vendor);
    report->Run(this);
}
