/*
 * Reads and writes a field's barcode settings through TKixBarCode, a named view over the field's
 * stored block, and builds a barcode field's text from source fields of a record. Settings live in
 * three places: the block in the field table, the QR bit in the field's flag byte at Flags65Off,
 * and the "QRC" or "KIX" option keyed by the field key. composedBarcode builds the value.
 * ComposeBarcode stores it straight into the record, composeAfterEdit reruns it for fields that
 * follow an edited field, and composeBarcodes sends it through the editor as one undo group.
 * storeBarcodeSettings writes the block, the bit and the matching option, giving the field a key
 * first.
 */
#include "barcode.h"

#include "core/addressfile.h"
#include "core/ansi.h"
#include "edit/recordedit.h"
#include "edit/undolist.h"

#include <cstring>

namespace {

// Field type numbers: a postcode source loses its first blank, and only fields of type 38 carry
// barcode settings.
constexpr int kPostcodeType = 37;
constexpr int kBarcodeType = 38;

} // namespace

TKixBarCode::TKixBarCode()
{
    // Only the font name and size are set here; the rest of the block stays as the block type
    // constructs it.
    FontRecord f;
    f.setName(QStringLiteral("KIX Barcode"));
    f.setPointSize(10);
    setLetter(f);
}

int TKixBarCode::aantal() const
{
    // The stored count is clamped to 0..kBarcodeMaxSources, so loops over sourceField(i) stay
    // within the source table; a stored 200, for example, reads as kBarcodeMaxSources.
    return qBound(0, int(m_block.i32(FieldTable::BarcodeCountOff)), FieldTable::kBarcodeMaxSources);
}

void TKixBarCode::setSource(int i, int field, quint8 options)
{
    // Each source takes two bytes: the field number at offset 2*i and its option bits right after
    // it. The field number is cut to 8 bits.
    m_block.setU8(FieldTable::BarcodeSourcesOff + 2 * i, quint8(field));
    m_block.setU8(FieldTable::BarcodeSourcesOff + 2 * i + 1, options);
}

QChar TKixBarCode::LeadChar() const
{
    const char c = char(m_block.u8(FieldTable::BarcodeLeadCharOff));
    // A zero byte means no lead character; any other byte is decoded through the ANSI code page.
    return c ? ansi::decode(&c, 1).at(0) : QChar();
}

void TKixBarCode::setLeadChar(QChar c)
{
    // The character is stored upper-cased and ANSI-encoded, keeping the first byte. A null QChar
    // stores 0, which LeadChar reads back as none.
    const QByteArray b = c.isNull() ? QByteArray(1, '\0') : ansi::encode(QString(c).toUpper());
    m_block.setU8(FieldTable::BarcodeLeadCharOff, quint8(b.at(0)));
}

FontRecord TKixBarCode::letter() const
{
    FontRecord f;
    f.assign(m_block.data() + FieldTable::BarcodeFontOff);
    return f;
}

void TKixBarCode::setLetter(const FontRecord& f)
{
    // Writes the same 44 bytes at the font offset that letter() reads back through
    // FontRecord::assign.
    std::memcpy(m_block.data() + FieldTable::BarcodeFontOff, f.data(), 44);
}

bool isBarcodeField(const AddressFile& file, int field)
{
    return file.fields.isValid(field) && file.fields.at(field).type() == kBarcodeType;
}

bool isQrField(const AddressFile& file, int field)
{
    // setQrSettings and storeBarcodeSettings set or clear this bit; a field without barcode
    // settings is never a QR field.
    return isBarcodeField(file, field) &&
           (file.fields.at(field).u8(FieldDef::Flags65Off) & FieldTable::kQrBit);
}

std::optional<TKixBarCode> barcodeSettings(const AddressFile& file, int field)
{
    // Nothing is returned for a field that is not a barcode field or has no stored block.
    if (!isBarcodeField(file, field) || !file.fields.barcode(field))
        return std::nullopt;
    return TKixBarCode(*file.fields.barcode(field));
}

QrSettings qrSettings(const AddressFile& file, int field)
{
    QrSettings s;
    // An invalid field reads the option under key 0. The three tab-separated numbers each keep the
    // QrSettings default when they are missing or out of range: "4\t9\t30" gives quiet zone 4,
    // encoding 0 (since 9 > 5) and size 30.
    const qint32 key = file.fields.isValid(field) ? file.fields.at(field).key() : 0;
    const QStringList parts = file.options.value(QStringLiteral("QRC"), key).split(u'\t');
    bool ok = false;
    int v = parts.value(0).toInt(&ok);
    if (ok && v >= 0 && v <= 20)
        s.quietZone = v;
    v = parts.value(1).toInt(&ok);
    if (ok && v >= 0 && v <= 5)
        s.encoding = v;
    v = parts.value(2).toInt(&ok);
    if (ok && v >= 10 && v <= 200)
        s.sizeMm = v;
    return s;
}

