/*
 * Runs the bulk field operations over a range of records: search and replace, plus ten other
 * operations. run builds a Run, and its go method validates a chosen field and collects the fields
 * the operation fits. go then walks each record index, uses handles to decide whether a record and
 * field take part, and dispatches to replace or other. Every change goes through write, which asks
 * the run's TBevestig first and then commits through the RecordEditor, so all changes land in one
 * undo group. The free functions provide the operation names, type checks, length limits and range
 * indexes.
 */
#include "fieldoperations.h"

#include "choiceitems.h"
#include "fieldtext.h"

#include "core/addressfile.h"
#include "core/validation.h"
#include "edit/recordedit.h"
#include "edit/undolist.h"
#include "search/selection.h"

#include <QHash>
#include <QLocale>

namespace fieldops {

namespace {

bool isTextLike(int type)
{
    switch (type) {
    case 0:
    case 7:
    case 15:
    case 32:
    case 34:
    case 37:
    case 38:
    case 41:
    case 64:
        return true;
    default:
        return false;
    }
}

bool isLogic(int type)
{
    return (type >= 1 && type <= 6) || type == 99;
}

bool isNumber(int type)
{
    return type == 26 || type == 27 || type == 28 || type == 30 || type == 31 || type == 50;
}

int dateOrder(const FieldDef& d)
{
    // The field's order is the low two bits of its display byte. The value 3 is capped to 2, so it
    // is treated like order 2, year-month-day.
    return qMin(2, d.u8(FieldDef::DisplayOff) & 0x03);
}

// A date as typed in the field's order, the way the edit path reads it.
QString typedDate(const dateformat::DateParts& p, int order)
{
    const auto two = [](int n) { return QString::number(n).rightJustified(2, u'0'); };
    const QString y = QString::number(p.year).rightJustified(4, u'0');
    switch (order) {
    case 1:
        return two(p.month) + u'-' + two(p.day) + u'-' + y;
    case 2:
        return y + u'-' + two(p.month) + u'-' + two(p.day);
    default:
        return two(p.day) + u'-' + two(p.month) + u'-' + y;
    }
}

// Holds the state of one run. The confirmation state covers the whole run, so "Ja, All&es" and
// "&Annuleren" apply to all later records and fields.
class Run
{
public:
    Run(RecordEditor& editor, const FieldOpSettings& s, ConfirmAsker* asker)
        : m_editor(editor), m_file(editor.file()), m_s(s), m_confirm(asker)
    {}

    FieldOpResult go(const ExchangeProgress& progress);

private:
    bool handles(int index, int field) const;
    void handle(int index, int field);
    void replace(int index, int field);
    void other(int index, int field);
    bool write(int index, int field, const QString& text, ConfirmKind kind);

