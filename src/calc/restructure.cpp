/*
 * Rebuilds a file's field layout from a list of rows, each a new field definition with an optional
 * old field it takes its values from. Restructurer validates the rows and builds the new field
 * table in a staging file. It plans for each field whether bytes are copied as stored or converted
 * through text, and rebuilds every record only when the layout actually moved. It then drops
 * option-store entries of removed or retyped fields and renumbers field references in option
 * texts, index items, chosen-field lists, label lines and print rules. Only install writes into
 * the real file, so any failure before it leaves the file unchanged. Helper functions make
 * definitions for new and retyped fields and describe the type menu.
 */
#include "restructure.h"

#include "fieldcodes.h"

#include "core/addressfile.h"
#include "core/ansi.h"
#include "core/dateformat.h"
#include "core/dosdatetime.h"
#include "core/extended.h"
#include "core/fieldformat.h"
#include "core/fieldtypes.h"
#include "core/money.h"
#include "core/texttofieldvalue.h"

#include <QSet>
#include <algorithm>
#include <cstring>

namespace {

// Records between progress reports. The callback is also called once after the last record.
constexpr int kProgressStep = 4096;
// Marker that replaces line breaks in a converted text value, so the value stays on one stored
// line of the "\r\n"-joined text.
const QString kStoredBreak = QStringLiteral("\u00FF\u00FE");

// Formula types. Type 40 keeps its formula in the option store under "REK", and type 41 keeps it
// per record, as run shows.
bool isFormula(int type)
{
    return type == 40 || type == 41;
}

// Types whose text line can be taken over as stored when a field changes between them.
bool plainTextLine(int type)
{
    return fieldtypes::isTextLineType(type) && type != 15 && type != 64 && !isFormula(type) &&
           type != 42;
}

// A type counts as known when it has a name, and the two formula types are accepted without one.
bool knownType(int type)
{
    return !fieldtypes::TypeName(type).isEmpty() || isFormula(type);
}

QString withSeparator(QString number, QChar decimalSeparator)
{
    number.replace(u'.', decimalSeparator);
    return number;
}

// The old value as text, in the form the value rules read back: raw stored texts and numbers,
// dates as day-month-year, logic values as "J"/"N".
QString sourceText(const TGegevens& src, int field, const AddressFile& old)
{
    const FieldDef& d = old.fields.at(field);
    const int type = d.type();
    // Formula fields have no stored value to carry over. The empty text makes buildRecord leave
    // the new field empty.
    if (isFormula(type))
        return {};
    const FieldValue v = src.VeldStr(field);
    const QChar sep = old.numberFormat.decimalSeparator;
    if (fieldtypes::isTextLineType(type))
        return v.toText();
    switch (type) {
    case 1:
    case 2:
    case 34:
    case 37:
        return v.toText();
    case 10:
    case 11:
        return {}; // the side file stays with the old field
    case 24:
    case 25:
    case 26:
    case 30:
    case 31:
        // Zero in types 24 and 25 means no choice and gives empty text, while 26, 30 and 31 keep
        // "0".
        return v.toInteger() == 0 && type <= 25 ? QString() : QString::number(v.toInteger());
    case 27:
    case 50:
        // Fifteen significant digits keep the real value, written with the old file's separator.
        return withSeparator(QString::number(v.toReal(), 'g', 15), sep);
    case 28: {
        // Four stored decimals; a text keeps the two that money shows unless more are used.
        QString text = money::toPlainText(v.moneyRaw());
        const qsizetype dot = text.indexOf(u'.');
        // Trailing zeros are dropped only while more than two decimals remain. "12.3400" becomes
        // "12.34", while "12.3450" stops at "12.345". A text without a dot is untouched.
        while (dot >= 0 && text.size() - dot > 3 && text.endsWith(u'0'))
            text.chop(1);
        return withSeparator(text, sep);
    }
    case 33: {
        // An unreadable stored date gives empty text, so the new field stays empty rather than
        // getting a wrong date.
        const QDate date = dateformat::parseStoredDate(v.toText()).date();
        return date.isValid() ? date.toString(QStringLiteral("dd-MM-yyyy")) : QString();
    }
    case 35:
    case 36: {
        // Stamp 0 means no stamp.
        if (v.toInteger() == 0)
            return {};
        const QDateTime dt = dosdatetime::toDateTime(qint32(v.toInteger()));
        return dt.isValid() ? dt.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")) : QString();
    }
    case 55:
    case 56: {
        if (v.toReal() == 0)
            return {};
        const QDateTime dt = dateformat::fromDayNumber(v.toReal());
        return dt.isValid() ? dt.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")) : QString();
    }
    default:
        // A negative logic value means unset and gives empty text.
        if (fieldtypes::isLogicByteType(type)) {
            const int logic = src.LogicValue(field);
            return logic < 0 ? QString() : logic ? QStringLiteral("J") : QStringLiteral("N");
        }
        return {};
    }
}

/// What happens to one field of the new layout.
struct FieldPlan
{
    // Rows for new fields keep 0 here, and buildRecord leaves those fields blank.
    int from = 0;      // old field, 0 for none
    bool copy = false; // taken over as stored
    // The new field lives in the global record, and ordinary records skip it.
    bool global = false;
    bool oldGlobal = false;
    // Offsets into the fixed part of the old and new record.
    int oldOffset = 0;
    int newOffset = 0;
    int size = 0;    // fixed size in the new layout
    int oldLine = 0; // 1-based text lines, 0 for none
    int newLine = 0;
    QChar timeSource; // set for a "Tijd" target read in the old display form
};

// A one-shot worker that holds references to the caller's rows and options, which must outlive
// run. m_new shares the file's clock and serves only as staging. The call order in run is
// validate, buildFields, optional record rebuild, option and block cleanup, then install.
class Restructurer
{
public:
    Restructurer(AddressFile& file, const std::vector<NewFieldRow>& rows,
                 const RestructureOptions& options)
        : m_old(file), m_rows(rows), m_options(options), m_new(&file.clock())
    {}

