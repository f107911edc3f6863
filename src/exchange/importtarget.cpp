/*
 * Builds new address files from imported rows and merges rows into an open file through a
 * column-to-field mapping. makeFile and makeFileFromText share one path: prepareFile makes a field
 * per column from the column types, then NewRecords turns each row into a record and finish closes
 * the counts. Appending first runs checkMapping, converts every value and finds each key's record,
 * collecting changes and new records in lists. Only after the last row are these written,
 * optionally as one undo group. Choice list texts go through a ChoiceTexts cache that may add
 * items to the file while converting.
 */
#include "importtarget.h"

#include "choiceitems.h"
#include "core/addressfile.h"
#include "core/fieldtypes.h"
#include "core/texttofieldvalue.h"
#include "edit/undolist.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <optional>

namespace {

// Drops accelerators, then keeps only letters and digits in lower case, so "Record ID" and
// "record-id" both give "recordid".
QString comparableName(const QString& name)
{
    QString out;
    for (QChar c : AddressFile::withoutAccelerators(name))
        if (c.isLetterOrNumber())
            out += c.toLower();
    return out;
}

// A key value as a number, when it reads as one.
bool keyNumber(const QString& text, const NumberFormat& nf, double* out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // The text is first normalised for the file's decimal separator; an infinite or NaN result
    // counts as no number.
    return nf.parseReal(texttofield::normaliseNumber(t, nf.decimalSeparator), out) &&
           std::isfinite(*out);
}

QString numberKey(double v)
{
    // Folds -0 into 0 and prints 17 significant digits, so keys "7", "007" and "7,0" all map to
    // the same hash entry.
    return QString::number(v == 0 ? 0.0 : v, 'g', 17);
}

// The key of an existing record as text (what a user sees, without grouping).
QString storedKeyText(const TGegevens& rec, int field)
{
    // Field 0 stands for the record ID, as in AppendSettings::keyField.
    if (field == 0)
        return QString::number(rec.RecID());
    const FieldValue v = rec.VeldStr(field);
    switch (v.kind()) {
    case FieldValue::Kind::Text:
        return v.toText();
    case FieldValue::Kind::Integer:
        return QString::number(v.toInteger());
    case FieldValue::Kind::Real:
        return QString::number(v.toReal(), 'g', 17);
    case FieldValue::Kind::Money:
        // The raw money value is read as ten-thousandths: a raw 12345 becomes "1.2345".
        return QString::number(double(v.moneyRaw()) / 10000.0, 'g', 17);
    case FieldValue::Kind::Empty:
        break;
    }
    return {};
}

// Longer header texts are cut: a field name is a caption, not a value.
constexpr int kMaxNameLength = 40;

// Types that Append concatenates onto; other types are overwritten.
bool isTextType(int type)
{
    return type == 0 || type == 7 || type == 32;
}

// The «Record ID» as a mapping target: it is never written, only used as a merge key.
constexpr int kRecordIdField = 255;

bool isRecordIdName(const QString& name)
{
    return comparableName(name) == u"recordid";
}

// The source column holding the merge key: the one mapped to the key field (for the record
// ID, mapped to 255 or else named "Record ID"); 0 for none.
int keyColumnOf(const ImportTable& table, const AppendSettings& s)
{
    // keyField 0 means the record ID, which the mapping names as target 255.
    const int target = s.keyField == 0 ? kRecordIdField : s.keyField;
    for (const auto& [col, field] : s.map)
        if (field == target)
            return col;
    // Fallback for the record ID only: the first column whose header reads as "Record ID" counts
    // even when it is not mapped.
    if (s.keyField == 0)
        for (int c = 1; c <= table.columns && c <= table.names.size(); ++c)
            if (isRecordIdName(table.names[c - 1]))
                return c;
    return 0;
}

// Both types are converted by ChoiceTexts; 24 is handled as the multi-item selection list.
bool isChoiceType(int type)
{
    return type == 24 || type == 25;
}

// Choice and selection list values arrive as the texts of their items: each is looked up
// among the field's items, and an unknown text becomes a new item while the list has room.
// A selection list value may name several items, as the grid shows them (", ") or as the
// record clipboard carries them (U+0003). A plain item number is still taken as one.
class ChoiceTexts
{
public:
    explicit ChoiceTexts(AddressFile& file) : m_file(file) {}

