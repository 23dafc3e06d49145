#pragma once

#include "data/data.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kit {

class TColumnListBox;
class TLookupCombo;

// A string list whose entries carry an integer key each: what the grid's code pick
// lists are filled from. The index of a chosen text gives its key.
class TStrings {
public:
    void Clear() { FItems.clear(); }
    void Add(const QString &text, int key) { FItems.push_back(TLItemID{key, text}); }
    int Count() const { return int(FItems.size()); }
    const QString &Text(int index) const { return FItems[size_t(index)].Text; }
    int Key(int index) const { return FItems[size_t(index)].Key; }
    // The index of the first entry with exactly this text; -1 when none has it.
    int IndexOf(const QString &text) const;
    // The key of the first entry with exactly this text; -1 when none has it.
    int KeyOf(const QString &text) const;
    QStringList Texts() const;
    const std::vector<TLItemID> &Items() const { return FItems; }

private:
    std::vector<TLItemID> FItems;
};

// The text a lookup combo shows, and the key it gives, when its list is empty.
inline QString NoDataAvailable()
{
    return QStringLiteral("No Data Available");
}

// Loads a lookup list into a lookup combo: a heading row of the captions (key "0"),
// then one row per item, with lookup on; an empty list gives the one row "No Data
// Available" with key "-1" and no heading, which the combo then shows.
void FillComboGrid(TLookupCombo *combo, const TPList &list, const QStringList &captions);

// Loads a lookup list into a list box, one entry per item: the item's texts joined
// by ";" (one column each), carrying the item's key as an integer. Selects the first
// entry and returns its key; -1 when the list is empty.
int FillListBox(TColumnListBox *listBox, const TPList &list);
// The same with entries made already (key and shown text), taken over as they are.
int FillListBox(TColumnListBox *listBox, std::vector<TLItemID> entries);

// Adds one entry per item to the strings: the item's texts put together without a
// separator, carrying the item's key as an integer.
void FillStrings(TStrings &strings, const TPList &list);

// Empties a list box.
void ClearListBox(TColumnListBox *listBox);

} // namespace kit