    RestructureResult run();

private:
    QString validate() const;
    void buildFields();
    bool needsRecords() const;
    bool buildRecord(const TGegevens& src, const TGegevens* oldGlobals, TGegevens& out,
                     bool holder);
    void cleanOptions();
    void renumberTexts();
    void remapBlocks();
    void install(std::vector<TGegevens>& records, bool rebuilt);

    AddressFile& m_old;
    const std::vector<NewFieldRow>& m_rows;
    const RestructureOptions& m_options;
    AddressFile m_new; // staging: the new field table, option store and global record
    std::vector<FieldPlan> m_plan;
    // Indexed by old field number and giving the new number, or 0 for a dropped field. Slot 0 is
    // unused.
    std::vector<int> m_newNumber;
    // Filled by remapBlocks and copied into the file by install.
    std::vector<IndexItem> m_index;
    std::vector<PrintItem> m_printItems;
    AddressFile::ChosenFields m_chosenCopy{};
    AddressFile::ChosenFields m_chosenPrint{};
    decltype(AddressFile::labelLayout) m_labelLayout;
    // Number of label lines kept, written into the label settings by install.
    int m_labelLines = 0;
    // Side files of types 10 and 11 whose field is dropped or retyped, queued on the file by
    // install.
    QStringList m_sideFiles;
    // Text lines of the new layout, numbered 1..m_textLines in field order by buildFields.
    int m_textLines = 0;
};

// Returns the message of the first failing row, or an empty text when all pass. Several rows with
// from 0 are allowed. A repeated old field number is refused, so each old field feeds at most one
// new field.
QString Restructurer::validate() const
{
    if (m_rows.size() > size_t(FieldTable::kMaxFields))
        return QStringLiteral("Te veel velden: maximaal %1").arg(FieldTable::kMaxFields);
    QSet<int> seen;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const NewFieldRow& r = m_rows[i];
        const QString where = QStringLiteral("Veld %1: ").arg(i + 1);
        if (r.from != 0) {
            if (!m_old.fields.isValid(r.from))
                return where + QStringLiteral("onbekend oud veldnummer %1").arg(r.from);
            if (seen.contains(r.from))
                return where + QStringLiteral("oud veld %1 komt twee keer voor").arg(r.from);
            seen.insert(r.from);
        }
        const int type = r.def.type();
        if (!knownType(type))
            return where + QStringLiteral("onbekend veldtype %1").arg(type);
        if (fieldtypes::isTextLineType(type) && !isFormula(type) && r.def.width() == 0)
            return where + QStringLiteral("lengte moet 1..255 zijn");
        if (type == 24 && r.def.width() != 4 && r.def.width() != 8)
            return where + QStringLiteral("een selectielijst heeft breedte 4 of 8");
        if (r.name.size() > 80)
            return where + QStringLiteral("naam langer dan 80 tekens");
    }
    return {};
}

