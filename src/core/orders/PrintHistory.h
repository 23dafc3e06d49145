#pragma once

// The print history of purchase orders: every copy of an order that left the system
// (on paper, as a PDF file) with when, who and where it went. The first copy is the
// original the vendor keeps; every later one is printed as "COPY n", so that a vendor
// who gets an order twice can tell a copy from a second order.
//
// Two workstations printing the same order at the same moment draw distinct numbers:
// a copy's row is written before the copy is made, in a transaction of its own, and the
// (order, copy) key refuses a number drawn twice; the later of the two waits for the
// earlier to end and draws again. The row is committed only once the copy has been
// made, so a print that failed leaves no copy behind, and its number goes to the next.

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

enum class PrintKind { Printer, Pdf };

// The word the history shows for a kind of copy ("Printer", "PDF").
QString PrintKindText(PrintKind kind);
// The stamp a copy carries: empty for the original, "COPY n" for the others.
QString CopyStamp(int copy);

// One copy being made. The constructor draws its number and writes its row; Commit
// records it once the copy has been made; a copy destroyed without Commit (the printer
// failed, the file could not be written) is not recorded.
class TPrintRecord {
public:
    TPrintRecord(fb::Attachment &db, qint64 orderId, qint64 userId, PrintKind kind,
                 const QString &where);
    ~TPrintRecord();
    TPrintRecord(const TPrintRecord &) = delete;
    TPrintRecord &operator=(const TPrintRecord &) = delete;

    // 1 for the original.
    int Copy() const { return FCopy; }
    void Commit();

private:
    std::unique_ptr<fb::Transaction> FTr;
    int FCopy = 0;
};

// One recorded copy, as the history shows it.
struct TPrintHistoryEntry {
    int Copy = 0;
    QDateTime When;
    qint64 UserId = 0;
    QString UserName; // the user's name; empty when the user is gone
    QString How;      // "Printer", "PDF"
    QString Where;    // the printer's name, or the file written
};

// The copies of an order, oldest first, read in tr.
std::vector<TPrintHistoryEntry> PrintHistory(fb::Attachment &db, fb::Transaction &tr,
                                             qint64 orderId);
