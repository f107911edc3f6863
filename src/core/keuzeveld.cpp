/*
 * Manages the choices of one choice-list or selection field. Each choice text is kept in the
 * file's option store under the VeldID tag and the choice number, while the choice count, highest
 * number, default and option bits live in the field definition. A choice-list value holds one
 * choice number; a selection value (type 24) holds a mask where choice n is bit n-1. A hidden
 * choice carries two spaces before its first ";", or at its end when there is none. apply rebuilds
 * the whole list through RemoveKeuze, AddKeuze, SaveVolgorde and CheckTweede_Hint.
 */
#include "keuzeveld.h"

#include "addressfile.h"

#include <algorithm>

TKeuzeveld::TKeuzeveld(AddressFile& file, int field, bool nieuw) : m_file(file), m_field(field)
{
    // A new list starts with no choices (NVelden), no numbers used (IDcount), no default and no
    // option bits.
    if (nieuw) {
        def().setI32(FieldDef::Value32Off, 0);
        def().setI32(FieldDef::Value36Off, 0);
        def().setI32(FieldDef::DefaultChoiceOff, 0);
        def().setU8(FieldDef::DisplayOff, 0);
    }
}

FieldDef& TKeuzeveld::def() const
{
    return m_file.fields.at(m_field);
}

QString TKeuzeveld::VeldID() const
{
    return u'K' + QString::number(def().key()) + u'!';
}

bool TKeuzeveld::isSelection() const
{
    return def().type() == 24;
}

int TKeuzeveld::maxChoices() const
{
    if (!isSelection())
        return kMaxChoiceList;
    // A width of 4 holds a 32-bit mask; any other width a 64-bit one.
    return def().width() == 4 ? 32 : 64;
}

int TKeuzeveld::NVelden() const
{
    return def().value32();
}
int TKeuzeveld::IDcount() const
{
    return def().value36();
}
bool TKeuzeveld::sorted() const
{
    return def().flags1() & 0x02;
}

quint64 TKeuzeveld::IDmask(int nr)
{
    // Numbers outside 1..64 get no bit, so setting, clearing or testing them changes nothing.
    return nr >= 1 && nr <= 64 ? 1ULL << (nr - 1) : 0;
}

// "Rood  ;12" gives "Rood;12" and "Rood  " gives "Rood", both hidden; a text with a ";" whose two
// spaces are only at the end is not hidden.
QString TKeuzeveld::stripHidden(const QString& stored, bool* hidden)
{
    QString text = stored;
    const qsizetype semi = text.indexOf(u';');
    bool h = false;
    if (semi < 0 && text.endsWith(QLatin1String("  "))) {
        text.chop(2);
        h = true;
    } else if (semi >= 2 && text[semi - 1] == u' ' && text[semi - 2] == u' ') {
        text.remove(semi - 2, 2);
        h = true;
    }
    if (hidden)
        *hidden = h;
    return text;
}

bool TKeuzeveld::AddKeuze(const QString& text, int& id, bool hidden)
{
    const QString tag = VeldID();
    // An existing number is overwritten, so neither the full-list check nor the count increase
    // applies to it.
    const bool exists = id > 0 && !m_file.options.value(tag, id).isEmpty();
    if (!exists && NVelden() >= maxChoices())
        return false;
    // The first free number is taken, e.g. choices 1, 2 and 4 with IDcount 4 give 3; with none
    // free it is IDcount + 1.
    if (id <= 0) {
        id = 0;
        for (int n = 1; n <= IDcount(); ++n)
            if (m_file.options.value(tag, n).isEmpty()) {
                id = n;
                break;
            }
        if (id == 0)
            id = IDcount() + 1;
    }
    if (isSelection() && id > maxChoices())
        return false; // no bit for it in the mask
    QString stored = stripHidden(text, nullptr);
    // An empty entry reads as no choice, so an empty text is kept as one space.
    if (stored.isEmpty())
        stored = QStringLiteral(" ");
    if (hidden) {
        const qsizetype semi = stored.indexOf(u';');
        // The hidden mark goes before the first ";", where stripHidden looks for it.
        stored.insert(semi < 0 ? stored.size() : semi, QStringLiteral("  "));
    }
    m_file.options.SetData(tag, id, stored);
    if (!exists)
        def().setI32(FieldDef::Value32Off, NVelden() + 1);
    // IDcount tracks the highest number ever stored, which bounds the scans in displayOrder and
    // AddKeuze.
    if (id > IDcount())
        def().setI32(FieldDef::Value36Off, id);
    return true;
}

