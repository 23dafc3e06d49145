#pragma once

#include <QString>
#include <functional>

namespace fb {
class Attachment;
}

// How many rows of each kind a scale factor stands for. Scale 1 is an organisation
// after five busy years: 200,000 orders with about 1,000,000 lines, 50,000 vendors,
// 100,000 invoices with their lines, 2,000 people and 500 job and 500 account codes.
struct ScaleCounts {
    qint64 vendors = 0;
    qint64 people = 0;
    qint64 accountCodes = 0;
    qint64 jobCodes = 0;
    qint64 orders = 0;
    qint64 invoices = 0;

    static ScaleCounts forScale(double scale);
};

// Adds the rows of the scale to a database that already holds the demo data (its
// users, setup keys and VAT codes). The rows are made by the server in blocks of a
// few thousand orders, each block in a transaction of its own, with keys drawn from
// the generators so the application goes on numbering after them. progress is told
// what has been made so far.
void fillScaleData(fb::Attachment &db, double scale,
                   const std::function<void(const QString &)> &progress);
