/*
 * Records each copy of a purchase order that is printed or saved as PDF, and reads that history
 * back. TPrintRecord draws the next copy number and inserts its row in a transaction of its own.
 * The row stays uncommitted until Commit, and the destructor rolls it back otherwise. When two
 * workstations draw the same number, the unique key on (order, copy) rejects the second insert,
 * which rolls back and draws again.
 */
#include "PrintHistory.h"

#include "base/Failure.h"
#include "fb/Attachment.h"
#include "fb/FbError.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

namespace {

const QString CopyKey = QStringLiteral("pk_order_prints");
// Each retry follows a copy another workstation has just recorded; this many in a row
// means something other than printing is going on.
constexpr int DrawAttempts = 50;
// A place longer than this many characters is cut to its first 400 before it is stored.
constexpr int WhereWidth = 400;

int nextCopy(fb::Attachment &db, fb::Transaction &tr, qint64 orderId)
{
    // With copies 1 and 2 recorded the query gives 3. With none, coalesce makes it 1.
    fb::Statement s(db, QStringLiteral("select coalesce(max(opr_copy), 0) + 1 from order_prints "
                                       "where opr_order_id = :1"));
    s.setInt(0, orderId);
    s.openCursor(tr);
    const int copy = s.fetchNext() ? int(s.column(0).toInt64()) : 1;
    s.closeCursor();
    return copy;
}

} // namespace

QString PrintKindText(PrintKind kind)
{
    switch (kind) {
    case PrintKind::Printer:
        return QStringLiteral("Printer");
    case PrintKind::Pdf:
        return QStringLiteral("PDF");
    }
    // Reached only for a value outside the enum; the history then shows empty text.
    return QString();
}

QString CopyStamp(int copy)
{
    // Copy 1 gives no stamp, copy 3 gives "COPY 3"; zero or negative numbers also give none.
    return copy > 1 ? QStringLiteral("COPY %1").arg(copy) : QString();
}

TPrintRecord::TPrintRecord(fb::Attachment &db, qint64 orderId, qint64 userId, PrintKind kind,
                           const QString &where)
{
    // Each attempt starts a new transaction, so the retry reads the maximum again and can see the
    // copy the other workstation committed.
    for (int attempt = 1;; ++attempt) {
        FTr = std::make_unique<fb::Transaction>(db);
        FTr->start();
        try {
            FCopy = nextCopy(db, *FTr, orderId);
            fb::Statement s(db, QStringLiteral("insert into order_prints (opr_order_id, opr_copy, "
                                               "opr_date, opr_user_id, opr_how, opr_where) "
                                               "values (:1, :2, :3, :4, :5, :6)"));
            s.setInt(0, orderId);
            s.setInt(1, FCopy);
            s.setDateTime(2, QDateTime::currentDateTime());
            s.setInt(3, userId);
            s.setString(4, PrintKindText(kind));
            s.setString(5, where.left(WhereWidth));
            s.execute(*FTr);
            // Returns with the transaction still open: the row is visible only to it until Commit.
            return;
        } catch (const fb::FbError &e) {
            FTr->rollback();
            // The transaction is dropped before any rethrow, so a constructor that throws leaves
            // nothing for the destructor to roll back.
            FTr.reset();
            // Another workstation recorded this number after it was read: it waited for
            // that copy to be committed, and the next number is drawn.
            if (!e.isUniqueViolation(CopyKey) || attempt == DrawAttempts)
                throw;
        }
    }
}

TPrintRecord::~TPrintRecord()
{
    // A committed record or a missing transaction needs no rollback.
    if (!FTr || !FTr->active())
        return;
    try {
        FTr->rollback();
    } catch (...) {
        // The connection is gone; the uncommitted row went with it.
    }
}

void TPrintRecord::Commit()
{
    FTr->commit();
}

std::vector<TPrintHistoryEntry> PrintHistory(fb::Attachment &db, fb::Transaction &tr,
                                             qint64 orderId)
{
    // The left join keeps copies whose user row no longer exists.
    fb::Statement s(db, QStringLiteral("select p.opr_copy, p.opr_date, p.opr_user_id, u.u_name, "
                                       "p.opr_how, p.opr_where from order_prints p "
                                       "left join users u on u.u_id = p.opr_user_id "
                                       "where p.opr_order_id = :1 order by p.opr_copy"));
    s.setInt(0, orderId);
    s.openCursor(tr);
    std::vector<TPrintHistoryEntry> entries;
    while (s.fetchNext()) {
        TPrintHistoryEntry e;
        e.Copy = int(s.column(0).toInt64());
        e.When = s.column(1).toVariant().toDateTime();
        e.UserId = s.column(2).toInt64();
        e.UserName = s.column(3).toText();
        e.How = s.column(4).toText();
        e.Where = s.column(5).toText();
        entries.push_back(std::move(e));
    }
    s.closeCursor();
    return entries;
}
