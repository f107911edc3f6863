/*
 * Turns records into the program's own clipboard text and back, pastes such text into an address
 * file, and writes records as plain text for other programs. write builds one header line (escaped
 * source folder, file ID and first record ID, then four items per field) and one line per record.
 * parse splits that into a RecordClipboard, which paste checks against the open file's field types
 * before handing each record's values to the local Paste helper. Paste keeps the choice items of
 * each field for the whole paste, so an item added for one record is found for the next. paste
 * logs the undo step itself, before or after the calls to Paste::into.
 */
#include "recordclipboard.h"

#include "choiceitems.h"

#include "core/addressfile.h"
#include "core/messageasker.h"
#include "core/texttofieldvalue.h"
#include "edit/recordedit.h"
#include "edit/undolist.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace recordclipboard {

namespace {

// Caps the field groups parse reads from a header; groups past the hundredth are ignored, and
// Paste::into then ignores their values too.
constexpr int kMaxListedFields = 100;
// Every header line must begin with this; its last character is the first item separator, so the
// escaped folder follows as item zero.
const QString kHeaderStart = QStringLiteral("#lX3$?");

// Eight upper-case hexadecimal digits, zero-padded; a negative value is read as unsigned, so -1
// gives FFFFFFFF and 255 gives 000000FF.
QString hex8(qint32 v)
{
    return QString::number(quint32(v), 16).toUpper().rightJustified(8, u'0');
}

// "?" separates the items of the header; one inside the folder name is written twice.
QString escapeHeaderItem(QString text)
{
    return text.replace(u'?', QStringLiteral("??"));
}

QStringList headerItems(QStringView header)
{
    QStringList items;
    QString item;
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (header[i] != u'?') {
            item += header[i];
        } else if (i + 1 < header.size() && header[i + 1] == u'?') {
            item += u'?';
            ++i;
        } else {
            items.append(item);
            item.clear();
        }
    }
    items.append(item);
    return items;
}

// Types whose values travel with a dot as decimal mark: valueText and writeText turn commas into
// dots, and Paste::value turns dots back into the target file's separator.
bool commaBecomesDot(int type)
{
    // Formula texts (40, 41) keep their commas: they separate the arguments.
    return type == 27 || type == 28 || type == 50;
}

// Accepts CRLF, LF or CR breaks and drops trailing empty lines, so "a\r\nb\r\n" gives two lines,
// not three; an empty text gives an empty list.
QStringList splitLines(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// True for an empty view, since no character fails the test.
bool isHex(QStringView text)
{
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

} // namespace

// Keeps the input order, drops invalid field numbers and fields of type 255, and keeps duplicates.
QList<int> copyableFields(const AddressFile& file, const QList<int>& fields)
{
    QList<int> out;
    for (int f : fields)
        if (file.fields.isValid(f) && file.fields.at(f).type() != 255)
            out.append(f);
    return out;
}

QString valueText(const AddressFile& file, int index, int field)
{
    // The value is read from the record whose index CalcMRec returns for this record and field,
    // not directly from the record at index.
    const int holder = file.recordNummer.CalcMRec(file, index, field);
    QString text = file.records.RecordAt(holder).StraightStr(field, 1 | 0x80);
    if (text.size() > 2000 && file.fields.at(field).type() == 24)
        text.truncate(2000);
    if (commaBecomesDot(file.fields.at(field).type()))
        text.replace(u',', u'.');
    return text;
}

QString write(const AddressFile& file, const QString& folder, const QList<int>& indexes,
              const QList<int>& fieldsIn)
{
    // Unusable fields are filtered first, so the header and every value line list the same fields;
    // with no record or no usable field the result is empty, which parse rejects.
    const QList<int> fields = copyableFields(file, fieldsIn);
    if (indexes.isEmpty() || fields.isEmpty())
        return {};
    // A non-empty folder gets a trailing slash so sideFileBase can later split the key into folder
    // and 16 digits; an empty folder leaves a key of just the digits.
    QString dir = folder;
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    // Folder, file ID and the first copied record's ID have no separator between them, so parse
    // reads them as one item, the source key; isSameFile and sideFileBase take the digits from its
    // end.
    QString out = kHeaderStart + escapeHeaderItem(dir) + hex8(file.header.fileId()) +
                  hex8(file.records.RecordAt(indexes.first()).RecID());
    for (int f : fields) {
        const FieldDef& d = file.fields.at(f);
        // The fourth item carries value32 of the field definition; for types 10 and 11 a value
        // below 1 is replaced by the field key, whose low byte sideFileBase turns into the side
        // file's suffix.
        qint32 fourth = d.value32();
        if ((d.type() == 10 || d.type() == 11) && fourth < 1)
            fourth = d.key();
        out += u'?' + QString::number(f) + u'?' + QString::number(d.type()) + u'?' +
               QString::number(d.width()) + u'?' + QString::number(fourth);
    }
    // Each record starts on a new line and ends with kRecordEnd, its values joined by
    // kValueSeparator in header order.
    for (int index : indexes) {
        out += QStringLiteral("\r\n");
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out += QStringView(kValueSeparator);
            out += valueText(file, index, fields[i]);
        }
        out += QStringView(kRecordEnd);
    }
    return out;
}

