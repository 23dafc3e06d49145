#pragma once

// What the reliability drivers share: a database made for them, a workstation that
// saves through the data modules as the screens do, the messages it was shown, and the
// rules a database must keep whatever happened to the programs that wrote it.

#include "base/Seam.h"
#include "data/data.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <vector>

namespace stress {

// Where a database is and the account that reaches it.
struct Target {
    QString database;
    QString user = QStringLiteral("SYSDBA");
    QString password;
};

// The vendors every workstation changes, by id.
constexpr int SharedVendors = 3;
// The settings every workstation changes, each holding a count of its saves.
extern const QStringList CounterSettings;

// Makes the database with the schema and the rows saves need: vendors, buyers, VAT
// codes, a coding of each kind, orders numbered on saving, and the Super user allowed
// to authorise any amount.
void createDatabase(const Target &target);

// Rows of a query on a connection of the caller's, in a transaction of its own.
QList<QVariantList> rows(fb::Attachment &db, const QString &sql, const QVariantList &values = {});

// Records every message a save shows instead of showing it, and answers every
// question with Yes (or OK): the user takes what is offered.
class RecordingSeam : public kit::Seam {
public:
    RecordingSeam();
    ~RecordingSeam() override;
    kit::MsgButton message(kit::MsgType type, const QString &text,
                           kit::MsgButtons buttons) override;
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
    // The messages since the last take, oldest first.
    QStringList take();

private:
    QStringList FShown;
};

// What one save committed: its kind and the key of the row that stands for it (an
// order's id, an invoice's id, a batch's number, an import's or a setting save's mark).
struct Saved {
    QString kind;
    QString key;
};

// One workstation: the data module connected to the database, saving as its screens
// do. Each save either commits whole and returns what it committed, or throws (a lost
// connection, a full disk, a conflict with another workstation) with nothing of it
// kept, having rolled back what it had done.
class Workstation {
public:
    Workstation(const Target &target, const QString &tag, quint32 seed);
    ~Workstation();

    TDM &dm() { return *FDm; }
    QRandomGenerator &random() { return FRandom; }
    // Drops the connection (whatever state it is in) and connects again.
    void reconnect();

    // An order of several lines raised on the entry screen, now and then with a new
    // buyer typed into its buyer box.
    Saved raiseOrder();
    // A stored order found on the search screen, a line corrected (its quantity one
    // more) and saved again. Empty when no order can be corrected.
    Saved correctOrder();
    // Authorises an order waiting for it on the authorisation screen.
    Saved authoriseOrder();
    // An invoice of an open order with the order's lines imported, saved with the close
    // question answered (closing the order, or in part). Only offered orders are taken
    // from the first `among` open ones (0: any); a close question that shows an amount
    // already paid is cancelled when `closeOnlyFirst` is set.
    Saved invoiceOrder(int among = 0, bool closeOnlyFirst = false);
    // An export batch of the invoices not yet in one.
    Saved makeBatch();
    // A supplier file of a few new vendors and one existing vendor loaded at once.
    Saved importVendors();
    // The shared settings saved, each one more than it was read.
    Saved saveSettings();
    // A shared vendor's phone number, holding a count of its saves, one more.
    Saved changeVendor();
    // A role's right on a command ticked or unticked, its description counting saves.
    Saved changeRole();

    // Every message the saves showed since the last call.
    QStringList takeMessages() { return FSeam.take(); }

private:
    QString next(const QString &what);

    Target FTarget;
    QString FTag;
    QRandomGenerator FRandom;
    int FSerial = 0;
    RecordingSeam FSeam;
    std::unique_ptr<TDM> FDm;
};

// Whatever happened to the programs that saved, the database keeps these: each order's
// total is the sum of its lines; no order is invoiced without an invoice; each invoice's
// net and VAT are the sums over its lines; each batch's count and totals are its
// invoices'; order and batch numbers are unique; every buyer the drivers made belongs to
// an order; each vendor import is there whole or not at all; the counted settings were
// saved together. Returns a line per breach.
QStringList checkInvariants(fb::Attachment &db);

// Whether each save named in `saved` (kind and key) is in the database; a line per
// save missing.
QStringList checkCommitted(fb::Attachment &db, const std::vector<Saved> &saved);

// The output of `gfix -v -full` on the database (empty when it found nothing).
QString validate(const Target &target);

} // namespace stress