    // Returns the stored form: one item number, or for type 24 a bitmask of items as decimal text;
    // empty when nothing could be taken.
    QString stored(int field, const QString& text)
    {
        // Texts longer than 80 characters are cut before lookup, so two texts with the same first
        // 80 characters name the same item.
        const QString t = text.trimmed().left(80);
        if (t.isEmpty())
            return {};
        // Items of a field are read from the file once, on its first value, and then kept in sync
        // with every item added here.
        auto it = m_items.find(field);
        if (it == m_items.end()) {
            it = m_items.insert(field, choiceitems::itemsOf(m_file, field));
            QSet<int>& numbers = m_numbers[field];
            for (int id : std::as_const(*it))
                numbers.insert(id);
        }
        // A selection value that is itself an item's text stays whole; otherwise it is split, by
        // U+0003 when present, else by ", ".
        const bool selection = m_file.fields.at(field).type() == 24;
        QStringList parts{t};
        if (selection && !it->contains(t))
            parts = t.contains(QChar(3)) ? t.split(QChar(3)) : t.split(QStringLiteral(", "));
        quint64 bits = 0;
        int item = 0;
        for (const QString& raw : parts) {
            const QString part = raw.trimmed();
            if (part.isEmpty())
                continue;
            int id = it->value(part, 0);
            bool number = false;
            const int asNumber = part.toInt(&number);
            // A number is taken as an item number only within 1–64 for selections (1–500
            // otherwise) and only if that item exists; "3" with no item 3 becomes a new item named
            // "3".
            if (id == 0 && number && asNumber >= 1 && asNumber <= (selection ? 64 : 500) &&
                m_numbers.value(field).contains(asNumber))
                id = asNumber;
            // addItem may return 0 or less when the list is full; the part is then skipped, and
            // convert counts it as not taken.
            if (id == 0) {
                id = choiceitems::addItem(m_file, field, part);
                if (id > 0) {
                    it->insert(part, id);
                    m_numbers[field].insert(id);
                }
            }
            // Item n sets bit n-1: items 1 and 3 give 1 + 4 = 5. A selection item above 64 cannot
            // be stored and is dropped.
            if (id > 0 && selection && id <= 64)
                bits |= quint64(1) << (id - 1);
            else if (id > 0)
                item = id;
        }
        if (selection)
            return bits ? QString::number(bits) : QString();
        return item ? QString::number(item) : QString();
    }

private:
    AddressFile& m_file;
    QHash<int, QHash<QString, int>> m_items;
    QHash<int, QSet<int>> m_numbers; // item numbers in use, for values given as numbers
};

struct Change
{
    int index; // list index of the record
    int field;
    QString value;
};

// A new file with a field per column of `table`; null with the message when the table breaks
// a limit.
std::unique_ptr<AddressFile> prepareFile(const ImportTable& table, const ImportSettings& settings,
                                         ImportResult* result, const Clock* clock)
{
    *result = {};
    // Both limit failures and an empty table end here with the message; the caller gets null.
    result->message = textimport::checkLimits(table, settings);
    if (table.columns == 0)
        result->message = QStringLiteral("Geen gegevens gevonden om te importeren.");
    if (!result->message.isEmpty())
        return nullptr;
    auto file = std::make_unique<AddressFile>(clock);
    AddressFile& f = *file;
    // Field keys in the new file start at 1.
    f.settings.setNextFieldKey(1);
    const std::vector<int> types =
        textimport::columnTypes(table, settings.recogniseNumbers, f.numberFormat);
    int textLine = 0;
    for (int c = 0; c < table.columns; ++c) {
        FieldDef d;
        const int type = types[size_t(c)];
        d.setType(quint8(type));
        d.setI32(FieldDef::WorkValueOff, -1);
        switch (type) {
        case 0:
            // Text field widths follow the longest value within 1–40: longest 55 gives 40, longest
            // 0 gives 1.
            d.setWidth(quint8(std::clamp(table.longest[size_t(c)], 1, 40)));
            break;
        case 7:
            d.setWidth(4);
            d.setI32(FieldDef::Value32Off, 2);
            d.setU8(FieldDef::Flags1Off, 0x08);
            break;
        case 28:
            d.setWidth(14);
            d.setI32(FieldDef::Value32Off, 15);
            break;
        default:
            d.setWidth(quint8(std::clamp(table.longest[size_t(c)], 6, 20)));
            break;
        }
        if (fieldtypes::isTextLineType(type))
            d.setTextLine(quint8(++textLine));
        d.setU16(FieldDef::PosXOff, 100);
        // Fields are laid out 31 apart in a column of 15: column 16 (c = 15) is back at y 12.
        d.setU16(FieldDef::PosYOff, quint16(12 + 31 * (c % 15)));
        d.setU8(FieldDef::GridColumnOff, quint8(c + 1));
        f.fields.append(d);
        // A name from the text is shown as it stands: "&" is no accelerator mark here.
        QString name = table.columnName(c + 1).left(kMaxNameLength);
        // Doubling keeps a literal "&": "A&B" is stored as "A&&B".
        name.replace(u'&', QStringLiteral("&&"));
        f.setFieldName(c + 1, name + QStringLiteral(" :"));
    }
    f.applyLayout();
    f.header.setI32(AddressFileHeader::ResolutionOff, 96);
    f.header.setNextId(0);
    // Tracking stays off while the records are filled; NewRecords::finish turns it back on, so it
    // must be called.
    f.changeTracking = false;
    f.records.reset(f.recordSize());
    return file;
}

// Adds rows to a file from prepareFile as its records.
class NewRecords
{
public:
    // `types` must be the column types prepareFile used, in column order.
    NewRecords(AddressFile& file, std::vector<int> types) : m_f(file), m_types(std::move(types)) {}