void Restructurer::buildFields()
{
    m_new.header = m_old.header;
    m_new.settings = m_old.settings;
    m_new.numberFormat = m_old.numberFormat;
    m_new.options = m_old.options;
    // Settings are copied so the option store can be edited on m_new without touching the old file
    // before install.
    m_new.changeTracking = false;
    // Old field numbers are 1-based, hence the extra slot. A dropped field keeps 0.
    m_newNumber.assign(size_t(m_old.fieldCount() + 1), 0);
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].from > 0)
            m_newNumber[size_t(m_rows[i].from)] = int(i + 1);

    // A kept field keeps its key so options stored under it follow the field. A new field gets the
    // next free key when it has none or its key belongs to an old field, and the counter is saved
    // for install.
    qint32 nextKey = m_new.settings.nextFieldKey();
    for (const NewFieldRow& r : m_rows) {
        FieldDef d = r.def;
        if (r.from > 0)
            d.setKey(m_old.fields.at(r.from).key());
        else if (d.key() == 0 || m_old.fields.fieldOfKey(d.key()) != 0)
            d.setKey(nextKey++);
        // Text lines are numbered afresh below, once the final field order is known.
        d.setTextLine(0);
        m_new.fields.append(d);
        // A barcode block is carried only when the field was and stays type 38.
        if (r.from > 0 && d.type() == 38 && m_old.fields.at(r.from).type() == 38)
            m_new.fields.setBarcode(m_new.fieldCount(), m_old.fields.barcode(r.from));
    }
    m_new.settings.setNextFieldKey(nextKey);

    // Field numbers inside definitions follow their fields.
    auto remap = [&](int field) {
        // Out-of-range numbers map to 0, the same as a dropped field.
        return field >= 1 && size_t(field) < m_newNumber.size() ? m_newNumber[size_t(field)] : 0;
    };
    for (int f = 1; f <= m_new.fieldCount(); ++f) {
        FieldDef& d = m_new.fields.at(f);
        // Only a field taken from an old one has an old-numbered autofill reference. A new row's
        // value is kept as given.
        if (const int a = d.u8(FieldDef::AutoFillFieldOff); a != 0 && m_rows[size_t(f - 1)].from)
            d.setU8(FieldDef::AutoFillFieldOff, quint8(remap(a)));
        // Up to three follow-up sort fields, counted in the low two bits. Each byte keeps its
        // high-bit flag and a field number in the low seven bits. With old 3 moved to 5, 0x83
        // becomes 0x85. The values 0 and 127 are left alone.
        const int follow = d.u8(FieldDef::SortCountOff) & 0x03;
        for (int k = 0; k < follow; ++k) {
            const int b = d.u8(FieldDef::SortFollowUpOff + k);
            const int field = b & 0x7F;
            if (field != 127 && field != 0)
                d.setU8(FieldDef::SortFollowUpOff + k, quint8((b & 0x80) | (remap(field) & 0x7F)));
        }
        if (auto block = m_new.fields.barcode(f)) {
            for (int k = 0; k < FieldTable::kBarcodeMaxSources; ++k) {
                const int off = FieldTable::BarcodeSourcesOff + 2 * k;
                // Barcode sources sit every two bytes, and only values 1..100 are field numbers. A
                // dropped source becomes 0.
                if (const int src = block->u8(off); src >= 1 && src <= 100)
                    block->setU8(off, quint8(remap(src)));
            }
            m_new.fields.setBarcode(f, block);
        }
    }
    // Grid columns keep their order and fields left out of the grid stay out; new fields get a
    // column at the end.
    std::vector<std::pair<int, int>> order;
    for (int f = 1; f <= m_new.fieldCount(); ++f) {
        const int from = m_rows[size_t(f - 1)].from;
        // New fields sort after every old column through 1000+f. A column of 0 means the field is
        // not in the grid, and it stays out. Old columns 2 and 5 plus one new field become columns
        // 1, 2 and 3.
        const int col = from ? m_old.fields.at(from).u8(FieldDef::GridColumnOff) : 1000 + f;
        if (col > 0)
            order.emplace_back(col, f);
    }
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < order.size(); ++i)
        m_new.fields.at(order[i].second).setU8(FieldDef::GridColumnOff, quint8(i + 1));

    for (int f = 1; f <= m_new.fieldCount(); ++f)
        if (fieldtypes::isTextLineType(m_new.fields.at(f).type()))
            m_new.fields.at(f).setTextLine(quint8(++m_textLines));
    // The plan below reads offsets, sizes and lines after the new layout has been applied.
    m_new.applyLayout();

    m_plan.resize(size_t(m_new.fieldCount() + 1));
    for (int f = 1; f <= m_new.fieldCount(); ++f) {
        const NewFieldRow& r = m_rows[size_t(f - 1)];
        const FieldDef& d = m_new.fields.at(f);
        FieldPlan& p = m_plan[size_t(f)];
        p.from = r.from;
        p.global = d.isGlobal();
        p.newOffset = d.memOffset();
        p.size = d.fixedSize();
        p.newLine = d.textLine();
        if (!r.from)
            continue;
        const FieldDef& o = m_old.fields.at(r.from);
        p.oldGlobal = o.isGlobal();
        p.oldOffset = o.memOffset();
        p.oldLine = o.textLine();
        const int ot = o.type(), nt = d.type();
        // A text-line target is copied as stored when the type is unchanged or both types are
        // plain text lines. A fixed target is copied only with the same type and size. Type 34
        // must also agree in flag 0x04 of flags1. Everything else is converted through text.
        if (fieldtypes::isTextLineType(nt))
            p.copy = ot == nt || (plainTextLine(ot) && plainTextLine(nt));
        else
            p.copy = ot == nt && o.fixedSize() == p.size &&
                     (nt != 34 || (o.flags1() & 0x04) == (d.flags1() & 0x04));
        // Only a non-copied type 34 fed from a fixed-size field is read through its old display
        // text with the row's prefix.
        if (nt == 34 && !p.copy && !fieldtypes::isTextLineType(ot))
            p.timeSource = r.timeSource;
    }
}