std::optional<RecordClipboard> parse(const QString& text)
{
    const QStringList lines = splitLines(text);
    // A header and at least one record line are needed; anything else is not clipboard text, and
    // paste then classifies it with otherTextCode.
    if (lines.size() < 2 || !lines[0].startsWith(kHeaderStart))
        return std::nullopt;
    RecordClipboard clip;
    const QStringList items = headerItems(QStringView(lines[0]).mid(kHeaderStart.size()));
    clip.sourceKey = items.value(0);
    // Fields are read in groups of four items after the source key; an incomplete last group is
    // dropped, and toInt gives 0 for a non-numeric item.
    for (qsizetype i = 1; i + 3 < items.size() + 0 && clip.fields.size() < kMaxListedFields;
         i += 4) {
        ClipboardField f;
        f.number = items[i].toInt();
        f.type = items[i + 1].toInt();
        f.width = items[i + 2].toInt();
        f.fourth = items[i + 3].toInt();
        clip.fields.append(f);
    }
    // pending collects the lines of one record; open says the line before had no end marker yet.
    QString pending;
    bool open = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // A value with a bare line break spans lines: they are joined until the end marker.
        pending = open ? pending + QStringLiteral("\r\n") + lines[i] : lines[i];
        // Text after the end marker on the same line is discarded; the part before it is split
        // into values.
        const qsizetype end = pending.indexOf(QStringView(kRecordEnd));
        if (end < 0) {
            open = true;
            continue;
        }
        open = false;
        clip.records.append(pending.left(end).split(QString::fromUtf16(kValueSeparator)));
    }
    // A last record without end marker is kept with all its text.
    if (open)
        clip.records.append(pending.split(QString::fromUtf16(kValueSeparator)));
    return clip;
}

// Five or more lines always mean a table. Fewer lines go into a cell when there is only one, or
// when the text has under three commas, under two semicolons and under three tabs: three lines
// with two commas give IntoCell, with three commas TextImport.
int otherTextCode(const QString& text)
{
    const QStringList lines = splitLines(text);
    if (lines.size() >= 5)
        return PasteResult::TextImport;
    if (lines.size() <= 1 ||
        (text.count(u',') < 3 && text.count(u';') < 2 && text.count(u'\t') < 3))
        return PasteResult::IntoCell;
    return PasteResult::TextImport;
}

bool isSameFile(const RecordClipboard& clip, const AddressFile& file)
{
    const QString& key = clip.sourceKey;
    // The file ID is the first 8 of the last 16 characters of the key, compared without case; a
    // key shorter than 16 never matches.
    return key.size() >= 16 &&
           key.mid(key.size() - 16, 8).compare(hex8(file.header.fileId()), Qt::CaseInsensitive) ==
               0;
}

