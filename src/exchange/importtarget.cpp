#include "importtarget.h"

#include "core/addressfile.h"
#include "core/fieldtypes.h"
#include "core/texttofieldvalue.h"

#include <QHash>
#include <cmath>

namespace {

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
    return nf.parseReal(texttofield::normaliseNumber(t, nf.decimalSeparator), out) &&
           std::isfinite(*out);
}

QString numberKey(double v)
{
    return QString::number(v == 0 ? 0.0 : v, 'g', 17);
}

// The key of an existing record as text (what a user sees, without grouping).
QString storedKeyText(const TGegevens& rec, int field)
{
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
        return QString::number(double(v.moneyRaw()) / 10000.0, 'g', 17);
    case FieldValue::Kind::Empty:
        break;
    }
    return {};
}

// Longer header texts are cut: a field name is a caption, not a value.
constexpr int kMaxNameLength = 40;

bool isTextType(int type)
{
    return type == 0 || type == 7 || type == 32;
}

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
    result->message = textimport::checkLimits(table, settings);
    if (table.columns == 0)
        result->message = QStringLiteral("Geen gegevens gevonden om te importeren.");
    if (!result->message.isEmpty())
        return nullptr;
    auto file = std::make_unique<AddressFile>(clock);
    AddressFile& f = *file;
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
        d.setU16(FieldDef::PosYOff, quint16(12 + 31 * (c % 15)));
        d.setU8(FieldDef::GridColumnOff, quint8(c + 1));
        f.fields.append(d);
        // A name from the text is shown as it stands: "&" is no accelerator mark here.
        QString name = table.columnName(c + 1).left(kMaxNameLength);
        name.replace(u'&', QStringLiteral("&&"));
        f.setFieldName(c + 1, name + QStringLiteral(" :"));
    }
    f.applyLayout();
    f.header.setI32(AddressFileHeader::ResolutionOff, 96);
    f.header.setNextId(0);
    f.changeTracking = false;
    f.records.reset(f.recordSize());
    return file;
}