// The old records are kept only when nothing moves. The record size and field count must match,
// and every field f must come from old field f, be copied, keep its global flag and keep its
// offset and text line. Any reorder forces a rebuild.
bool Restructurer::needsRecords() const
{
    if (m_new.recordSize() != m_old.recordSize() || m_new.fieldCount() != m_old.fieldCount())
        return true;
    for (int f = 1; f < int(m_plan.size()); ++f) {
        const FieldPlan& p = m_plan[size_t(f)];
        if (p.from != f || !p.copy || p.global != p.oldGlobal)
            return true;
        if (p.newOffset != p.oldOffset || p.newLine != p.oldLine)
            return true;
    }
    return false;
}

// Fills out in the new layout from src. With holder set it builds the global record and includes
// the global fields. Returns false only when a master link would need a line past 255.
bool Restructurer::buildRecord(const TGegevens& src, const TGegevens* oldGlobals, TGegevens& out,
                               bool holder)
{
    const int size = m_new.recordSize();
    // Owned by m_new while filling, so value conversion and SetVeldStr use the new layout. It is
    // handed back to the old file object, which install later gives the new layout.
    out.setOwner(&m_new);
    out.Nieuw(size, true);
    out.setRecID(src.RecID());
    if (holder)
        out.attr = TGegevens::kGlobalHolder;
    QByteArrayList lines(m_textLines);
    const TextLines srcLines = src.StrData();
    for (int f = 1; f < int(m_plan.size()); ++f) {
        const FieldPlan& p = m_plan[size_t(f)];
        // Global fields are filled only in the holder, and ordinary records leave them empty.
        if (!p.from || (p.global && !holder))
            continue;
        // A value that was global comes from the global record.
        const TGegevens* from = p.oldGlobal && !holder ? oldGlobals : &src;
        // An old global field has nothing to copy when the file had no global record.
        if (!from)
            continue;
        if (p.copy) {
            if (p.newLine > 0) {
                if (p.oldLine > 0)
                    lines[p.newLine - 1] = (from == &src ? srcLines : from->StrData())
                                               .lineBytes(p.oldLine - 1)
                                               .toByteArray();
            } else if (p.size > 0 && p.oldOffset >= 4 &&
                       p.oldOffset + p.size <= from->fixedSize()) {
                std::memcpy(out.V() + p.newOffset, from->V() + p.oldOffset, size_t(p.size));
            }
            continue;
        }
        const int type = m_new.fields.at(f).type();
        // Formula targets stay empty. A local formula given with the row is filled in after
        // install.
        if (isFormula(type))
            continue;
        QString text = sourceText(*from, p.from, m_old);
        if (text.isEmpty())
            continue;
        // The old display text, prefixed with the row's time source, replaces the raw value. An
        // empty display leaves the field empty.
        if (!p.timeSource.isNull()) {
            const QString shown = from->PrintStr(p.from);
            text = shown.isEmpty() ? QString() : p.timeSource + shown;
        }
        // Converts the text into the stored form of the new type. An empty result means the text
        // was refused, and the field stays empty.
        const QString value = TextToFieldValue(text, type, f, false, &out, m_new.numberFormat);
        if (value.isEmpty())
            continue;
        if (p.newLine > 0) {
            QString stored = value;
            // "\r\n" is replaced first so a Windows break becomes one marker rather than two.
            stored.replace(QStringLiteral("\r\n"), kStoredBreak);
            stored.replace(u'\r', kStoredBreak).replace(u'\n', kStoredBreak);
            lines[p.newLine - 1] = stored.toUtf8();
        } else {
            (void)out.SetVeldStr(f, value); // a value the type refuses stays empty
        }
    }
    // A master link keeps its own line behind the field lines.
    QByteArray master;
    if (src.StrMaster > 0 && src.StrMaster <= srcLines.LineCount())
        master = srcLines.lineBytes(src.StrMaster - 1).toByteArray();
    int masterLine = 0;
    if (!master.isEmpty()) {
        // A master line goes after all field lines, so it needs room beyond m_textLines within
        // 255.
        if (m_textLines >= 255)
            return false;
        lines.append(master);
        masterLine = int(lines.size());
    }
    // Trailing empty lines are dropped, so a record with no texts stores an empty text.
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    const QByteArray text = lines.join("\r\n");
    const TGegevens& view = out;
    out.UpdateLeesGegevens(view.V(), size, size, nullptr, text);
    out.setOwner(&m_old);
    // Attributes are restored from the source after UpdateLeesGegevens, and the master-link bit is
    // cleared when no line was kept.
    out.attr = holder ? TGegevens::kGlobalHolder : src.attr;
    out.CelHoogte = src.CelHoogte;
    out.StrMaster = quint8(masterLine);
    if (!masterLine)
        out.attr &= ~TGegevens::kHasMasterLink;
    return true;
}