void setQrSettings(AddressFile& file, int field, const QrSettings& s)
{
    // Clamps each value to the range qrSettings accepts, so a stored value reads back as written.
    const QString value = QStringLiteral("%1\t%2\t%3")
                              .arg(qBound(0, s.quietZone, 20))
                              .arg(qBound(0, s.encoding, 5))
                              .arg(qBound(10, s.sizeMm, 200));
    // Unlike qrSettings, this calls at(field) without a validity check, so the field must be
    // valid.
    file.options.SetData(QStringLiteral("QRC"), file.fields.at(field).key(), value);
}

int kixWhiteSpace(const AddressFile& file, int field)
{
    if (!file.fields.isValid(field))
        return 0;
    bool ok = false;
    // Only the first part of the "KIX" option counts; anything that is not a positive number gives
    // 0, meaning no white space.
    const int v =
        file.options.part(QStringLiteral("KIX"), file.fields.at(field).key(), 0).toInt(&ok);
    return ok && v > 0 ? v : 0;
}

QString KixStr(const AddressFile& file, int recordIndex, int field)
{
    const auto settings = barcodeSettings(file, field);
    if (!settings || !file.records.isRecord(recordIndex))
        return QString();
    QString text = file.records.RecordAt(recordIndex).PrintStr(field);
    const QChar lead = settings->LeadChar();
    // The lead character goes on both sides only when kLeadCharOn is set and a character is
    // stored: "*" around "1234AB" gives "*1234AB*".
    if ((settings->Opties() & TKixBarCode::kLeadCharOn) && !lead.isNull())
        text = lead + text + lead;
    return text;
}

std::optional<QString> composedBarcode(const AddressFile& file, int field, int recordIndex)
{
    const auto settings = barcodeSettings(file, field);
    if (!settings || !file.records.isRecord(recordIndex))
        return std::nullopt;
    const TGegevens& rec = file.records.RecordAt(recordIndex);
    const bool completeOnly = settings->Opties() & TKixBarCode::kCompleteOnly;
    const int n = settings->aantal();
    QString text;
    bool complete = true;
    bool joined = true;
    // Each source gives its trimmed print text. A postcode field loses its first blank ("1234 AB"
    // becomes "1234AB"), and the text is cut to its last word when bits 0..2 equal
    // kSourceLastWord.
    for (int i = 0; i < n; ++i) {
        const int source = settings->sourceField(i);
        const quint8 opts = settings->sourceOptions(i);
        QString s = file.fields.isValid(source) ? rec.PrintStr(source).trimmed() : QString();
        if (file.fields.isValid(source) && file.fields.at(source).type() == kPostcodeType) {
            const qsizetype blank = s.indexOf(u' ');
            if (blank >= 0)
                s.remove(blank, 1);
        }
        if ((opts & 0x7) == TKixBarCode::kSourceLastWord) {
            const qsizetype blank = s.lastIndexOf(u' ');
            if (blank >= 0)
                s = s.mid(blank + 1);
        }
        if (!s.isEmpty()) {
            if (opts & TKixBarCode::kSourceSpace) {
                text += u' ' + s;
                // Once any part is joined by a blank, the separator stripping at the end is
                // skipped so that the blanks stay.
                joined = false;
            } else if (opts & TKixBarCode::kSourceX) {
                text += u'X' + s;
            } else {
                text += s;
            }
            continue;
        }
        // A missing optional part between two blank-separated parts keeps the code complete.
        const bool optionalGap = !text.isEmpty() && i + 1 < n && completeOnly &&
                                 (opts & TKixBarCode::kSourceSpace) &&
                                 (settings->sourceOptions(i + 1) & TKixBarCode::kSourceSpace);
        // Any other empty source makes the code incomplete. With three blank-joined sources and
        // complete-only on, an empty middle part still passes. An empty first part fails, because
        // text is still empty.
        if (!optionalGap)
            complete = false;
    }
    // With complete-only on, a gap returns nothing and the stored value stays as it is; otherwise
    // the partial text is used.
    if (completeOnly && !complete)
        return std::nullopt;
    if (joined) {
        static const QString separators = QStringLiteral(" ,.;\"-/()");
        // Removes blanks, commas, dots, semicolons, quotes, dashes, slashes and parentheses:
        // "1234AB-12" becomes "1234AB12".
        text.removeIf([](QChar c) { return separators.contains(c); });
    }
    if (file.fields.at(field).flags1() & 0x20)
        text = text.toUpper();
    return text;
}

