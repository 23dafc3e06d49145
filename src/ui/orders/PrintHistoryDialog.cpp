/*
 * Builds a read-only dialog that lists the print history of one order. The entries are read once
 * in the constructor with the caller's attachment and transaction, and each becomes a row of five
 * text columns. The dialog opens with the last row selected and the grid focused.
 */
#include "PrintHistoryDialog.h"

#include "orders/PrintHistory.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TPrintHistoryDialog::TPrintHistoryDialog(fb::Attachment &db, fb::Transaction &transaction,
                                         qint64 orderId, const QString &orderNumber,
                                         QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintHistoryDialog"));
    setWindowTitle(tr("Print History - %1").arg(orderNumber));
    // Read only here; the dialog does not refresh while it is open.
    const std::vector<TPrintHistoryEntry> entries = PrintHistory(db, transaction, orderId);

    // %n picks the plural form from the entry count, and %1 is the order number.
    auto *said = new QLabel(entries.empty() ? tr("Order %1 has not been printed.").arg(orderNumber)
                                            : tr("Order %1 was printed %n time(s); the first "
                                                 "print is the original.",
                                                 nullptr, int(entries.size()))
                                                  .arg(orderNumber),
                            this);
    said->setObjectName(QStringLiteral("lSummary"));
    // One row per entry, and five columns to match the five header labels.
    FGrid = new QTableWidget(int(entries.size()), 5, this);
    FGrid->setObjectName(QStringLiteral("gPrintHistory"));
    FGrid->setHorizontalHeaderLabels({tr("Copy"), tr("Date"), tr("User"), tr("How"), tr("Where")});
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the grid for the Close button instead of moving from cell to cell.
    FGrid->setTabKeyNavigation(false);
    FGrid->verticalHeader()->hide();
    const QLocale locale;
    for (int row = 0; row < int(entries.size()); ++row) {
        const TPrintHistoryEntry &e = entries[size_t(row)];
        // An empty user name falls back to the id, for example "user 7".
        const QString user = e.UserName.isEmpty() ? tr("user %1").arg(e.UserId) : e.UserName;
        // Copy 1 shows as "Original"; any other number n shows as "Copy n".
        const QStringList texts = {e.Copy == 1 ? tr("Original") : tr("Copy %1").arg(e.Copy),
                                   locale.toString(e.When, QLocale::ShortFormat), user, e.How,
                                   e.Where};
        for (int column = 0; column < texts.size(); ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            // The tooltip holds the full text, because long cells are shortened in the middle.
            item->setToolTip(texts[column]);
            FGrid->setItem(row, column, item);
        }
    }
    FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Column 4, "Where", takes up the remaining width; the others fit their contents.
    FGrid->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    FGrid->setTextElideMode(Qt::ElideMiddle);
    // Selects the final entry in the order PrintHistory returned them.
    if (!entries.empty())
        FGrid->setCurrentCell(int(entries.size()) - 1, 0);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *box = new QVBoxLayout(this);
    box->addWidget(said);
    box->addWidget(FGrid);
    box->addWidget(buttons);
    // Wide enough for a file path, well within a 1366x768 screen.
    resize(820, 360);
    FGrid->setFocus();
}