// Cached totals are always dropped. For each old field that is dropped or retyped, its keyed
// options go. A retyped field keeps its "KOL", "KSS" and "KOP" entries, while a dropped one loses
// them too. A former list type (24, 25) also loses its list entries. Side-file names are collected
// per record only when the caller supplied sideFileName.
void Restructurer::cleanOptions()
{
    TMynData& o = m_new.options;
    o.DelData(QStringLiteral("TOT"), -1); // cached totals of the old layout
    static const char* const kGone[] = {"KOL", "KID", "REK", "DAT", "KIX", "QRC", "KSS", "KOP"};
    static const char* const kRetyped[] = {"KID", "REK", "DAT", "KIX", "QRC"};
    for (int old = 1; old <= m_old.fieldCount(); ++old) {
        const FieldDef& d = m_old.fields.at(old);
        const int now = m_newNumber[size_t(old)];
        const bool gone = now == 0;
        const bool retyped = !gone && m_new.fields.at(now).type() != d.type();
        if (!gone && !retyped)
            continue;
        const qint32 key = d.key();
        if (key != 0) {
            if (gone)
                for (const char* tag : kGone)
                    o.DelData(QLatin1String(tag), key);
            else
                for (const char* tag : kRetyped)
                    o.DelData(QLatin1String(tag), key);
            const bool wasList = d.type() == 24 || d.type() == 25;
            if (wasList) {
                const QString list = QStringLiteral("K%1!").arg(key);
                o.DelData(list, -1);
                o.DelData(u's' + list, 0);
            }
        }
        if (m_options.sideFileName && (d.type() == 10 || d.type() == 11) &&
            (gone || m_new.fields.at(now).type() != d.type()))
            for (int i = 1; i < m_old.records.count(); ++i)
                if (const QString name = m_options.sideFileName(i, old); !name.isEmpty())
                    m_sideFiles.append(name);
    }
}

// Whether the values of this option-store line may hold field codes.
bool holdsFieldCodes(const QString& line)
{
    static const char* const kTags[] = {"InX", "REK", "VVO", "KOP", "FLB", "KID", "TBB"};
    for (const char* tag : kTags)
        if (line.startsWith(QLatin1String(tag)) && line.size() > 3 && line[3].isDigit())
            return true;
    return line.size() > 1 && line[0] != u'K' && line[1].isDigit();
}

void Restructurer::renumberTexts()
{
    TMynData& o = m_new.options;
    const QStringList lines = o.lines();
    for (const QString& line : lines) {
        // A value without '{' holds no field code to renumber.
        if (!holdsFieldCodes(line) || !line.contains(u'{'))
            continue;
        const qsizetype hash = line.indexOf(u'#');
        if (hash < 0)
            continue;
        // Only the part after the first '#' is renumbered, and the whole line is written back
        // through SetData with -2.
        const QString value = line.mid(hash + 1);
        const QString renumbered = renumberFieldCodes(value, m_newNumber);
        if (renumbered != value)
            o.SetData(QString(), -2, line.left(hash + 1) + renumbered);
    }
}