    void add(const QStringList& row)
    {
        // The imported fields have no counters or creation dates: a record needs only its
        // ID, which runs 0, 1, 2, ... in a new file.
        const int idx = m_f.records.AddRecord();
        TGegevens& rec = m_f.records.RecordAt(idx);
        rec.setRecID(qint32(m_count++));
        const NumberFormat& nf = m_f.numberFormat;
        m_lines.clear();
        for (int c = 0; c < int(m_types.size()); ++c) {
            const int type = m_types[size_t(c)];
            const QString v = row.value(c);
            // Text line values are always collected, even empty, so later lines keep their
            // positions; other values are set only when not empty.
            if (fieldtypes::isTextLineType(type))
                m_lines << TextToFieldValue(v, type, c + 1, true, &rec, nf);
            else if (!v.isEmpty())
                rec.SetVeldStr(c + 1,
                               TextToFieldValue(textimport::numberText(v, nf.decimalSeparator),
                                                type, c + 1, true, &rec, nf));
        }
        // Trailing empty lines are dropped, so a row without text line values stores no lines.
        while (!m_lines.isEmpty() && m_lines.back().isEmpty())
            m_lines.removeLast();
        if (!m_lines.isEmpty())
            rec.setTextLines(m_lines);
    }

    // Closes the file's counts; the number of records added.
    qint64 finish()
    {
        // IDs were handed out 0..n-1, so the next ID is the row count.
        m_f.header.setNextId(quint32(m_count));
        // With no rows the file still gets one initialised record; the count reported stays 0.
        if (m_count == 0) {
            const int idx = m_f.records.AddRecord();
            m_f.records.InitNewRecord(idx, true);
        }
        m_f.header.setRecordCount(m_f.records.recordCount());
        m_f.changeTracking = true;
        return m_count;
    }

private:
    AddressFile& m_f;
    std::vector<int> m_types;
    QStringList m_lines;
    qint64 m_count = 0;
};

} // namespace