QString sideFileBase(const RecordClipboard& clip, const ClipboardField& field)
{
    const QString& key = clip.sourceKey;
    // The key must end in 16 hexadecimal digits with at least one folder character before them.
    if (key.size() < 17 || !isHex(QStringView(key).right(16)))
        return {};
    const QString folder = key.left(key.size() - 16);
    // Only a plain absolute folder: no "..", no doubled or relative parts.
    if (!folder.startsWith(u'/') || !folder.endsWith(u'/') ||
        (folder != QStringLiteral("/") && QDir::cleanPath(folder) + u'/' != folder))
        return {};
    // A negative fourth item gives no name; otherwise its low byte becomes two upper-case digits,
    // so 10 gives "0A" and 0x1A3 gives "A3".
    if (field.fourth < 0)
        return {};
    const QString suffix =
        QString::number(field.fourth & 0xFF, 16).toUpper().rightJustified(2, u'0');
    return key + suffix;
}

bool isRegularSideFile(const QString& path)
{
    const QFileInfo info(path);
    // A symbolic link is refused even when it points to a regular file.
    return info.exists() && info.isFile() && !info.isSymLink();
}

QString pasteQuestion(bool newRecords)
{
    return newRecords ? QStringLiteral("Gegevens van klembord in nieuwe records plakken ?")
                      : QStringLiteral("Klembord record in huidig record plakken ?");
}

namespace {

// Applies clipboard values to records of the editor's file; one instance serves every record of a
// single paste.
class Paste
{
public:
    Paste(RecordEditor& editor, const RecordClipboard& clip, SideFileCopier* copier)
        : m_editor(editor), m_file(editor.file()), m_clip(clip), m_copier(copier),
          m_sameFile(isSameFile(clip, editor.file()))
    {}

    void into(int index, const QStringList& values);

private:
    void value(int index, const ClipboardField& f, const QString& text);

