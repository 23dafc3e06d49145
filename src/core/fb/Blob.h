#pragma once

#include "Value.h"

#include <QByteArray>

namespace fb {

class Attachment;
class Transaction;

// Reading and writing whole blobs in a transaction.
QByteArray readBlob(Attachment &db, Transaction &tr, BlobId id);
BlobId writeBlob(Attachment &db, Transaction &tr, const QByteArray &data);

} // namespace fb