int TKeuzeveld::RemoveKeuze(int id)
{
    const QString tag = VeldID();
    if (id <= 0 || m_file.options.value(tag, id).isEmpty())
        return 0;
    // changed counts only records where the value differed and SetVeldStr reported a change; a
    // selection loses only the choice's bit, a choice list drops to 0 only when it held this
    // choice.
    int changed = 0;
    auto clear = [&](TGegevens& rec) {
        const qint64 v = rec.VeldStr(m_field).toInteger();
        qint64 now = v;
        if (isSelection())
            now = qint64(quint64(v) & ~IDmask(id));
        else if (v == id)
            now = 0;
        if (now != v && rec.SetVeldStr(m_field, QString::number(now)))
            ++changed;
    };
    if (def().isGlobal()) {
        // Data() creates the global holder when it does not yet exist.
        clear(m_file.globals.Data());
    } else {
        for (int i = 1; i < m_file.records.count(); ++i)
            clear(m_file.records.RecordAt(i));
    }
    m_file.options.DelData(tag, id);
    // qMax keeps the count from going below zero.
    def().setI32(FieldDef::Value32Off, qMax(0, NVelden() - 1));
    if (def().i32(FieldDef::DefaultChoiceOff) == id)
        def().setI32(FieldDef::DefaultChoiceOff, 0);
    // The stored order must lose the number too, else its size no longer matches the choices and
    // displayOrder falls back to number order.
    QList<int> order = displayOrder();
    order.removeAll(id);
    SaveVolgorde(order);
    return changed;
}

bool TKeuzeveld::isHidden(int id) const
{
    bool hidden = false;
    stripHidden(m_file.options.value(VeldID(), id), &hidden);
    return hidden;
}

QString TKeuzeveld::ReadData(int id, int part) const
{
    const QString whole = stripHidden(m_file.options.value(VeldID(), id), nullptr);
    if (part == 0)
        return whole;
    // For "Rood;12;hint" with kSecondIsNumber, part 1 is "Rood", part 2 "12", part 3 "hint"; with
    // no option bits part 1 is "Rood;12".
    const QStringList parts = whole.split(u';');
    const quint8 options = def().u8(FieldDef::DisplayOff);
    switch (part) {
    case 1:
        if (parts.size() > 1 && !(options & (kSecondPart | kSecondIsNumber)))
            return parts[0] + u';' + parts[1];
        return parts[0];
    case 2:
        return parts.size() > 1 && (options & kSecondIsNumber) ? parts[1] : QString();
    case 3:
        if (parts.size() > 2)
            return parts[2];
        return parts.size() > 1 && !(options & kSecondIsNumber) && (options & kSecondPart)
                   ? parts[1]
                   : QString();
    default:
        return {};
    }
}

QList<int> TKeuzeveld::displayOrder() const
{
    const QString tag = VeldID();
    QList<int> byNumber;
    // Only numbers up to IDcount, and at most 100000, are scanned.
    for (int id = 1; id <= qMax(IDcount(), 0) && id <= 100000; ++id)
        if (!m_file.options.value(tag, id).isEmpty())
            byNumber << id;
    if (sorted()) {
        std::stable_sort(byNumber.begin(), byNumber.end(), [&](int a, int b) {
            return ReadData(a, 1).compare(ReadData(b, 1), Qt::CaseInsensitive) < 0;
        });
        return byNumber;
    }
    // The stored order is used only when it names exactly the existing numbers, each once; any
    // mismatch gives number order.
    const QStringList stored =
        m_file.options.part(u's' + tag, 0, 0).split(u';', Qt::SkipEmptyParts);
    if (stored.size() != byNumber.size())
        return byNumber;
    QList<int> order;
    for (const QString& s : stored) {
        const int id = s.trimmed().toInt();
        if (!byNumber.contains(id) || order.contains(id))
            return byNumber;
        order << id;
    }
    return order;
}

std::vector<TKeuzeveld::Choice> TKeuzeveld::choices() const
{
    std::vector<Choice> out;
    for (int id : displayOrder()) {
        Choice c;
        c.id = id;
        c.text = stripHidden(m_file.options.value(VeldID(), id), &c.hidden);
        out.push_back(c);
    }
    return out;
}

void TKeuzeveld::SaveVolgorde(const QList<int>& order)
{
    const QString tag = u's' + VeldID();
    if (sorted() || order.isEmpty()) {
        m_file.options.DelData(tag, 0);
        return;
    }
    QStringList parts;
    for (int id : order)
        parts << QString::number(id);
    m_file.options.SetData(tag, 0, parts.join(u';'));
}