    RecordEditor& m_editor;
    AddressFile& m_file;
    const RecordClipboard& m_clip;
    SideFileCopier* m_copier;
    bool m_sameFile;
    // Per field, the choice item texts mapped to their IDs, loaded on the field's first value and
    // extended as items are added.
    QHash<int, QHash<QString, int>> m_items;
};

void Paste::into(int index, const QStringList& values)
{
    if (m_editor.isRecordReadOnly(index))
        return;
    // Values pair with listed fields by position, and the surplus of the longer list is ignored.
    // Empty values, fields absent here, read-only fields and fields showing a master value are
    // skipped and keep their content.
    for (qsizetype i = 0; i < m_clip.fields.size() && i < values.size(); ++i) {
        const ClipboardField& f = m_clip.fields[i];
        if (values[i].isEmpty() || !m_file.fields.isValid(f.number) ||
            m_editor.isFieldReadOnly(index, f.number) ||
            m_file.records.RecordAt(index).showsMasterValue(f.number))
            continue;
        value(index, f, values[i]);
    }
}

void Paste::value(int index, const ClipboardField& f, const QString& text)
{
    const int field = f.number;
    const int type = m_file.fields.at(field).type();
    TGegevens& rec = m_file.records.RecordAt(index);
    QString stored;
    switch (type) {
    case 10:
    case 11: {
        // The value is a state number; zero, negative or non-numeric states, a missing source key
        // or copier, or a failed copy leave the field unchanged and log nothing.
        const int state = text.toInt();
        if (state <= 0 || m_clip.sourceKey.isEmpty() || !m_copier)
            return;
        const QString base = sideFileBase(m_clip, f);
        if (base.isEmpty() || !m_copier->copySideFile(base, state, index, field))
            return;
        stored = QString::number(state);
        break;
    }
    case 24:
    case 25: {
        auto it = m_items.find(field);
        if (it == m_items.end())
            it = m_items.insert(field, choiceitems::itemsOf(m_file, field));
        const QStringList parts = type == 24 ? text.split(QChar(3)) : QStringList{text};
        quint64 bits = 0;
        int item = 0;
        for (const QString& part : parts) {
            // An unknown text is added as a new item only when pasting from another file; within
            // the same file it is dropped.
            int id = it->value(part, 0);
            if (id == 0 && !m_sameFile && !part.isEmpty()) {
                id = choiceitems::addItem(m_file, field, part);
                if (id > 0)
                    it->insert(part, id);
            }
            // Type 24 stores a bit set: ID 1 sets bit 0 and ID 3 bit 2, so IDs 1 and 3 give 5; IDs
            // above 64 are lost. For type 25 the last known item wins.
            if (id > 0 && type == 24 && id <= 64)
                bits |= quint64(1) << (id - 1);
            else if (id > 0)
                item = id;
        }
        stored = type == 24 ? (bits ? QString::number(bits) : QString())
                            : (item ? QString::number(item) : QString());
        break;
    }
    case 30:
    case 31:
        // Types 30 and 31 are pasted only into a field whose current value reads as integer zero.
        if (rec.VeldStr(field).toInteger() != 0)
            return;
        [[fallthrough]];
    default: {
        QString plain = text;
        if (type == 0 || type == 7 || type == 15 || type == 64 || type == 41)
            plain.replace(QStringLiteral("\u00FF\u00FE"), QStringLiteral("\r\n"));
        // Dates are written day-month-year, whatever the field's own order.
        const int fieldArg = type == 33 ? (kDateOrderBit | 0) : field;
        // Formula texts of types 40 and 41 are stored as they come; other types go through
        // TextToFieldValue, told whether the source is another file.
        stored = type == 40 || type == 41 ? plain
                                          : TextToFieldValue(plain, type, fieldArg, !m_sameFile,
                                                             &rec, m_file.numberFormat);
        // After conversion every dot becomes the file's own decimal separator, so 12.5 is stored
        // as 12,5 where that separator is a comma.
        if (commaBecomesDot(type))
            stored.replace(u'.', m_file.numberFormat.decimalSeparator);
        break;
    }
    }
    // The converted text is the stored form, as an import writes it; the undo entry of the
    // paste was written before.
    m_editor.undo().LogFieldChange(m_file, index, field, stored, false);
}

} // namespace

PasteResult paste(RecordEditor& editor, const QString& text, int currentIndex, MessageAsker* ask,
                  SideFileCopier* copier)
{
    PasteResult result;
    // Text not in the clipboard format returns at once with its otherTextCode; nothing is asked or
    // changed.
    const std::optional<RecordClipboard> clip = parse(text);
    if (!clip) {
        result.code = otherTextCode(text);
        return result;
    }
    AddressFile& file = editor.file();
    // Only the first listed field must exist here; later missing fields are skipped during the
    // paste.
    if (clip->fields.isEmpty() || !file.fields.isValid(clip->fields.first().number)) {
        result.code = PasteResult::LayoutMismatch;
        return result;
    }
    // Any existing field whose type differs stops the whole paste before the question.
    for (const ClipboardField& f : clip->fields)
        if (file.fields.isValid(f.number) && file.fields.at(f.number).type() != f.type) {
            result.code = PasteResult::TypeMismatch;
            return result;
        }
    // Several records always become new records; a single one goes into the current record only
    // when currentIndex names an existing record.
    const bool newRecords = clip->records.size() > 1 || !file.records.isRecord(currentIndex);
    if (ask) {
        MessageRequest q;
        q.title = QStringLiteral("Record(s) plakken");
        q.text = pasteQuestion(clip->records.size() > 1);
        q.options = messageoption::kYesNo | messageoption::kQuestion;
        q.defaultResult = MessageResult::Yes;
        if (ask->ask(q).result != MessageResult::Yes) {
            result.code = PasteResult::Declined;
            return result;
        }
    }
    result.code = PasteResult::Pasted;
    // A read-only file still reports Pasted, but nothing is changed or logged.
    if (editor.isFileReadOnly())
        return result;
    Paste paste(editor, *clip, copier);
    UndoList& undo = editor.undo();
    // The undo entry with the affected fields is logged before the values change, so it holds the
    // old content.
    if (!newRecords) {
        QList<int> fields;
        for (const ClipboardField& f : clip->fields)
            if (file.fields.isValid(f.number))
                fields.append(f.number);
        undo.LogRecord(file, UndoCode::PasteRecord, currentIndex, fields);
        paste.into(currentIndex, clip->records.first());
        result.changedIndex = currentIndex;
        return result;
    }
    // The new records are logged together as one undo step after they are filled.
    for (const QStringList& values : clip->records) {
        const int index = editor.newRecord();
        paste.into(index, values);
        result.newIndexes.append(index);
    }
    undo.LogNewRecords(file, result.newIndexes);
    return result;
}

