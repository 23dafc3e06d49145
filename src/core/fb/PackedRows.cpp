#include "PackedRows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <firebird/Interface.h>
#include <new>
#include <sys/mman.h>

namespace fb {

namespace {

// Blocks start small, so the many small data sets of a screen take little, and
// double up to the size of a huge page. Touching fresh memory costs a page fault
// per 4 KB, a good part of what keeping a million rows adds to fetching them;
// blocks of 2 MB are offered to the kernel for huge pages (one fault each).
constexpr size_t kFirstBlock = 16 * 1024;
constexpr size_t kHugeBlock = 2 * 1024 * 1024;

} // namespace

void PackedRows::Free::operator()(char *block) const
{
    std::free(block);
}

char *PackedRows::allocate(size_t size)
{
    if (size < kHugeBlock) {
        char *block = static_cast<char *>(std::malloc(size));
        if (!block)
            throw std::bad_alloc();
        return block;
    }
    const size_t rounded = (size + kHugeBlock - 1) / kHugeBlock * kHugeBlock;
    char *block = static_cast<char *>(std::aligned_alloc(kHugeBlock, rounded));
    if (!block)
        throw std::bad_alloc();
    ::madvise(block, rounded, MADV_HUGEPAGE); // advice only: refused, small pages serve
    return block;
}

void PackedRows::reset(std::shared_ptr<const RowLayout> layout)
{
    FLayout = std::move(layout);
    FBlocks.clear();
    FUsed = FBlockSize = 0;
    FSlots.clear();
    if (!FLayout)
        return;
    const std::vector<ColumnInfo> &columns = FLayout->columns;
    FSlots.resize(columns.size());
    unsigned at = unsigned(columns.size()); // after the null flags
    int texts = 0;
    unsigned textBytes = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnInfo &c = columns[i];
        Slot &slot = FSlots[i];
        slot.from = c.offset;
        slot.nullFrom = c.nullOffset;
        slot.length = c.length;
        if (c.isText()) {
            slot.text = texts++;
            slot.padded = c.type == SQL_TEXT;
            textBytes += 2 + c.length;
        } else {
            slot.at = at;
            at += c.length;
        }
    }
    FFixedEnd = at;
    FLargest = size_t(at) + textBytes;
}

const char *PackedRows::pack(const char *message)
{
    // Room for the largest row is made once, then one pass copies.
    if (FUsed + FLargest > FBlockSize) {
        const size_t next = FBlocks.empty() ? kFirstBlock : std::min(FBlockSize * 2, kHugeBlock);
        const size_t block = std::max(FLargest, next);
        FBlocks.emplace_back(allocate(block));
        FBlockSize = block;
        FUsed = 0;
    }
    char *start = FBlocks.back().get() + FUsed;
    char *text = start + FFixedEnd;
    for (size_t i = 0; i < FSlots.size(); ++i) {
        const Slot &slot = FSlots[i];
        short nullFlag;
        std::memcpy(&nullFlag, message + slot.nullFrom, sizeof nullFlag);
        const bool null = nullFlag != 0;
        start[i] = null ? 1 : 0;
        const char *from = message + slot.from;
        if (slot.text < 0) {
            // Copied even when null: the flag says so, and the place stays fixed.
            // The usual sizes are copied as one move each instead of a call.
            char *to = start + slot.at;
            switch (slot.length) {
            case 2:
                std::memcpy(to, from, 2);
                break;
            case 4:
                std::memcpy(to, from, 4);
                break;
            case 8:
                std::memcpy(to, from, 8);
                break;
            default:
                std::memcpy(to, from, slot.length);
                break;
            }
            continue;
        }
        unsigned short n = 0;
        if (null) {
            // an empty text keeps the later texts where they are found
        } else if (slot.padded) {
            unsigned trimmed = slot.length;
            while (trimmed > 0 && from[trimmed - 1] == ' ')
                --trimmed;
            n = static_cast<unsigned short>(trimmed);
        } else {
            std::memcpy(&n, from, 2);
            from += 2;
        }
        std::memcpy(text, &n, 2);
        std::memcpy(text + 2, from, n);
        text += 2 + n;
    }
    FUsed += size_t(text - start);
    return start;
}

} // namespace fb
