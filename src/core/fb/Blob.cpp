/*
 * Reads and writes whole blobs in the caller's transaction through the Firebird client. BlobHandle
 * cancels a handle that is still open when a function leaves by an exception, and close ends the
 * handle on success. A BlobId is copied byte for byte to and from the ISC_QUAD the client uses.
 */
#include "Blob.h"

#include "Attachment.h"
#include "Master.h"
#include "Transaction.h"

#include <cstring>

namespace fb {

namespace {

// Closes (or, when the server refuses, releases) a blob handle on every path.
struct BlobHandle {
    Firebird::IBlob *ptr = nullptr;
    ~BlobHandle()
    {
        if (!ptr)
            return;
        // Abandoned on a failure: a half-written blob is dropped, not stored.
        Status st;
        ptr->cancel(&st);
        if (st.failed())
            ptr->release();
    }
    // ptr is nulled on either outcome, so the destructor never cancels a closed or released
    // handle.
    void close()
    {
        Status st;
        ptr->close(&st);
        if (st.failed()) {
            ptr->release();
            ptr = nullptr;
            st.check();
        }
        ptr = nullptr;
    }
};

ISC_QUAD toQuad(BlobId id)
{
    ISC_QUAD q;
    std::memcpy(&q, &id, sizeof q);
    return q;
}

} // namespace

QByteArray readBlob(Attachment &db, Transaction &tr, BlobId id)
{
    static_assert(sizeof(ISC_QUAD) == sizeof(BlobId));
    Status st;
    ISC_QUAD quad = toQuad(id);
    BlobHandle blob;
    blob.ptr = db.handle()->openBlob(&st, tr.handle(), &quad, 0, nullptr);
    st.check();
    QByteArray result;
    char buffer[32768];
    for (;;) {
        unsigned got = 0;
        const int rc = blob.ptr->getSegment(&st, sizeof buffer, buffer, &got);
        // RESULT_SEGMENT means the segment was longer than the buffer, and its rest comes with the
        // next call.
        if (rc == Firebird::IStatus::RESULT_OK || rc == Firebird::IStatus::RESULT_SEGMENT) {
            result.append(buffer, qsizetype(got));
            continue;
        }
        if (rc == Firebird::IStatus::RESULT_NO_DATA)
            break;
        // Any other result is an error: check throws and the destructor cancels the blob.
        st.check();
        break;
    }
    blob.close();
    return result;
}

BlobId writeBlob(Attachment &db, Transaction &tr, const QByteArray &data)
{
    Status st;
    ISC_QUAD quad{};
    BlobHandle blob;
    blob.ptr = db.handle()->createBlob(&st, tr.handle(), &quad, 0, nullptr);
    st.check();
    constexpr qsizetype segment = 32768;
    // 70000 bytes are written as 32768, 32768 and 4464. Empty data writes no segment but still
    // creates, and returns the id of, an empty blob.
    for (qsizetype pos = 0; pos < data.size(); pos += segment) {
        const qsizetype n = std::min(segment, data.size() - pos);
        blob.ptr->putSegment(&st, unsigned(n), data.constData() + pos);
        st.check();
    }
    blob.close();
    BlobId id;
    std::memcpy(static_cast<void *>(&id), &quad, sizeof id);
    return id;
}

} // namespace fb