void Restructurer::remapBlocks()
{
    auto remap = [&](int field) {
        return field >= 1 && size_t(field) < m_newNumber.size() ? m_newNumber[size_t(field)] : 0;
    };
    // A field byte of 0, 254 or 255 is kept as is. An index item on a dropped field is removed
    // together with its "InX" option, found by the item's key at byte 8.
    for (const IndexItem& item : m_old.index.items) {
        const int field = item.u8(0);
        if (field != 0 && field != 255 && field != 254 && remap(field) == 0) {
            m_new.options.DelData(QStringLiteral("InX"), item.i32(8));
            continue;
        }
        IndexItem moved = item;
        if (field != 0 && field < 254)
            moved.setU8(0, quint8(remap(field)));
        m_index.push_back(moved);
    }
    // Count in slot 0, entries from 1. Entries from 254 up are kept, dropped fields are removed
    // and the rest close up. {3: 2, 5, 255} with 2→1 and 5 dropped becomes {2: 1, 255}.
    auto remapChosen = [&](const AddressFile::ChosenFields& in, AddressFile::ChosenFields& out) {
        int n = 0;
        for (int i = 1; i <= in[0] && i < AddressFile::kChosenFieldsSize; ++i) {
            const int field = in[size_t(i)];
            const int now = field >= 254 ? field : remap(field);
            if (now != 0)
                out[size_t(++n)] = quint8(now);
        }
        out[0] = quint8(n);
    };
    remapChosen(m_old.chosenCopy, m_chosenCopy);
    remapChosen(m_old.chosenPrint, m_chosenPrint);

    // Label lines name their field by number: a line follows its field, and the line of a
    // field that is gone goes with it. A file of at most 50 fields keeps 50 lines.
    constexpr int kLine = AddressFile::kLabelLayoutItem;
    constexpr int kLabelCountOff = 8;
    constexpr int kRecordIdLine = 255;
    // Label lines come in 50 or 100 slots, depending on whether the old or new file has more than
    // 50 fields. Lines beyond the new room are lost.
    const int oldRoom = m_old.fieldCount() > 50 ? 100 : 50;
    const int newRoom = int(m_rows.size()) > 50 ? 100 : 50;
    const int lines = std::min(int(m_old.labelSettings.u8(kLabelCountOff)), oldRoom);
    m_labelLayout.clear();
    m_labelLines = 0;
    for (int i = 0; i < lines && m_labelLines < newRoom; ++i) {
        const uchar* line = m_old.labelLayout.data() + i * kLine;
        // The record-id line has no field and is always kept.
        const int now = line[0] == kRecordIdLine ? kRecordIdLine : remap(line[0]);
        if (now == 0)
            continue;
        uchar* to = m_labelLayout.data() + m_labelLines * kLine;
        std::memcpy(to, line, kLine);
        to[0] = uchar(now);
        ++m_labelLines;
    }

    // Byte 0 is the tested field, and the rule is dropped with it. Byte 1 is remapped only when it
    // holds a field number in range.
    for (const PrintItem& rule : m_old.printItems) {
        const int source = rule.u8(0);
        if (remap(source) == 0)
            continue; // the rule tested a field that is gone
        PrintItem moved = rule;
        moved.setU8(0, quint8(remap(source)));
        const int target = rule.u8(1);
        if (target >= 1 && target <= FieldTable::kMaxFields)
            moved.setU8(1, quint8(remap(target)));
        // The condition may run over both texts: renumber it as one and split it again.
        const QString text =
            ansi::readShortText(rule.data() + 20, 31) + ansi::readShortText(rule.data() + 51, 31);
        const QString renumbered = renumberFieldCodes(text, m_newNumber);
        if (renumbered != text) {
            // Each half takes at most 30 characters, so a renumbered text longer than 60 loses its
            // end.
            ansi::writeShortText(moved.data() + 20, 31, renumbered.left(30));
            ansi::writeShortText(moved.data() + 51, 31, renumbered.mid(30, 30));
        }
        m_printItems.push_back(moved);
    }
}

// Writes the staged field table, options and blocks into the real file. Records and the global
// record are replaced only when they were rebuilt, and otherwise stay as they are under the new
// layout.
void Restructurer::install(std::vector<TGegevens>& records, bool rebuilt)
{
    AddressFile& f = m_old;
    f.fields = m_new.fields;
    f.options = m_new.options;
    f.settings.setNextFieldKey(m_new.settings.nextFieldKey());
    f.applyLayout();
    if (rebuilt) {
        // The old records end up in the caller's vector and go with it.
        f.records.items().swap(records);
        if (m_new.globals.exists()) {
            f.globals.UpdateVeldSize(f.recordSize());
            TGegevens& g = f.globals.Data();
            // The staged global record is moved in, then given the file as owner and the holder
            // flag.
            g = std::move(m_new.globals.Data());
            g.setOwner(&f);
            g.attr = TGegevens::kGlobalHolder;
        } else {
            f.globals.Clear();
        }
    }
    f.index.items = m_index;
    f.printItems = m_printItems;
    f.chosenCopy = m_chosenCopy;
    f.chosenPrint = m_chosenPrint;
    f.labelLayout = m_labelLayout;
    f.labelSettings.setU8(8, quint8(m_labelLines));
    for (const QString& name : std::as_const(m_sideFiles))
        if (!f.pendingSideFiles.contains(name))
            f.pendingSideFiles.append(name);
    // The header count follows the installed records, which may include the placeholder at index
    // 0.
    f.header.setRecordCount(f.records.recordCount());
    f.records.invalidateRowCache();
}

