#include "fInvoiceRep.h"

#include "invoices/dInvoiceRep.h"
#include "kit/PivotBar.h"
#include "kit/PivotGrid.h"

#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

const TScreenPreamble TFmInvoiceRep::Preamble = {"FmInvoiceRep", "Invoice Summary Query", nullptr,
                                                 0};

TFmInvoiceRep::TFmInvoiceRep(QWidget *owner)
    : TFmBaseChild(owner, std::make_unique<TDmInvoiceRep>(), Preamble)
{
    HideRecordCommands(true);

    TDmInvoiceRep::DefineCube(DecisionCube);
    // Vendors down the side and VAT codes across: the question asked most, who was paid
    // what; job and account codes wait in the inactive group to be dragged in.
    DecisionCube.arrange({TDmInvoiceRep::dVendor}, {TDmInvoiceRep::dVatRate});

    auto *layout = new QVBoxLayout(GroupBox1);
    pbSummary = new kit::TPivotBar(DecisionCube, GroupBox1);
    pbSummary->setObjectName(QStringLiteral("pbSummary"));
    gSummary = new kit::TPivotGrid(DecisionCube, GroupBox1);
    gSummary->setObjectName(QStringLiteral("gSummary"));
    layout->addWidget(pbSummary);
    layout->addWidget(gSummary, 1);
    pbSummary->setSummary(TDmInvoiceRep::sInvoiceSum);
    gSummary->model()->setSummary(TDmInvoiceRep::sInvoiceSum);

    connect(pbSummary, &kit::TPivotBar::arrangementChanged, gSummary, &kit::TPivotGrid::refresh);
    connect(pbSummary, &kit::TPivotBar::summaryChanged, gSummary->model(),
            &kit::PivotModel::setSummary);
}

TFmInvoiceRep::~TFmInvoiceRep()
{
    // The bar and the grid read the cube, which goes before the widget's children do.
    delete gSummary;
    delete pbSummary;
}

TDmInvoiceRep *TFmInvoiceRep::DmInvoiceRep() const
{
    return static_cast<TDmInvoiceRep *>(DataModule());
}

void TFmInvoiceRep::OpenSummary()
{
    if (FOpened || !DmInvoiceRep())
        return;
    FOpened = true;
    gSummary->beginBuild();
    try {
        DmInvoiceRep()->OpenSummary(DecisionCube,
                                    [this](qint64 rows) { gSummary->buildProgress(rows); });
    } catch (...) {
        gSummary->endBuild();
        throw;
    }
    gSummary->endBuild();
}

void TFmInvoiceRep::showEvent(QShowEvent *event)
{
    TFmBaseChild::showEvent(event);
    if (!FOpened)
        QTimer::singleShot(0, this, [this] { OpenSummary(); });
}
