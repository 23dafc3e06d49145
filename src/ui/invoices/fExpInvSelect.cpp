/*
 * Presents an ExportSelection as a checkable table in which the user ticks rows for a batch. The
 * model reads rows from the referenced selection and writes ticks straight into it, so the
 * selection must outlive the dialog. Each tick change emits tickedChanged, and the dialog
 * refreshes its count and net label from it. Select builds the dialog, runs it and ignores the
 * result, so the ticks left in the selection are the outcome however the window closes.
 */
#include "fExpInvSelect.h"

#include "base/FormatFloat.h"
#include "kit/DialogRunner.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TExpInvSelectModel::TExpInvSelectModel(ExportSelection &selection, const QString &moneyFormat,
                                       QObject *parent)
    : QAbstractTableModel(parent), FSelection(selection), FMoneyFormat(moneyFormat)
{}

void TExpInvSelectModel::setAllTicked(bool ticked)
{
    // With no rows, index(count - 1) would be row -1, so an empty selection returns without
    // emitting anything.
    if (FSelection.count() == 0)
        return;
    FSelection.setAllTicked(ticked);
    // One dataChanged signal covers the Batch column from row 0 to the last row, for the
    // check-state role only.
    emit dataChanged(index(0, cBatch), index(FSelection.count() - 1, cBatch), {Qt::CheckStateRole});
    emit tickedChanged();
}

int TExpInvSelectModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent has no children, which keeps the model a flat table.
    return parent.isValid() ? 0 : FSelection.count();
}

int TExpInvSelectModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TExpInvSelectModel::data(const QModelIndex &index, int role) const
{
    // Rows past the selection's count give an empty variant instead of reading out of range.
    if (!index.isValid() || index.row() >= FSelection.count())
        return {};
    const ExportSelectionRow &row = FSelection.row(index.row());
    // The amounts the batch file will carry, as the ticked totals add them.
    const BatchAmounts written = row.written();
    // A missing amount becomes an invalid variant, which shows as a blank cell rather than 0.
    const auto money = [this](const std::optional<Currency> &value) {
        return value ? QVariant(formatFloat(FMoneyFormat, value->toDouble())) : QVariant();
    };
    if (role == Qt::CheckStateRole && index.column() == cBatch)
        return row.fBatch ? Qt::Checked : Qt::Unchecked;
    // Right alignment applies to every column from cNet on (net, VAT and gross), which relies on
    // those three being last in the enum.
    if (role == Qt::TextAlignmentRole && index.column() >= cNet)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case cInvoiceNumber:
        return row.fInvoiceNumber;
    case cInvoiceDate:
        // A valid date uses the current locale's short format, and an invalid one shows blank.
        return row.fInvoiceDate.isValid()
                   ? QVariant(QLocale().toString(row.fInvoiceDate.date(), QLocale::ShortFormat))
                   : QVariant();
    case cOrderNumber:
        return row.fOrderNumber;
    case cNet:
        return money(written.net);
    case cVat:
        return money(written.vat);
    case cGross:
        return money(written.gross());
    default:
        return {};
    }
}

bool TExpInvSelectModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only check-state changes on the Batch column are accepted. Anything else returns false, and
    // the view keeps its old value.
    if (!index.isValid() || index.column() != cBatch || role != Qt::CheckStateRole ||
        index.row() >= FSelection.count())
        return false;
    // Any value other than Qt::Checked, PartiallyChecked included, unticks the row.
    FSelection.setTicked(index.row(), value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit tickedChanged();
    return true;
}

Qt::ItemFlags TExpInvSelectModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the Batch cell is user-checkable. With NoEditTriggers set on the view, ticking is the
    // only change a user can make.
    if (index.column() == cBatch)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TExpInvSelectModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The array must follow the Column enum. Sections outside 0 to ColumnCount - 1 get an empty
    // variant instead of indexing past it.
    static const char *captions[] = {"Batch?",      "Invoice Num", "Invoice Date", "Order Num",
                                     "Invoice Net", "Invoice Vat", "Invoice Gross"};
    if (section < 0 || section >= ColumnCount)
        return {};
    return tr(captions[section]);
}