// Adds rows to a file from prepareFile as its records.
class NewRecords
{
public:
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
            if (fieldtypes::isTextLineType(type))
                m_lines << TextToFieldValue(v, type, c + 1, true, &rec, nf);
            else if (!v.isEmpty())
                rec.SetVeldStr(c + 1,
                               TextToFieldValue(textimport::numberText(v, nf.decimalSeparator),
                                                type, c + 1, true, &rec, nf));
        }
        while (!m_lines.isEmpty() && m_lines.back().isEmpty())
            m_lines.removeLast();
        if (!m_lines.isEmpty())
            rec.setTextLines(m_lines);
    }

    // Closes the file's counts; the number of records added.
    qint64 finish()
    {
        m_f.header.setNextId(quint32(m_count));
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
    auto file = prepareFile(table, settings, result, clock);
    if (!file)
        return nullptr;
    NewRecords rows(*file,
                    textimport::columnTypes(table, settings.recogniseNumbers, file->numberFormat));
    const qint64 total = qint64(table.rowCount());
    file->records.reserve(int(total) + 1);
    for (qint64 n = 0; n < total; ++n) {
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
        return [&progress, offset, &text](qint64 done, qint64) {
            return progress(offset + done, 2 * qint64(text.size()));
        };
    };
    const textimport::RowSink skip = [](const QStringList&) { return true; };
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

bool isTargetField(const AddressFile& file, int field)
{
    if (!file.fields.isValid(field))
        return false;
    const int type = file.fields.at(field).type();
    return type != 40 && type != 41 && type != 42 && type != 10 && type != 11;
}

std::vector<std::pair<int, int>> defaultMapping(const AddressFile& file, const ImportTable& table)
{
    std::vector<std::pair<int, int>> map;
    QHash<QString, int> byName;
    for (int f = 1; f <= file.fields.count(); ++f)
        if (isTargetField(file, f)) {
            const QString n = comparableName(file.fieldName(f));
            if (!n.isEmpty() && !byName.contains(n))
                byName.insert(n, f);
        }
    for (int c = 1; c <= table.columns && c <= table.names.size(); ++c) {
        const int f = byName.value(comparableName(table.names[c - 1]), 0);
        if (f)
            map.emplace_back(c, f);
    }
    if (!map.empty())
        return map;
    int c = 1;
    for (int f = 1; f <= file.fields.count() && c <= table.columns; ++f)
        if (isTargetField(file, f))
            map.emplace_back(c++, f);
    return map;
}

QString checkMapping(const AddressFile& file, const ImportTable& table, const AppendSettings& s)
{
    if (s.map.empty())
        return QStringLiteral("Geen bron velden gekoppeld aan doel velden.");
    for (const auto& [col, field] : s.map) {
        if (col < 1 || col > table.columns)
            return QStringLiteral("Bron veld %1 bestaat niet (de tekst heeft %2 kolommen).")
                .arg(col)
                .arg(table.columns);
        if (!file.fields.isValid(field))
            return QStringLiteral("Doel veld %1 bestaat niet (het bestand heeft %2 velden).")
                .arg(field)
                .arg(file.fields.count());
        if (!isTargetField(file, field))
            return QStringLiteral("Doel veld %1 kan geen geïmporteerde gegevens ontvangen.")
                .arg(field);
    }
    if (s.keyField > 0) {
        bool mapped = false;
        for (const auto& [col, field] : s.map)
            mapped = mapped || field == s.keyField;
        if (!mapped)
            return QStringLiteral("Het sleutelveld %1 is aan geen bron veld gekoppeld.")
                .arg(s.keyField);
    } else if (s.keyField == 0) {
        return QStringLiteral(
            "Samenvoegen op het record ID kan hier niet: kies een veld als sleutel.");
    }
    return {};
}

ImportResult append(AddressFile& file, const ImportTable& table, const AppendSettings& s,
                    const ExchangeProgress& progress)
{
    ImportResult r;
    r.message = checkMapping(file, table, s);
    if (!r.message.isEmpty())
        return r;
    const NumberFormat& nf = file.numberFormat;
    const int existing = file.records.count();
    const auto convert = [&](const QString& v, int field) {
        const int type = file.fields.at(field).type();
        const bool number = (type >= 26 && type <= 31) || type == 50;
        return TextToFieldValue(number ? textimport::numberText(v, nf.decimalSeparator) : v, type,
                                field, false, nullptr, nf);
    };

    // Keys of the records that were there before: by number and by exact text.
    QHash<QString, int> byNumber, byText;
    int keyColumn = 0;
    if (s.keyField > 0) {
        for (const auto& [col, field] : s.map)
            if (field == s.keyField && !keyColumn)
                keyColumn = col;
        // Walked backwards: QHash::insert replaces, so the first equal record wins.
        byText.reserve(existing);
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
    std::vector<int> selected;
    if (s.keyField < 0 && s.intoSelection)
        for (int i = 1; i < existing; ++i)
            if (file.records.RecordAt(i).GetSelected())
                selected.push_back(i);

    std::vector<Change> changes;
    QHash<qint64, size_t> pending; // record index x 256 + field -> its latest change
    std::vector<std::vector<std::pair<int, QString>>> newRecords;
    const qint64 total = qint64(table.rowCount());
    size_t nextSelected = 0;
    for (qint64 n = 0; n < total; ++n) {
        if (progress && (n & 0x3FF) == 0 && !progress(n, total)) {
            r.cancelled = true;
            r.message = QStringLiteral("Import afgebroken.");
            return r;
        }
        std::vector<std::pair<int, QString>> values;
        for (const auto& [col, field] : s.map)
            values.emplace_back(field, convert(table.value(n, col - 1), field));
        if (s.keyField < 0) {
            if (s.intoSelection) {
                if (nextSelected >= selected.size())
                    break;
                const int idx = selected[nextSelected++];
                for (auto& [field, v] : values)
                    changes.push_back({idx, field, std::move(v)});
                ++r.updated;
            } else {
                newRecords.push_back(std::move(values));
            }
            continue;
        }
        const QString key = table.value(n, keyColumn - 1).trimmed();
        double num = 0;
        int found = 0;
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
            if (field == s.keyField || v.isEmpty())
                continue;
            const int type = file.fields.at(field).type();
            if (s.found == AppendSettings::Found::FillEmpty && !target.VeldLeeg(field, 0))
                continue;
            if (s.found == AppendSettings::Found::Append && isTextType(type)) {
                // Earlier rows of this import may have appended already.
                const auto p = pending.constFind(qint64(found) * 256 + field);
                const QString old =
                    p != pending.cend() ? changes[*p].value : target.VeldStr(field).toText();
                v = old + v;
            }
            pending.insert(qint64(found) * 256 + field, changes.size());
            changes.push_back({found, field, std::move(v)});
            wrote = true;
        }
        if (wrote)
            ++r.updated;
    }

    // Applying cannot fail half-way: every value has been converted already.
    for (const Change& c : changes) {
        TGegevens& rec = file.records.RecordAt(c.index);
        rec.SetVeldStr(c.field, c.value);
        if (s.selectChanged)
            rec.SetSelected(true);
    }
    for (const auto& values : newRecords) {
        const int idx = file.records.AddRecord();
        file.records.InitNewRecord(idx, true);
        TGegevens& rec = file.records.RecordAt(idx);
        for (const auto& [field, v] : values)
            if (!v.isEmpty())
                rec.SetVeldStr(field, v);
    }
    r.added = qint64(newRecords.size());
    file.header.setRecordCount(file.records.recordCount());
    file.records.invalidateRowCache();
    r.ok = true;
    return r;
}

} // namespace importtarget
