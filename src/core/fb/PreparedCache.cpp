/*
 * Keeps prepared statements keyed by their text in a vector ordered oldest first. take hands the
 * newest match to the caller and removes it from the cache, keep appends an entry and first frees
 * the oldest once Capacity is reached, and clear frees every entry.
 */
#include "PreparedCache.h"

#include "Master.h"

namespace fb {

void Prepared::free() noexcept
{
    if (described)
        described->release();
    described = nullptr;
    if (output)
        output->release();
    output = nullptr;
    layout.reset();
    if (handle) {
        Status st;
        handle->free(&st);
        if (st.failed())
            handle->release();
        handle = nullptr;
    }
}

Prepared PreparedCache::take(const QByteArray &text)
{
    // The newest first: a text kept twice gives back the one kept last.
    for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it)
        if (it->first == text) {
            Prepared found = std::move(it->second);
            // std::next(it).base() is the forward iterator at the element it points to, while
            // it.base() alone would point one past that element.
            FEntries.erase(std::next(it).base());
            return found;
        }
    return Prepared();
}

void PreparedCache::keep(const QByteArray &text, Prepared prepared)
{
    if (FEntries.size() >= Capacity) {
        FEntries.front().second.free();
        FEntries.erase(FEntries.begin());
    }
    FEntries.emplace_back(text, std::move(prepared));
}

void PreparedCache::clear() noexcept
{
    for (auto &entry : FEntries)
        entry.second.free();
    FEntries.clear();
}

} // namespace fb