    RecordEditor& m_editor;
    AddressFile& m_file;
    const FieldOpSettings& m_s;
    TBevestig m_confirm;
    FieldOpResult m_result;
    // The find and replacement texts, with their line breaks expanded once per run instead of once
    // per value.
    QString m_find;
    QString m_replacement;
    // Item maps of choice and selection list fields, keyed by field. Each is built on the first
    // replace in that field and reused for later records.
    QHash<int, QHash<QString, int>> m_items;
    bool m_protected = false;
};

FieldOpResult Run::go(const ExchangeProgress& progress)
{
    const FieldOperation op = m_s.operation;
    // Field 0 means every field. The messages below are only given for a single chosen field that
    // does not exist or does not fit the operation.
    if (m_s.field != 0) {
        if (!m_file.fields.isValid(m_s.field)) {
            m_result.message = QStringLiteral("Veld %1 bestaat niet.").arg(m_s.field);
            return m_result;
        }
        if (!fitsType(op, m_file.fields.at(m_s.field).type())) {
            m_result.message =
                op == FieldOperation::Replace
                    ? QStringLiteral("Zoek & Vervang niet mogelijk in dit type veld.")
                    : QStringLiteral("Kan gekozen bewerking niet uitvoeren in dit type veld.");
            return m_result;
        }
    }
    m_find = fieldtext::expandLineBreaks(m_s.find);
    m_replacement = fieldtext::expandLineBreaks(m_s.replacement);
    const int mode = m_file.header.protectionMode();
    // Protection modes 1 and 3 stop operations other than replace from setting the read-only
    // switch, field type 99; see handles.
    m_protected = mode == 1 || mode == 3;

    QList<int> fields;
    for (int f = 1; f <= m_file.fields.count(); ++f) {
        if (m_s.field != 0 && f != m_s.field)
            continue;
        const int type = m_file.fields.at(f).type();
        // Type 40 is skipped for every operation, even where fitsType would allow it.
        if (type == 40 || !fitsType(op, type))
            continue;
        // Choice lists and dates are searched by their items and parts: one chosen field only.
        if (op == FieldOperation::Replace && m_s.field == 0 &&
            (type == 24 || type == 25 || type == 33))
            continue;
        fields.append(f);
    }
    const QList<int> indexes =
        m_s.indexes.isEmpty() ? rangeIndexes(m_file, m_s.range, m_s.currentIndex) : m_s.indexes;
    UndoList& undo = m_editor.undo();
    const qsizetype linesBefore = undo.lines().size();
    // A group is only opened when the caller has none open. Inside an outer group, the lines
    // simply join that group.
    const bool grouping = !undo.inGroup();
    if (grouping)
        undo.beginGroup();
    m_result.ran = true;
    qint64 done = 0;
    for (int index : indexes) {
        // Progress is reported on the first record and on every 4096th after it. Because done is
        // incremented first, the first report passes 1. A false answer cancels the run, and the
        // changes already made stay.
        if (progress && (done++ & 0xFFF) == 0 && !progress(done, indexes.size())) {
            m_result.cancelled = true;
            break;
        }
        // Clears the record-changed flag so it reflects this record only.
        m_confirm.startRecord();
        for (int f : fields) {
            if (handles(index, f))
                handle(index, f);
            if (m_confirm.stopped())
                break;
        }
        if (m_confirm.stopped()) {
            m_result.cancelled = true;
            break;
        }
    }
    if (grouping) {
        // When nothing was written, the group is cancelled so the undo list gets no empty step.
        const int lines = int(undo.lines().size() - linesBefore);
        if (lines > 0)
            undo.LogGroup(UndoCode::SpecialOperation, lines, operationName(op), int(indexes.size()),
                          int(fields.size()));
        else
            undo.cancelGroup();
    }
    return m_result;
}

bool Run::handles(int index, int field) const
{
    const TGegevens& rec = m_file.records.RecordAt(index);
    const FieldOperation op = m_s.operation;
    const int type = m_file.fields.at(field).type();
    // Records that show a master's value for this field are never changed by this run.
    if (rec.showsMasterValue(field))
        return false;
    // The read-only switch itself is set in every record of the range unless the file is
    // protected against it.
    if (type == 99 && op != FieldOperation::Replace)
        return !m_protected;
    // Counting words only reads, so read-only fields are still counted.
    if (op != FieldOperation::CountWords && m_editor.isFieldReadOnly(index, field))
        return false;
    // In the Selection range, a record takes part when the whole record is selected or when this
    // cell is selected.
    if (m_s.range == RunRange::Selection && !rec.GetSelected() && !rec.CelSelected(field))
        return false;
    return true;
}

void Run::handle(int index, int field)
{
    if (m_s.operation == FieldOperation::Replace)
        replace(index, field);
    else
        other(index, field);
}

// Returns whether the editor stored the value. It returns false when the confirmation declines.
// m_result.changed counts only values the editor reports as changed.
bool Run::write(int index, int field, const QString& text, ConfirmKind kind)
{
    const QString shown = m_file.records.RecordAt(index).PrintStr(field);
    if (!m_confirm.Ok(m_file, text, index, kind, field, shown))
        return false;
    const EditOutcome out = m_editor.commitText(index, field, text, EditSource::Import);
    if (out.changed)
        ++m_result.changed;
    return out.stored;
}

void Run::replace(int index, int field)
{
    const TGegevens& rec = m_file.records.RecordAt(index);
    const FieldDef& d = m_file.fields.at(field);
    const int type = d.type();
    const int max = maxLength(m_file, field);
    if (isTextLike(type)) {
        const QString value = UndoList::valueText(rec, field);
        QString result;
        // An empty find text fills only empty values. Those get the replacement, cut to the
        // field's maximum length. Non-empty values are left alone.
        if (m_find.isEmpty()) {
            if (!value.isEmpty())
                return;
            result = m_replacement.left(max);
        } else {
            fieldtext::ReplaceOptions o;
            o.matchCase = m_s.matchCase;
            o.wholeWords = m_s.wholeWords;
            o.noOverflow = m_s.noOverflow;
            o.maxLength = max;
            // When replaceText finds nothing to replace, the value is neither confirmed nor
            // written.
            if (!fieldtext::replaceText(value, m_find, m_replacement, o, &result))
                return;
        }
        write(index, field, result, ConfirmKind::Replace);
        return;
    }
    if (type == 24 || type == 25) {
        auto it = m_items.find(field);
        if (it == m_items.end())
            it = m_items.insert(field, choiceitems::itemsOf(m_file, field));
        // Texts that are not items give 0. So an empty or unknown find text has no item number.
        const int searchItem = it->value(m_find, 0);
        const int newItem = it->value(m_replacement, 0);
        if (type == 25) {
            // For a choice list, the value must display exactly as the find text. The replacement
            // must be a known item; an empty replacement clears the value instead.
            if (rec.PrintStr(field) != m_find || (newItem == 0 && !m_replacement.isEmpty()))
                return;
            write(index, field, newItem ? QString::number(newItem) : QString(),
                  ConfirmKind::Replace);
            return;
        }
        // A selection list is a bitmask. An empty find text gives searchBit 0, which every value
        // matches, so the replacement item is added to every record. For example, bits 5 (items 1
        // and 3) with find item 3 and replacement item 2 give 1 | 2 = 3.
        if (!m_find.isEmpty() && searchItem == 0)
            return;
        const quint64 bits = quint64(rec.VeldStr(field).toInteger());
        const quint64 searchBit = searchItem ? quint64(1) << (searchItem - 1) : 0;
        if ((bits & searchBit) != searchBit)
            return;
        quint64 next = bits & ~searchBit;
        if (newItem)
            next |= quint64(1) << (newItem - 1);
        // A mask of 0 is written as empty text.
        write(index, field, next ? QString::number(next) : QString(), ConfirmKind::Replace);
        return;
    }
    if (isNumber(type)) {
        // Numbers are matched on their exact stored text. A non-empty replacement must pass
        // checkInput, and an empty one clears the value.
        if (UndoList::valueText(rec, field) != m_find)
            return;
        if (!m_replacement.isEmpty() && !checkInput(m_file, field, m_replacement, &rec).ok())
            return;
        write(index, field, m_replacement, ConfirmKind::Replace);
        return;
    }
    if (type == 33) {
        const int order = dateOrder(d);
        const dateformat::DateParts search = parseDateCriterion(m_find, order);
        const dateformat::DateParts repl = parseDateCriterion(m_replacement, order);
        const dateformat::DateParts value =
            dateformat::parseStoredDate(rec.VeldStr(field).toText());
        // An empty search criterion matches only empty dates. Otherwise each part given in the
        // search must equal the stored part, and parts left at 0 match anything.
        if (search.isEmpty() ? !value.isEmpty()
                             : ((search.day && search.day != value.day) ||
                                (search.month && search.month != value.month) ||
                                (search.year && search.year != value.year)))
            return;
        QString text;
        // Only the replacement parts that are given overwrite the stored date; replacing just the
        // year keeps the day and month. An empty replacement leaves text empty, which clears the
        // date. The result is typed in the field's order, so commitText reads it as a typed date.
        if (!repl.isEmpty()) {
            dateformat::DateParts next = value;
            if (repl.day)
                next.day = repl.day;
            if (repl.month)
                next.month = repl.month;
            if (repl.year)
                next.year = repl.year;
            text = typedDate(next, order);
        }
        write(index, field, text, ConfirmKind::Replace);
    }
}

void Run::other(int index, int field)
{
    const TGegevens& rec = m_file.records.RecordAt(index);
    const FieldDef& d = m_file.fields.at(field);
    const int type = d.type();
    const QString value = UndoList::valueText(rec, field);
    switch (m_s.operation) {
    case FieldOperation::Clear:
        // Types 10 and 11 are cleared through clearRecord, not by writing a text. They are
        // confirmed separately, showing the current display text.
        if (type == 10 || type == 11) {
            if (!m_confirm.Ok(m_file, QString(), index, ConfirmKind::Clear, field,
                              rec.PrintStr(field)))
                return;
            if (m_editor.clearRecord(index, {field}))
                ++m_result.changed;
            return;
        }
        write(index, field, QString(), ConfirmKind::Clear);
        return;
    case FieldOperation::Upper:
        write(index, field, fieldtext::upperAZ(value), ConfirmKind::Plain);
        return;
    case FieldOperation::Lower:
        write(index, field, fieldtext::lowerAZ(value), ConfirmKind::Plain);
        return;
    case FieldOperation::Sentence:
        write(index, field,
              fieldtext::sentenceCapitals(m_s.lowerBeforeSentence ? fieldtext::lowerAZ(value)
                                                                  : value),
              ConfirmKind::Plain);
        return;
    case FieldOperation::Words:
        write(index, field, fieldtext::wordCapitals(value), ConfirmKind::Plain);
        return;
    case FieldOperation::CountWords: {
        // The counts add up across every record and field of the run, because the counter starts
        // from the totals in m_result.
        fieldtext::WordCount c{m_result.words, m_result.characters};
        // Character 3 in the raw text becomes a space, so it acts as a word boundary.
        fieldtext::countWords(rec.StraightStr(field, 0x80 | 1).replace(QChar(3), u' '),
                              type == 24 || type == 25, &c);
        m_result.words = c.words;
        m_result.characters = c.characters;
        return;
    }
    case FieldOperation::LogicOn:
        // Records that already display "J" are not written, so they are neither asked about nor
        // counted. "N" below works the same way.
        if (rec.PrintStr(field) != u"J")
            write(index, field, QStringLiteral("J"), ConfirmKind::Plain);
        return;
    case FieldOperation::LogicOff:
        if (rec.PrintStr(field) != u"N")
            write(index, field, QStringLiteral("N"), ConfirmKind::Plain);
        return;
    case FieldOperation::Counter: {
        // Only records whose value is 0 get a number.
        if (rec.VeldStr(field).toInteger() != 0)
            return;
        FieldDef& def = m_file.fields.at(field);
        const qint32 next = def.value32();
        // The field's stored next number is written. It advances only if the editor stored it: up
        // by one for type 30, down by one for type 31. For example, 10 in a type 30 field writes
        // 10 and leaves 11.
        if (write(index, field, QString::number(next), ConfirmKind::Plain))
            def.setI32(FieldDef::Value32Off, type == 30 ? next + 1 : next - 1);
        return;
    }
    case FieldOperation::Trim:
        write(index, field, fieldtext::trimmed(value, d.value32() > 1), ConfirmKind::Plain);
        return;
    // Replace is dispatched to replace by handle, so this case does nothing.
    case FieldOperation::Replace:
        return;
    }
}

} // namespace

QStringList otherOperationTexts()
{
    return {QStringLiteral("&Wissen (leeg maken)"),
            QStringLiteral("Hoofdle&tters"),
            QStringLiteral("&Kleine letters"),
            QStringLiteral("Hoofdletters als in een zin"),
            QStringLiteral("Woo&rden met hoofdletter"),
            QStringLiteral("Woorden tellen"),
            QStringLiteral("Logisch veld Aan/&Ja"),
            QStringLiteral("Logisch veld &Uit/Nee"),
            QStringLiteral("O&plopend/Aflopend instellen"),
            QStringLiteral("Verwij&der spaties V && A tekst")};
}

QString operationName(FieldOperation op)
{
    if (op == FieldOperation::Replace)
        return QStringLiteral("Zoek & Vervang");
    // Operation n names list item n-1, with the accelerator marks removed.
    return AddressFile::withoutAccelerators(otherOperationTexts().value(int(op) - 1));
}

bool fitsType(FieldOperation op, int type)
{
    const auto in = [type](std::initializer_list<int> types) {
        for (int t : types)
            if (t == type)
                return true;
        return false;
    };
    switch (op) {
    case FieldOperation::Replace:
        return !(isLogic(type) || in({10, 11, 29, 35, 36, 40, 55, 56}));
    case FieldOperation::Clear:
        // Clear accepts every type except 40, 254 and 255.
        return type != 40 && type != 255 && type != 254;
    case FieldOperation::Upper:
    case FieldOperation::Lower:
    case FieldOperation::Sentence:
        return in({0, 7, 15, 32, 37, 64});
    case FieldOperation::Words:
        return in({0, 7, 15, 64});
    case FieldOperation::CountWords:
        return in({0, 7, 15, 24, 25, 32, 38, 64});
    case FieldOperation::LogicOn:
    case FieldOperation::LogicOff:
        return isLogic(type);
    case FieldOperation::Counter:
        return type == 30 || type == 31;
    case FieldOperation::Trim:
        return in({0, 7, 15, 32, 38, 64});
    }
    return false;
}

int maxLength(const AddressFile& file, int field)
{
    if (!file.fields.isValid(field))
        return 0;
    const FieldDef& d = file.fields.at(field);
    // The width is raised to at least 1, so a zero width still allows one character.
    return d.type() == 7 ? 4096 : qMax(1, int(d.width()));
}

QString sentenceQuestion()
{
    return QStringLiteral("Opdracht: ") + QStringLiteral("Hoofdletters als in een zin") +
           QStringLiteral(",\rAndere letters omzetten in kleine letters?");
}

QString wordCountText(qint64 words, qint64 characters)
{
    // The Dutch locale groups thousands with dots; 12345 is shown as "12.345".
    const QLocale nl(QLocale::Dutch, QLocale::Netherlands);
    return QStringLiteral("≈ ") + nl.toString(words) + QStringLiteral(" Woorden gevonden.\r  (") +
           nl.toString(characters) + QStringLiteral(" Karakters)");
}

QList<int> rangeIndexes(const AddressFile& file, RunRange range, int currentIndex)
{
    QList<int> out;
    // An index that is not a record gives an empty list.
    if (range == RunRange::CurrentRecord) {
        if (file.records.isRecord(currentIndex))
            out.append(currentIndex);
        return out;
    }
    const bool filterOn = file.filter.isOn();
    // Index 0 is skipped. With the filter on, only records whose attr has kFilterPass or
    // kFilterLinked take part.
    constexpr quint32 shown = TGegevens::kFilterPass | TGegevens::kFilterLinked;
    out.reserve(file.records.recordCount());
    for (int i = 1; i < file.records.count(); ++i)
        if (!filterOn || (file.records.RecordAt(i).attr & shown))
            out.append(i);
    return out;
}

FieldOpResult run(RecordEditor& editor, const FieldOpSettings& settings, ConfirmAsker* asker,
                  const ExchangeProgress& progress)
{
    Run r(editor, settings, asker);
    return r.go(progress);
}

} // namespace fieldops
