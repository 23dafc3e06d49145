#pragma once

#include <QDialog>

class QTableWidget;

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

// The copies of one order that were printed or written to PDF files, oldest first: copy
// number, when, by whom, how and where. Read-only; Esc or Close ends it.
class TPrintHistoryDialog : public QDialog {
    Q_OBJECT

public:
    TPrintHistoryDialog(fb::Attachment &db, fb::Transaction &transaction, qint64 orderId,
                        const QString &orderNumber, QWidget *parent = nullptr);

    QTableWidget *Grid() const { return FGrid; }

private:
    QTableWidget *FGrid;
};