// Every early return comes before install, so an error or cancel leaves the file as it was.
RestructureResult Restructurer::run()
{
    RestructureResult result;
    if (const QString error = validate(); !error.isEmpty()) {
        result.error = error;
        return result;
    }
    buildFields();
    // The record size is limited to 65535 bytes.
    if (m_new.recordSize() > 65535) {
        result.error = QStringLiteral("Record te groot (%1 bytes)").arg(m_new.recordSize());
        return result;
    }
    const bool rebuild = needsRecords();
    std::vector<TGegevens> records;
    if (rebuild) {
        const TGegevens* oldGlobals = m_old.globals.dataIfAny();
        // A holder is built when the old file had a global record or the new layout has a global
        // field. With no old one, an empty record serves as the source.
        if (oldGlobals || m_new.fields.anyGlobal()) {
            TGegevens& holder = m_new.globals.Data();
            const TGegevens empty(&m_old);
            if (!buildRecord(oldGlobals ? *oldGlobals : empty, nullptr, holder, true)) {
                result.error = QStringLiteral("Te veel tekstregels");
                return result;
            }
            holder.setOwner(&m_old);
        }
        const int count = m_old.records.count();
        // Index 0 is a blank placeholder in the new size, so the vector has at least one element.
        records.resize(size_t(qMax(count, 1)));
        records[0].setOwner(&m_old);
        records[0].Nieuw(m_new.recordSize(), true);
        for (int i = 1; i < count; ++i) {
            // Progress is checked every 4096 records. A false return cancels before anything in
            // the file was changed.
            if (m_options.progress && (i % kProgressStep) == 0 &&
                !m_options.progress(i, count - 1)) {
                result.error = QStringLiteral("Afgebroken");
                return result;
            }
            if (!buildRecord(m_old.records.RecordAt(i), oldGlobals, records[size_t(i)], false)) {
                result.error = QStringLiteral("Te veel tekstregels in record %1")
                                   .arg(m_old.records.RecordAt(i).RecID());
                return result;
            }
        }
        if (m_options.progress && !m_options.progress(count - 1, count - 1)) {
            result.error = QStringLiteral("Afgebroken");
            return result;
        }
    }
    cleanOptions();
    renumberTexts();
    remapBlocks();
    // Names last: a new field's key was only given above.
    for (int f = 1; f <= m_new.fieldCount(); ++f) {
        const NewFieldRow& row = m_rows[size_t(f - 1)];
        m_new.options.SetPart(QStringLiteral("KOL"), m_new.fields.at(f).key(), row.name, 0);
        // A mask goes only to non-formula fields. Type 40 stores its formula under the same "REK"
        // key, so the two never collide.
        if (row.mask && !isFormula(m_new.fields.at(f).type()))
            m_new.options.SetData(QStringLiteral("REK"), m_new.fields.at(f).key(), *row.mask);
        if (row.formula && m_new.fields.at(f).type() == 40)
            m_new.options.SetData(QStringLiteral("REK"), m_new.fields.at(f).key(), *row.formula);
    }
    install(records, rebuild);
    // A local formula given with the definition goes into the records that have none yet.
    for (int f = 1; f <= m_old.fieldCount(); ++f) {
        const NewFieldRow& row = m_rows[size_t(f - 1)];
        if (!row.formula || row.formula->isEmpty() || m_old.fields.at(f).type() != 41)
            continue;
        for (int i = 1; i < m_old.records.count(); ++i)
            if (m_old.records.RecordAt(i).VeldLeeg(f, 0))
                m_old.records.RecordAt(i).SetVeldStr(f, *row.formula);
    }
    result.ok = true;
    result.newNumber = m_newNumber;
    result.recordsRebuilt = rebuild;
    return result;
}

} // namespace

// Width rules: type 24 gets 4 or 8. Length types take the given width clamped to 1..255 when it is
// positive. Types with a fixed size use that size, and a formula with width 0 gets 20 for 41 and 0
// for 40. Everything else is clamped to 0..255.
FieldDef newFieldDef(int type, int width)
{
    FieldDef d;
    d.setType(quint8(type));
    d.setI32(FieldDef::WorkValueOff, -1);
    const int fixed = fieldtypes::fixedSize(type, 0, quint8(width), 0);
    if (type == 24)
        d.setWidth(width == 4 ? 4 : 8);
    else if (typeHasLength(type) && width > 0)
        d.setWidth(quint8(std::clamp(width, 1, 255)));
    else if (fixed > 0)
        d.setWidth(quint8(fixed));
    else if (isFormula(type) && width == 0)
        d.setWidth(type == 41 ? 20 : 0);
    else
        d.setWidth(quint8(std::clamp(width, 0, 255)));
    // Sets the alignment byte per type, 1 for one group and 2 for the other. Types 30 and 31 also
    // get flags2 0x24.
    switch (type) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 10:
    case 11:
    case 34:
    case 99:
        d.setU8(FieldDef::AlignOff, 1);
        break;
    case 26:
    case 27:
    case 28:
    case 40:
    case 41:
    case 50:
        d.setU8(FieldDef::AlignOff, 2);
        break;
    case 30:
    case 31:
        d.setU8(FieldDef::AlignOff, 2);
        d.setU8(FieldDef::Flags2Off, 0x24);
        break;
    default:
        break;
    }
    if (type == 7) {
        d.setI32(FieldDef::Value32Off, 2);
        d.setU8(FieldDef::Flags1Off, 0x08);
    } else if (type == 28) {
        d.setI32(FieldDef::Value32Off, 15);
    } else if (type == 24) {
        d.setU8(FieldDef::CaptionPosOff, 1); // caption above the list
    }
    return d;
}