QString writeText(const AddressFile& file, const QList<int>& indexes, const QList<int>& fields,
                  int separator, bool quotes, bool removeLineBreaks, bool header)
{
    static const QString separators[] = {QStringLiteral(";"), QStringLiteral(";"),
                                         QStringLiteral("\t"), QStringLiteral(" "),
                                         QStringLiteral(",")};
    // Out-of-range separators are clamped: 7 becomes 4, a comma, and -3 becomes 0, one value per
    // line; index 0 never serves as a separator.
    const int sepIndex = qBound(0, separator, 4);
    const QString& sep = separators[sepIndex];
    if (sepIndex == 0)
        quotes = false;
    // LF CR and form feed count as single breaks too, so each break of any form becomes exactly
    // two blanks.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n\r|\r|\n|\f"));
    const auto quoted = [](int type) {
        switch (type) {
        case 0:
        case 7:
        case 15:
        case 24:
        case 25:
        case 32:
        case 37:
        case 38:
        case 64:
            return true;
        default:
            return false;
        }
    };
    QStringList lines;
    // Every valid field of every record on its own line as PrintStr, with no header, quotes or
    // line-break handling.
    if (sepIndex == 0) {
        for (int index : indexes)
            for (int f : fields)
                if (file.fields.isValid(f))
                    lines.append(file.records.RecordAt(file.recordNummer.CalcMRec(file, index, f))
                                     .PrintStr(f));
        return lines.join(QStringLiteral("\r\n"));
    }
    if (header) {
        QStringList names;
        for (int f : fields) {
            const QString name = file.plainFieldName(f);
            names.append(quotes ? u'"' + name + u'"' : name);
        }
        lines.append(names.join(sep));
    }
    for (int index : indexes) {
        QStringList values;
        for (int f : fields) {
            if (!file.fields.isValid(f))
                continue;
            const int type = file.fields.at(f).type();
            const TGegevens& rec =
                file.records.RecordAt(file.recordNummer.CalcMRec(file, index, f));
            // With quotes, types 0, 7 and 64 use the stored text instead of the printed form.
            QString v = quotes && (type == 0 || type == 7 || type == 64) ? rec.VeldStr(f).toText()
                                                                         : rec.PrintStr(f);
            if (commaBecomesDot(type) || type == 40 || type == 41)
                v.replace(u',', u'.');
            // After the breaks become two blanks, characters up to code 32 are trimmed at both
            // ends, so "\r\nabc \t" gives "abc".
            if (removeLineBreaks) {
                v.replace(breaks, QStringLiteral("  "));
                qsizetype a = 0, b = v.size();
                while (a < b && v[a].unicode() <= 32)
                    ++a;
                while (b > a && v[b - 1].unicode() <= 32)
                    --b;
                v = v.mid(a, b - a);
            }
            values.append(quotes && quoted(type) ? u'"' + v + u'"' : v);
        }
        lines.append(values.join(sep));
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace recordclipboard