void TKeuzeveld::CheckTweede_Hint()
{
    // The three part bits are recomputed from at most 500 choices; a second part with a decimal
    // comma still counts as a number.
    quint8 options = def().u8(FieldDef::DisplayOff) & ~(kSecondPart | kThirdPart | kSecondIsNumber);
    bool numbers = true;
    bool anySecond = false;
    int scanned = 0;
    for (int id : displayOrder()) {
        if (++scanned > 500)
            break;
        const QStringList parts = ReadData(id, 0).split(u';');
        if (parts.size() > 1) {
            options |= kSecondPart;
            anySecond = true;
            bool ok = false;
            parts[1].trimmed().replace(u',', u'.').toDouble(&ok);
            numbers = numbers && ok;
        }
        if (parts.size() > 2)
            options |= kThirdPart;
    }
    // kSecondIsNumber needs at least one second part, so a list without any stays unmarked.
    if (anySecond && numbers)
        options |= kSecondIsNumber;
    def().setU8(FieldDef::DisplayOff, options);
}

QString TKeuzeveld::PrintKeuze(qint64 value, const QString& separator) const
{
    // A choice-list value must be a positive number that fits an int.
    if (!isSelection())
        return value > 0 && value <= 0x7FFFFFFF ? ReadData(int(value), 1) : QString();
    QString out;
    for (int id : displayOrder()) {
        if (!(quint64(value) & IDmask(id)))
            continue;
        if (!out.isEmpty())
            out += separator;
        out += ReadData(id, 1);
        // Collecting stops once the text passes 2000 characters.
        if (out.size() > 2000)
            break;
    }
    return out;
}

int TKeuzeveld::usage(int id) const
{
    auto has = [&](const TGegevens& rec) {
        const qint64 v = rec.VeldStr(m_field).toInteger();
        return isSelection() ? (quint64(v) & IDmask(id)) != 0 : v == id;
    };
    if (id <= 0)
        return 0;
    if (def().isGlobal())
        return m_file.globals.dataIfAny() && has(*m_file.globals.dataIfAny()) ? 1 : 0;
    int n = 0;
    for (int i = 1; i < m_file.records.count(); ++i)
        n += has(m_file.records.RecordAt(i)) ? 1 : 0;
    return n;
}

QList<int> TKeuzeveld::defaults() const
{
    QList<int> out;
    if (!isSelection()) {
        if (const int id = def().i32(FieldDef::DefaultChoiceOff); id > 0)
            out << id;
        return out;
    }
    // Selection defaults are a decimal mask in part 6 of the "KID" entry for this field key.
    const quint64 mask = m_file.options.part(QStringLiteral("KID"), def().key(), 6).toULongLong();
    for (int id = 1; id <= 64; ++id)
        if (mask & IDmask(id))
            out << id;
    return out;
}

bool TKeuzeveld::apply(const std::vector<Choice>& items, bool sorted, const QList<int>& preferred)
{
    // Room first: nothing may change when a new choice cannot get a number.
    if (int(items.size()) > maxChoices() ||
        (isSelection() && std::any_of(items.begin(), items.end(),
                                      [&](const Choice& c) { return c.id > maxChoices(); })))
        return false;
    QList<int> keep;
    for (const Choice& c : items)
        if (c.id > 0)
            keep << c.id;
    // Removing first frees numbers and lowers the count, so AddKeuze can reuse them and passes its
    // full-list check.
    for (int id : displayOrder())
        if (!keep.contains(id))
            RemoveKeuze(id);
    QList<int> order;
    QList<int> chosen;
    for (size_t i = 0; i < items.size(); ++i) {
        int id = items[i].id;
        // preferred holds indexes into items, so each is matched by position and mapped to the
        // number AddKeuze returns.
        if (!AddKeuze(items[i].text, id, items[i].hidden))
            return false; // cannot happen after the room check
        order << id;
        if (preferred.contains(int(i)))
            chosen << id;
    }
    FieldDef& d = def();
    // The sorted bit is set before SaveVolgorde, which deletes the stored order of a sorted list.
    d.setU8(FieldDef::Flags1Off, quint8(sorted ? (d.flags1() | 0x02) : (d.flags1() & ~0x02)));
    SaveVolgorde(order);
    CheckTweede_Hint();
    if (isSelection()) {
        quint64 mask = 0;
        for (int id : chosen)
            mask |= IDmask(id);
        // The next field key is read from the settings, handed to SetKID and written back; an
        // empty mask stores an empty text.
        qint32 nextKey = m_file.settings.nextFieldKey();
        m_file.options.SetKID(m_file.fields, nextKey, m_field, 6,
                              mask ? QString::number(mask) : QString());
        m_file.settings.setNextFieldKey(nextKey);
    } else {
        d.setI32(FieldDef::DefaultChoiceOff, chosen.isEmpty() ? 0 : chosen.first());
    }
    return true;
}