TFmExpInvSelect::TFmExpInvSelect(ExportSelection &selection, const QString &batchNumber,
                                 const QString &moneyFormat, QWidget *parent)
    : QDialog(parent), FSelection(selection), FMoneyFormat(moneyFormat),
      FModel(new TExpInvSelectModel(selection, moneyFormat, this))
{
    setObjectName(QStringLiteral("FmExpInvSelect"));
    setWindowTitle(tr("Select Invoices for Export"));
    setModal(true);
    resize(760, 520);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(
        tr("Tick the invoices of batch %1, then close this window.").arg(batchNumber), this);
    heading->setObjectName(QStringLiteral("lBatch"));
    layout->addWidget(heading);
    gInvoices = new QTableView(this);
    gInvoices->setObjectName(QStringLiteral("gInvoices"));
    gInvoices->setModel(FModel);
    gInvoices->setSelectionBehavior(QAbstractItemView::SelectRows);
    gInvoices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row gets the same height: the font's line height plus 6 pixels.
    gInvoices->verticalHeader()->setDefaultSectionSize(gInvoices->fontMetrics().height() + 6);
    gInvoices->verticalHeader()->hide();
    gInvoices->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    gInvoices->horizontalHeader()->setSectionResizeMode(TExpInvSelectModel::cInvoiceNumber,
                                                        QHeaderView::Stretch);
    layout->addWidget(gInvoices, 1);
    auto *row = new QHBoxLayout;
    bSelectAll = new QPushButton(tr("Select &All"), this);
    bSelectAll->setObjectName(QStringLiteral("bSelectAll"));
    // Neither select button is auto-default, so Enter reaches Close, which is the default button.
    bSelectAll->setAutoDefault(false);
    bSelectNone = new QPushButton(tr("Select &None"), this);
    bSelectNone->setObjectName(QStringLiteral("bSelectNone"));
    bSelectNone->setAutoDefault(false);
    lTicked = new QLabel(this);
    lTicked->setObjectName(QStringLiteral("lTicked"));
    row->addWidget(bSelectAll);
    row->addWidget(bSelectNone);
    row->addStretch(1);
    row->addWidget(lTicked);
    layout->addLayout(row);
    // Closing keeps the ticks, as closing the window does; Escape does the same.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bClose = new QPushButton(tr("&Close"), this);
    bClose->setObjectName(QStringLiteral("bClose"));
    bClose->setDefault(true);
    buttons->addWidget(bClose);
    layout->addLayout(buttons);
    connect(bClose, &QPushButton::clicked, this, &QDialog::accept);
    // The user starts by ticking; with nothing to tick, Enter closes.
    if (FModel->rowCount() > 0)
        gInvoices->setFocus();
    else
        bClose->setFocus();
    // Both buttons go through the model so that the view and the label hear of the change.
    connect(bSelectAll, &QPushButton::clicked, this, [this] { FModel->setAllTicked(true); });
    connect(bSelectNone, &QPushButton::clicked, this, [this] { FModel->setAllTicked(false); });
    connect(FModel, &TExpInvSelectModel::tickedChanged, this, [this] { showTicked(); });
    // Runs once here because tickedChanged fires only on later changes.
    showTicked();
}

void TFmExpInvSelect::showTicked()
{
    // For example, with five rows and two ticked, this reads "2 of 5 invoices ticked, net "
    // followed by the ticked rows' net in the money format.
    lTicked->setText(tr("%1 of %2 invoices ticked, net %3")
                         .arg(FSelection.tickedCount())
                         .arg(FSelection.count())
                         .arg(formatFloat(FMoneyFormat, FSelection.tickedNet().toDouble())));
}

void TFmExpInvSelect::Select(ExportSelection &selection, const QString &batchNumber,
                             const QString &moneyFormat, QWidget *parent)
{
    // The dialog lives on the stack, and its result is never read.
    TFmExpInvSelect dialog(selection, batchNumber, moneyFormat, parent);
    // However the window is closed (Close, Escape, the title bar), the ticks are the batch.
    kit::execDialog(dialog);
}