namespace importtarget {

std::unique_ptr<AddressFile> makeFile(const ImportTable& table, const ImportSettings& settings,
                                      ImportResult* result, const ExchangeProgress& progress,
                                      const Clock* clock)
{
    // On failure prepareFile has already filled `result`.
    auto file = prepareFile(table, settings, result, clock);
    if (!file)
        return nullptr;
    NewRecords rows(*file,
                    textimport::columnTypes(table, settings.recogniseNumbers, file->numberFormat));
    // Room for every row plus one, the extra record finish may add.
    const qint64 total = qint64(table.rowCount());
    file->records.reserve(int(total) + 1);
    for (qint64 n = 0; n < total; ++n) {
        // Progress is asked every 1024 rows (rows 0, 1024, 2048, ...); returning false stops the
        // import, and the partly filled file is discarded.
        if (progress && (n & 0x3FF) == 0 && !progress(n, total)) {
            result->cancelled = true;
            result->message = QStringLiteral("Import afgebroken.");
            return nullptr;
        }
        rows.add(table.row(n));
    }
    result->added = rows.finish();
    result->ok = true;
    return file;
}

std::unique_ptr<AddressFile> makeFileFromText(const QString& text, const ImportSettings& settings,
                                              ImportResult* result,
                                              const ExchangeProgress& progress, const Clock* clock)
{
    // The first pass learns the columns, the second fills the records: the rows are never
    // held all at once beside the text.
    const auto half = [&](qint64 offset) -> ExchangeProgress {
        if (!progress)
            return {};
        // Each pass reports within a scale of twice the text length: the second pass starts at the
        // text length, so 100 done of a 1000-character text reports 1100 of 2000.
        return [&progress, offset, &text](qint64 done, qint64) {
            return progress(offset + done, 2 * qint64(text.size()));
        };
    };
    const textimport::RowSink skip = [](const QStringList&) { return true; };
    // The first pass only gathers the table's column facts; rows are discarded by `skip`.
    const ImportRead facts = textimport::read(text, settings, half(0), skip);
    *result = {};
    if (facts.cancelled) {
        result->cancelled = true;
        result->message = QStringLiteral("Import afgebroken.");
        return nullptr;
    }
    if (!facts.ok) {
        result->message = facts.message;
        return nullptr;
    }
    auto file = prepareFile(facts.table, settings, result, clock);
    if (!file)
        return nullptr;
    NewRecords rows(
        *file, textimport::columnTypes(facts.table, settings.recogniseNumbers, file->numberFormat));
    // Rows go straight into records as the second pass reads them, so the same settings must give
    // the same columns as the first.
    const ImportRead filled = textimport::read(text, settings, half(qint64(text.size())),
                                               [&rows](const QStringList& row) {
                                                   rows.add(row);
                                                   return true;
                                               });
    if (!filled.ok) {
        result->cancelled = filled.cancelled;
        result->message = filled.cancelled ? QStringLiteral("Import afgebroken.") : filled.message;
        return nullptr;
    }
    result->added = rows.finish();
    result->ok = true;
    return file;
}

// Invalid field numbers, and types 40–42 are never targets; types 10 and 11 take files and count
// only with side files.
bool isTargetField(const AddressFile& file, int field, bool withSideFiles)
{
    if (!file.fields.isValid(field))
        return false;
    const int type = file.fields.at(field).type();
    // These two types hold file names taken through ImportFileTaker.
    if (type == 10 || type == 11)
        return withSideFiles;
    return type != 40 && type != 41 && type != 42;
}

std::vector<std::pair<int, int>> defaultMapping(const AddressFile& file, const ImportTable& table,
                                                bool withSideFiles)
{
    std::vector<std::pair<int, int>> map;
    QHash<QString, int> byName;
    // When two fields share a comparable name, the lower-numbered field wins.
    for (int f = 1; f <= file.fields.count(); ++f)
        if (isTargetField(file, f, withSideFiles)) {
            const QString n = comparableName(file.fieldName(f));
            if (!n.isEmpty() && !byName.contains(n))
                byName.insert(n, f);
        }
    int idColumn = 0;
    for (int c = 1; c <= table.columns && c <= table.names.size(); ++c) {
        // A "Record ID" column goes to 255 only when no field is itself named so; only the first
        // such column is kept.
        if (isRecordIdName(table.names[c - 1]) && !byName.contains(QStringLiteral("recordid"))) {
            idColumn = idColumn ? idColumn : c;
            continue;
        }
        const int f = byName.value(comparableName(table.names[c - 1]), 0);
        if (f)
            map.emplace_back(c, f);
    }
    // Positional fallback, e.g. columns A, Record ID, B with no matching names: column 1 to field
    // 1, column 2 skipped, column 3 to field 2.
    if (map.empty()) {
        // By position; a "Record ID" column is no field's value.
        int c = 1;
        for (int f = 1; f <= file.fields.count() && c <= table.columns; ++f) {
            if (c == idColumn)
                ++c;
            if (isTargetField(file, f, withSideFiles) && c <= table.columns)
                map.emplace_back(c++, f);
        }
    }
    // Added last, after any positional pairs.
    if (idColumn)
        map.emplace_back(idColumn, kRecordIdField);
    return map;
}

// Checks run in order and the first failure is returned: an empty map, unknown columns, invalid or
// non-target fields, an unmapped key, then a map with only 255.
QString checkMapping(const AddressFile& file, const ImportTable& table, const AppendSettings& s)
{
    if (s.map.empty())
        return QStringLiteral("Geen bron velden gekoppeld aan doel velden.");
    for (const auto& [col, field] : s.map) {
        if (col < 1 || col > table.columns)
            return QStringLiteral("Bron veld %1 bestaat niet (de tekst heeft %2 kolommen).")
                .arg(col)
                .arg(table.columns);
        if (field == kRecordIdField)
            continue;
        if (!file.fields.isValid(field))
            return QStringLiteral("Doel veld %1 bestaat niet (het bestand heeft %2 velden).")
                .arg(field)
                .arg(file.fields.count());
        // Side file fields are valid targets only when a file taker is supplied.
        if (!isTargetField(file, field, s.files != nullptr))
            return QStringLiteral("Doel veld %1 kan geen geïmporteerde gegevens ontvangen.")
                .arg(field);
    }
    // Covers both key kinds; a record ID key also accepts a column named "Record ID".
    if (s.keyField > 0 && !keyColumnOf(table, s))
        return QStringLiteral("Het sleutelveld %1 is aan geen bron veld gekoppeld.")
            .arg(s.keyField);
    if (s.keyField == 0 && !keyColumnOf(table, s))
        return QStringLiteral("Samenvoegen op het record ID: geen bron veld met het record ID "
                              "(koppel het aan veld 255 of noem de kolom \"Record ID\").");
    // A map whose only pair is 255 would merge without writing anything.
    bool writes = false;
    for (const auto& [col, field] : s.map)
        writes = writes || field != kRecordIdField;
    if (!writes)
        return QStringLiteral("Geen bron velden gekoppeld aan doel velden.");
    return {};
}

// Runs in two phases: rows become changes and new-record value lists, then everything is written;
// records are not touched until the second phase.
ImportResult append(AddressFile& file, const ImportTable& table, const AppendSettings& s,
                    const ExchangeProgress& progress, UndoList* undo)
{
    ImportResult r;
    r.message = checkMapping(file, table, s);
    if (!r.message.isEmpty())
        return r;
    const NumberFormat& nf = file.numberFormat;
    const int existing = file.records.count();
    // Choice lists may gain items while values are worked out: what they were is kept, so
    // that a cancelled import leaves them as they were too.
    bool choices = false;
    for (const auto& [col, field] : s.map)
        choices =
            choices || (field != kRecordIdField && isChoiceType(file.fields.at(field).type()));
    // Copies are made only when a choice field is mapped, since only ChoiceTexts adds items; the
    // settings are always copied.
    const std::optional<TMynData> optionsBefore =
        choices ? std::optional(file.options) : std::nullopt;
    const std::optional<FieldTable> fieldsBefore =
        choices ? std::optional(file.fields) : std::nullopt;
    const GeneralSettings settingsBefore = file.settings;
    const auto restore = [&] {
        if (optionsBefore)
            file.options = *optionsBefore;
        if (fieldsBefore)
            file.fields = *fieldsBefore;
        file.settings = settingsBefore;
    };
    ChoiceTexts choiceTexts(file);
    // Converts to the stored text form for the target field's type; an empty result means nothing
    // to write.
    const auto convert = [&](const QString& v, int field) {
        const int type = file.fields.at(field).type();
        if (isChoiceType(type)) {
            const QString stored = choiceTexts.stored(field, v);
            if (stored.isEmpty() && !v.trimmed().isEmpty())
                ++r.notTaken;
            return stored;
        }
        if (type == 10 || type == 11)
            return v.trimmed(); // a file name, taken once the record exists
        // Types 26–31 and 50 get their number text normalised to the file's decimal separator
        // first.
        const bool number = (type >= 26 && type <= 31) || type == 50;
        return TextToFieldValue(number ? textimport::numberText(v, nf.decimalSeparator) : v, type,
                                field, false, nullptr, nf);
    };

    // Keys of the records that were there before: by number and by exact text.
    QHash<QString, int> byNumber, byText;
    // A key of -1 disables merging; 0 or more builds the lookup tables.
    const int keyColumn = s.keyField >= 0 ? keyColumnOf(table, s) : 0;
    if (s.keyField >= 0) {
        // Walked backwards: QHash::insert replaces, so the first equal record wins.
        byText.reserve(existing);
        // Only records from index 1 up are indexed; with intoSelection, unselected records can
        // never be matched.
        for (int i = existing - 1; i >= 1; --i) {
            const TGegevens& rec = file.records.RecordAt(i);
            if (s.intoSelection && !rec.GetSelected())
                continue;
            const QString key = storedKeyText(rec, s.keyField);
            double v = 0;
            if (keyNumber(key, nf, &v))
                byNumber.insert(numberKey(v), i);
            byText.insert(key, i);
        }
    }
    // Without a key, intoSelection fills these records in list order, one row each.
    std::vector<int> selected;
    if (s.keyField < 0 && s.intoSelection)
        for (int i = 1; i < existing; ++i)
            if (file.records.RecordAt(i).GetSelected())
                selected.push_back(i);

    std::vector<Change> changes;
    // Key is record index × 256 + field: record 12, field 3 gives 3075.
    QHash<qint64, size_t> pending; // record index x 256 + field -> its latest change
    std::vector<std::vector<std::pair<int, QString>>> newRecords;
    const qint64 total = qint64(table.rowCount());
    size_t nextSelected = 0;
    for (qint64 n = 0; n < total; ++n) {
        // Cancelling restores the choice lists and settings; records are not yet changed, so
        // nothing else needs undoing.
        if (progress && (n & 0x3FF) == 0 && !progress(n, total)) {
            restore();
            r.cancelled = true;
            r.message = QStringLiteral("Import afgebroken.");
            return r;
        }
        std::vector<std::pair<int, QString>> values;
        for (const auto& [col, field] : s.map)
            if (field != kRecordIdField)
                values.emplace_back(field, convert(table.value(n, col - 1), field));
        if (s.keyField < 0) {
            if (s.intoSelection) {
                // Rows beyond the last selected record are dropped without counting.
                if (nextSelected >= selected.size())
                    break;
                const int idx = selected[nextSelected++];
                // Unlike merging, empty values are written here too, so they clear the field.
                for (auto& [field, v] : values)
                    changes.push_back({idx, field, std::move(v)});
                ++r.updated;
            } else {
                newRecords.push_back(std::move(values));
            }
            continue;
        }
        // The key column is read raw, not through convert.
        const QString key = table.value(n, keyColumn - 1).trimmed();
        double num = 0;
        int found = 0;
        // A numeric match is tried first, then the exact text: key "007" finds a record whose key
        // is "7".
        if (keyNumber(key, nf, &num))
            found = byNumber.value(numberKey(num), 0);
        if (!found)
            found = byText.value(key, 0);
        if (!found) {
            if (s.lost == AppendSettings::Lost::NewRecord)
                newRecords.push_back(std::move(values));
            continue;
        }
        if (s.found == AppendSettings::Found::Ignore)
            continue;
        const TGegevens& target = file.records.RecordAt(found);
        bool wrote = false;
        for (auto& [field, v] : values) {
            // The key field is never rewritten, and an empty value never clears a field when
            // merging.
            if (field == s.keyField || v.isEmpty())
                continue;
            const int type = file.fields.at(field).type();
            // Earlier rows of this import may have filled or appended already.
            const auto p = pending.constFind(qint64(found) * 256 + field);
            // FillEmpty also skips a field an earlier row of this import already filled, even
            // though the record is still unchanged.
            if (s.found == AppendSettings::Found::FillEmpty &&
                (p != pending.cend() || !target.VeldLeeg(field, 0)))
                continue;
            // Appending joins without a separator, onto the latest pending value when an earlier
            // row changed this field: "ab" then "cd" gives "old" + "abcd".
            if (s.found == AppendSettings::Found::Append && isTextType(type)) {
                const QString old =
                    p != pending.cend() ? changes[*p].value : target.VeldStr(field).toText();
                v = old + v;
            }
            // Only the latest change per field is indexed; earlier changes stay in the list and
            // are applied first, in order.
            pending.insert(qint64(found) * 256 + field, changes.size());
            changes.push_back({found, field, std::move(v)});
            wrote = true;
        }
        if (wrote)
            ++r.updated;
    }

    // Applying cannot fail half-way: every value has been converted already. With an undo
    // list the whole import is one step: the values it overwrote and the records it added.
    const qsizetype linesBefore = undo ? undo->lines().size() : 0;
    // A group is opened only when the caller has none open, so a caller's own group takes in this
    // import.
    const bool grouping = undo && !undo->inGroup();
    if (grouping)
        undo->beginGroup();
    const auto isFileField = [&](int field) {
        const int type = file.fields.at(field).type();
        return type == 10 || type == 11;
    };
    const auto takeFile = [&](int index, int field, const QString& source) {
        if (!s.files || !s.files->takeFile(index, field, source))
            ++r.notTaken;
    };
    // File fields go to the taker and are not logged for undo; a failed take or a missing taker
    // counts as not taken.
    for (const Change& c : changes) {
        if (isFileField(c.field))
            takeFile(c.index, c.field, c.value);
        else if (undo)
            undo->LogFieldChange(file, c.index, c.field, c.value, true);
        else
            file.records.RecordAt(c.index).SetVeldStr(c.field, c.value);
        if (s.selectChanged)
            file.records.RecordAt(c.index).SetSelected(true);
    }
    QList<int> added;
    // New records are added after all changes, so the change indices still point at the records
    // indexed earlier.
    for (const auto& values : newRecords) {
        const int idx = file.records.AddRecord();
        file.records.InitNewRecord(idx, true);
        for (const auto& [field, v] : values) {
            // Empty values leave the new record's initialised field as it is.
            if (v.isEmpty())
                continue;
            if (isFileField(field))
                takeFile(idx, field, v);
            else
                file.records.RecordAt(idx).SetVeldStr(field, v);
        }
        if (undo)
            added.append(idx);
    }
    if (undo) {
        undo->LogNewRecords(file, added);
        // Counts the undo lines this import wrote; when there are none the opened group is
        // cancelled instead of logged.
        const int lines = int(undo->lines().size() - linesBefore);
        if (grouping && lines > 0)
            undo->LogGroup(UndoCode::ImportFile, lines, QStringLiteral("Importeren"),
                           int(changes.size() + newRecords.size()), int(s.map.size()));
        else if (grouping)
            undo->cancelGroup();
    }
    // `updated` counts rows that wrote something (or each filled selected record), not individual
    // fields.
    r.added = qint64(newRecords.size());
    file.header.setRecordCount(file.records.recordCount());
    file.records.invalidateRowCache();
    r.ok = true;
    return r;
}

} // namespace importtarget
