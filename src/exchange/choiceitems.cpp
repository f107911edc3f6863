/*
 * Maps list-item texts to item numbers for choice and selection list fields, and appends new items
 * to such a list. itemsOf learns each item's text by writing every possible item value into a
 * scratch record and reading back its display text, so the map matches what records print. addItem
 * first gives the field a key from the file settings if it has none. It then stores the text in
 * the file options, tagged with that key, at the first free item number.
 */
#include "choiceitems.h"

#include "core/addressfile.h"

namespace choiceitems {

namespace {

constexpr int kSelectionItems = 64;
constexpr int kChoiceItems = 500;

QString tagOf(const FieldDef& d)
{
    return u'K' + QString::number(d.key()) + u'!';
}

} // namespace

QHash<QString, int> itemsOf(AddressFile& file, int field)
{
    QHash<QString, int> items;
    if (!file.fields.isValid(field))
        return items;
    // A scratch record shows each item as the record store shows values.
    TGegevens scratch(&file);
    scratch.Nieuw(file.recordSize(), true);
    scratch.attr = TGegevens::kGlobalHolder;
    const bool selection = file.fields.at(field).type() == 24;
    for (int id = 1; id <= (selection ? kSelectionItems : kChoiceItems); ++id) {
        // A selection list stores a bitmask, so item n is written as bit n-1: item 3 becomes the
        // value 4. A choice list stores the plain item number.
        const QString value =
            selection ? QString::number(quint64(1) << (id - 1)) : QString::number(id);
        if (!scratch.SetVeldStr(field, value))
            continue;
        const QString text = scratch.PrintStr(field);
        // Items with an empty display text are left out. When two items show the same text, the
        // lower number is kept.
        if (!text.isEmpty() && !items.contains(text))
            items.insert(text, id);
    }
    return items;
}

int addItem(AddressFile& file, int field, const QString& text)
{
    if (!file.fields.isValid(field) || text.trimmed().isEmpty())
        return 0;
    FieldDef& d = file.fields.at(field);
    if (d.key() == 0) {
        qint32 next = file.settings.nextFieldKey();
        d.setKey(next++);
        file.settings.setNextFieldKey(next);
    }
    const int limit = d.type() == 24 ? kSelectionItems : kChoiceItems;
    const QString tag = tagOf(d);
    // The search starts after the field's stored last item number. It then moves past any numbers
    // whose option text is already filled.
    int id = qMax(0, d.value32()) + 1;
    while (id <= limit && !file.options.part(tag, id, 0).isEmpty())
        ++id;
    if (id > limit)
        return 0;
    file.options.SetPart(tag, id, text, 0);
    d.setI32(FieldDef::Value32Off, id);
    return id;
}

} // namespace choiceitems