bool ComposeBarcode(AddressFile& file, int field, int recordIndex)
{
    const auto value = composedBarcode(file, field, recordIndex);
    if (!value)
        return false;
    // Stores directly in the record, not through the RecordEditor path that composeBarcodes uses.
    return file.records.RecordAt(recordIndex).SetVeldStr(field, *value);
}

int composeAfterEdit(AddressFile& file, int recordIndex, int changedField)
{
    int composed = 0;
    for (int f = 1; f <= file.fieldCount(); ++f) {
        const auto settings = barcodeSettings(file, f);
        // Skips fields without barcode settings, global fields and fields with no sources.
        if (!settings || file.fields.at(f).isGlobal() || settings->aantal() == 0)
            continue;
        bool follows = false;
        for (int i = 0; i < settings->aantal(); ++i)
            follows = follows || settings->sourceField(i) == changedField;
        const BarcodeCopy mode = settings->copyMode();
        const bool empty = file.records.RecordAt(recordIndex).PrintStr(f).isEmpty();
        // A field is composed only when one of its sources is the changed field and its copy mode
        // is Always, or WhenEmpty while its current text is empty. Never composes nothing here.
        if (follows && (mode == BarcodeCopy::Always || (mode == BarcodeCopy::WhenEmpty && empty)))
            composed += ComposeBarcode(file, f, recordIndex) ? 1 : 0;
    }
    return composed;
}

void storeBarcodeSettings(AddressFile& file, int field, const TKixBarCode& settings, bool qr,
                          const QrSettings& q, int kixTenths)
{
    // The option store keys settings by field key; a field without one gets the next key.
    if (file.fields.at(field).key() == 0) {
        // Keys start at 1, because 0 means no key; the file's next key then moves past the one
        // given.
        const qint32 next = qMax(1, file.settings.nextFieldKey());
        file.fields.at(field).setKey(next);
        file.settings.setNextFieldKey(next + 1);
    }
    const qint32 key = file.fields.at(field).key();
    TKixBarCode kix = settings;
    // A QR field clears both "no font" option bits.
    if (qr)
        kix.setOpties(kix.Opties() &
                      quint8(~(TKixBarCode::kNoFontOnLabels | TKixBarCode::kNoFontInLists)));
    file.fields.setBarcode(field, kix.block());
    FieldDef& def = file.fields.at(field);
    def.setI32(FieldDef::WorkValueOff, qMax(0, def.i32(FieldDef::WorkValueOff)));
    const quint8 flags = def.u8(FieldDef::Flags65Off);
    if (qr) {
        def.setU8(FieldDef::Flags65Off, flags | FieldTable::kQrBit);
        // A QR field drops any "KIX" option; a plain barcode field, further down, drops "QRC".
        file.options.DelData(QStringLiteral("KIX"), key);
        QrSettings stored = q;
        stored.sizeMm = qMax(10, q.sizeMm); // the smallest code is 10 mm
        setQrSettings(file, field, stored);
        return;
    }
    def.setU8(FieldDef::Flags65Off, flags & quint8(~FieldTable::kQrBit));
    file.options.DelData(QStringLiteral("QRC"), key);
    // The white space is rounded down to a multiple of 5 and capped at 100: 37 becomes 35, and 120
    // becomes 100. It is stored only when above 0 and kNoFontInLists is off.
    const int tenths = qBound(0, kixTenths / 5 * 5, 100);
    if (tenths > 0 && !(kix.Opties() & TKixBarCode::kNoFontInLists))
        file.options.SetData(QStringLiteral("KIX"), key, QString::number(tenths));
    else
        file.options.DelData(QStringLiteral("KIX"), key);
}

int composeBarcodes(RecordEditor& editor, int field, const std::vector<int>& records)
{
    AddressFile& file = editor.file();
    UndoList& undo = editor.undo();
    const qsizetype linesBefore = undo.lines().size();
    // Opens its own group only when no caller's group is open; otherwise the lines join the
    // caller's group.
    const bool grouping = !undo.inGroup();
    if (grouping)
        undo.beginGroup();
    int changed = 0;
    for (const int index : records) {
        const auto value = composedBarcode(file, field, index);
        // Skips records whose value cannot be composed or already matches, so unchanged records
        // add no undo lines.
        if (!value || UndoList::valueText(file.records.RecordAt(index), field) == *value)
            continue;
        const EditOutcome out = editor.commitText(index, field, *value, EditSource::Import);
        if (out.changed)
            ++changed;
    }
    if (grouping) {
        const int lines = int(undo.lines().size() - linesBefore);
        // Logs one special-operation group covering the lines added, or cancels the group when
        // nothing was logged.
        if (lines > 0)
            undo.LogGroup(UndoCode::SpecialOperation, lines, QStringLiteral("Update Streepjescode"),
                          int(records.size()), 1);
        else
            undo.cancelGroup();
    }
    return changed;
}
