#pragma once

#include "Value.h"

#include <cstring>
#include <memory>
#include <vector>

namespace fb {

// Fetched rows kept as they came, without converting a value, each in a few bytes
// more than its content: a null flag per column, then every fixed-size column at a
// place the same for all rows, then the texts with their lengths. A value is found
// without looking at the columns before it (texts look at the texts before them),
// so reading one column of a wide row costs no more than reading it from the
// client's own buffer.
class PackedRows {
public:
    // Forgets every row and plans the rows of a new layout.
    void reset(std::shared_ptr<const RowLayout> layout);
    // Copies one row out of a message buffer laid out as the layout says; the
    // result stays valid until the next reset.
    const char *pack(const char *message);
    RawValue value(const char *packed, int column) const
    {
        const Slot &slot = FSlots[size_t(column)];
        RawValue v;
        v.column = &FLayout->columns[size_t(column)];
        if (packed[column])
            return v;
        v.null = false;
        if (slot.text < 0) {
            v.data = packed + slot.at;
            v.size = slot.length;
            return v;
        }
        const char *p = packed + FFixedEnd;
        for (int i = 0; i < slot.text; ++i)
            p += 2 + length(p);
        v.data = p + 2;
        v.size = length(p);
        return v;
    }

private:
    struct Slot {
        unsigned from = 0;     // the value in the message
        unsigned nullFrom = 0; // its null indicator in the message
        unsigned length = 0;   // bytes of a fixed-size value, most bytes of a text
        unsigned at = 0;       // a fixed-size value in the packed row
        int text = -1;         // which text of the row, -1 for fixed-size values
        bool padded = false;   // CHAR: the trailing spaces are not kept
    };
    struct Free {
        void operator()(char *block) const;
    };
    static char *allocate(size_t size);
    static unsigned length(const char *p)
    {
        unsigned short n;
        std::memcpy(&n, p, 2);
        return n;
    }

    std::shared_ptr<const RowLayout> FLayout;
    std::vector<Slot> FSlots;
    unsigned FFixedEnd = 0;
    size_t FLargest = 0;
    std::vector<std::unique_ptr<char, Free>> FBlocks;
    size_t FUsed = 0;
    size_t FBlockSize = 0;
};

} // namespace fb
