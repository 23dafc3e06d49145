#include "ListFillers.h"

#include "ColumnListBox.h"
#include "LookupCombo.h"

namespace kit {

namespace {

// Keys come from integer key columns; a text that is no number counts as 0. Lists
// of many thousand rows read their keys as plain digits, without a locale's parser.
int keyNumber(const QString &key)
{
    const qsizetype length = key.size();
    if (length > 0 && length <= 9) {
        int value = 0;
        qsizetype i = 0;
        for (; i < length && key[i] >= u'0' && key[i] <= u'9'; ++i)
            value = value * 10 + (key[i].unicode() - u'0');
        if (i == length)
            return value;
    }
    return QStringView(key).trimmed().toInt();
}

// The text of a list box entry: the columns joined by ";". A row of one column
// shares that column's text.
QString entryText(const QStringList &texts)
{
    return texts.size() == 1 ? texts.constFirst() : texts.join(u';');
}

} // namespace

int TStrings::IndexOf(const QString &text) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (FItems[i].Text == text)
            return int(i);
    }
    return -1;
}

int TStrings::KeyOf(const QString &text) const
{
    const int index = IndexOf(text);
    return index < 0 ? -1 : FItems[size_t(index)].Key;
}

QStringList TStrings::Texts() const
{
    QStringList texts;
    texts.reserve(qsizetype(FItems.size()));
    for (const TLItemID &item : FItems)
        texts.append(item.Text);
    return texts;
}

void FillComboGrid(TLookupCombo *combo, const TPList &list, const QStringList &captions)
{
    combo->beginUpdate();
    combo->clearRows();
    combo->setColCount(int(captions.size()));
    if (list.empty()) {
        combo->addRow(QStringLiteral("-1"), {NoDataAvailable()});
    } else {
        combo->addRow(QStringLiteral("0"), captions);
        combo->setFixedRows(1);
        combo->setLookup(true);
        for (const TPListItem &item : list)
            combo->addRow(item.Key, item.Texts);
    }
    combo->endUpdate();
    if (list.empty())
        combo->setCurrentIndex(0);
}

int FillListBox(TColumnListBox *listBox, const TPList &list)
{
    std::vector<TLItemID> items;
    items.reserve(list.size());
    for (const TPListItem &item : list)
        items.push_back(TLItemID{keyNumber(item.Key), entryText(item.Texts)});
    return FillListBox(listBox, std::move(items));
}

int FillListBox(TColumnListBox *listBox, std::vector<TLItemID> entries)
{
    // Setting the items replaces the old ones in one reset of the view.
    listBox->setItems(std::move(entries));
    if (listBox->count() == 0)
        return -1;
    listBox->setItemIndex(0);
    return listBox->item(0).Key;
}

void FillStrings(TStrings &strings, const TPList &list)
{
    for (const TPListItem &item : list)
        strings.Add(item.Texts.join(QString()), keyNumber(item.Key));
}

void ClearListBox(TColumnListBox *listBox)
{
    listBox->clear();
}

} // namespace kit