// An unchanged type keeps the whole definition, with only the width changed for length types and
// type 24. A changed type starts from newFieldDef and carries over the key, position, column
// width, grid column, tab order, caption positions and the two flags named below.
FieldDef retypedFieldDef(const FieldDef& old, int type, int width)
{
    if (old.type() == type) {
        FieldDef d = old;
        if ((typeHasLength(type) && width > 0) || type == 24)
            d.setWidth(quint8(type == 24 ? (width == 4 ? 4 : 8) : std::clamp(width, 1, 255)));
        return d;
    }
    FieldDef d = newFieldDef(type, width);
    for (int off : {int(FieldDef::PosXOff), int(FieldDef::PosYOff), int(FieldDef::ColumnWidthOff)})
        d.setU16(off, old.u16(off));
    d.setKey(old.key());
    for (int off : {int(FieldDef::GridColumnOff), int(FieldDef::TabOrderOff),
                    int(FieldDef::CaptionPosOff), int(FieldDef::LabelCaptionOff)})
        d.setU8(off, old.u8(off));
    // Hidden on the edit screen and the global flag stay with the field.
    d.setU8(FieldDef::Flags1Off, quint8(d.flags1() | (old.flags1() & 0x40)));
    d.setU8(FieldDef::Flags3Off, quint8(old.flags3() & FieldDef::kGlobalBit));
    return d;
}

RestructureResult restructureFields(AddressFile& file, const std::vector<NewFieldRow>& rows,
                                    const RestructureOptions& options)
{
    return Restructurer(file, rows, options).run();
}

// Entries with type -1 are submenu headers, and the third member names the header an entry belongs
// under. The list is built once and kept.
const std::vector<FieldTypeMenuItem>& fieldTypeMenu()
{
    static const std::vector<FieldTypeMenuItem> kMenu = {
        {"&Standaard", 0, nullptr},
        {"Gr&oot tekstveld", 7, nullptr},
        {"&Postcode", 37, nullptr},
        {"Streepjesc&ode", 38, nullptr},
        {"&Numeriek", -1, nullptr},
        {"&Cijfers", 32, "&Numeriek"},
        {"&Gehele getallen", 26, "&Numeriek"},
        {"&Reële getallen", 27, "&Numeriek"},
        {"G&eld", 28, "&Numeriek"},
        {"&Formule", 41, nullptr},
        {"&Autonummering", -1, nullptr},
        {"&Oplopend", 30, "&Autonummering"},
        {"&Aflopend", 31, "&Autonummering"},
        {"&Datum", 33, nullptr},
        {"&Tijd", 34, nullptr},
        {"Tijdstem&pel", -1, nullptr},
        {"&Record laatst bewerkt", 36, "Tijdstem&pel"},
        {"&Aanmaak record", 35, "Tijdstem&pel"},
        {"&Logisch", -1, nullptr},
        {"&Klikbox (uit)", 5, "&Logisch"},
        {"Klik&box (aan)", 6, "&Logisch"},
        {"&Nee/Ja", 3, "&Logisch"},
        {"&Ja/Nee", 4, "&Logisch"},
        {"Keu&zelijst", 25, nullptr},
        {"S&electielijst", 24, nullptr},
        {"&Memo", 10, nullptr},
        {"&Grafisch", 11, nullptr},
        {"Re&cord Alleen Lezen", 99, nullptr},
    };
    return kMenu;
}

bool typeHasLength(int type)
{
    switch (type) {
    case 0:
    case 7:
    case 15:
    case 64:
    case 26:
    case 32:
    case 38:
    case 41:
        return true;
    default:
        return false;
    }
}

// One row per field, each taken from itself with its definition and name and no mask or formula,
// as a starting list to edit.
std::vector<NewFieldRow> currentFieldRows(const AddressFile& file)
{
    std::vector<NewFieldRow> rows;
    for (int f = 1; f <= file.fieldCount(); ++f)
        rows.push_back({f, file.fields.at(f), file.fieldName(f), {}, {}, {}});
    return rows;
}

LongestValue longestValue(const AddressFile& file, int field)
{
    LongestValue out;
    if (!file.fields.isValid(field))
        return out;
    // Text-line fields are measured by stored text, others by display text.
    const bool text = fieldtypes::isTextLineType(file.fields.at(field).type());
    auto measure = [&](const TGegevens& rec) {
        return int(text ? rec.VeldStr(field).toText().size() : rec.PrintStr(field).size());
    };
    // A global field is measured only on the global record, and recordId keeps its default.
    if (file.fields.at(field).isGlobal()) {
        if (const TGegevens* g = file.globals.dataIfAny())
            out.length = measure(*g);
        return out;
    }
    for (int i = 1; i < file.records.count(); ++i) {
        const int n = measure(file.records.RecordAt(i));
        // Strictly longer wins, so of equal lengths the first record is reported.
        if (n > out.length) {
            out.length = n;
            out.recordId = file.records.RecordAt(i).RecID();
        }
    }
    return out;
}
