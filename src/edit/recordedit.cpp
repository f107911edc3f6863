/*
 * Implements the single path that stores typed values, together with the read-only rules that
 * guard it. commitText checks the field and the record, applies the capitalisation rule, validates
 * through checkInput, settles a uniqueness conflict through CheckUnique, and stores through the
 * undo list's LogFieldChange. After a change it stamps the edit fields, calls the change hook and
 * runs auto-fill. Query-form input goes to commitQuery instead, which stores criteria in record 0,
 * or in the option store for automatic types. refuse packs a refusal and shows its message only
 * for edit-screen and grid input.
 */
#include "recordedit.h"

#include "autofill.h"

#include "core/addressfile.h"
#include "core/clock.h"
#include "core/dateformat.h"
#include "core/dosdatetime.h"
#include "search/selection.h"
#include "undolist.h"

namespace {

// Stamps and formulas hold no typed value: on the query form their criterion lives in the
// option store.
bool isAutomaticType(int type)
{
    return type == 35 || type == 36 || type == 55 || type == 56 || type == 40 || type == 41;
}

// Dutch name prefixes ("tussenvoegsels") are written small inside a name: "Peters, Emma van
// der", "Jansen in 't Veld".
bool isNamePrefix(const QString& word)
{
    // Matching is exact and case-sensitive, so "Van" is not a prefix.
    static const char16_t* const kPrefixes[] = {u"aan", u"bij", u"d'",   u"de",  u"den", u"der",
                                                u"des", u"du",  u"het",  u"in",  u"l'",  u"la",
                                                u"le",  u"op",  u"over", u"'s",  u"'t",  u"te",
                                                u"ten", u"ter", u"uit",  u"van", u"voor"};
    for (const char16_t* p : kPrefixes)
        if (word == QStringView(p))
            return true;
    return false;
}

// The words of a text: runs of letters, digits and apostrophes.
QStringList wordsOf(const QString& text)
{
    QStringList words;
    QString word;
    for (QChar c : text) {
        // The apostrophe belongs to the word, so "'t" and "d'" each form one word that can match
        // the prefix list.
        if (c.isLetterOrNumber() || c == u'\'') {
            word += c;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

// The case rule "capitalise words" of a "Standaard" field: a word typed anew starts with a
// capital ("berg-jansen" becomes "Berg-Jansen"); a word the value held already and a name
// prefix in small letters inside the value stay as they are, so that an edit never changes
// what was not typed. A prefix that opens the value is a surname's first word ("De Vries").
// Letters after a digit or an apostrophe ("2de", "o'neill") stay as typed.
QString capitaliseWords(const QString& text, const QString& before)
{
    // Words of the old value stay as typed. Example: before "jan" and text "jan piet" gives "jan
    // Piet". The kept check is case-sensitive, so an old "Jan" does not protect a typed "jan".
    const QStringList kept = wordsOf(before);
    QString out;
    out.reserve(text.size());
    QString word;
    // `first` turns false after the first non-empty word. So "de vries" becomes "De Vries", but
    // "vries de" becomes "Vries de".
    bool first = true;
    const auto flush = [&] {
        if (!word.isEmpty() && !kept.contains(word) && (first || !isNamePrefix(word)) &&
            word[0].isLetter())
            word[0] = word[0].toUpper();
        if (!word.isEmpty())
            first = false;
        out += word;
        word.clear();
    };
    for (QChar c : text) {
        // Any other character, such as '-' or a space, ends a word and is copied through
        // unchanged; this is how "berg-jansen" gets two capitals.
        if (c.isLetterOrNumber() || c == u'\'') {
            word += c;
        } else {
            flush();
            out += c;
        }
    }
    flush();
    return out;
}

MessageRequest plainMessage(const QString& title, const QString& text)
{
    MessageRequest m;
    m.title = title;
    m.text = text;
    m.defaultResult = MessageResult::Yes;
    return m;
}

MessageRequest yesNo(const QString& title, const QString& text)
{
    MessageRequest m;
    m.title = title;
    m.text = text;
    m.options = messageoption::kYesNo | messageoption::kQuestion;
    // The default answer is No.
    m.defaultResult = MessageResult::No;
    return m;
}

} // namespace

RecordEditor::RecordEditor(AddressFile& file, UndoList& undo, MessageAsker* ask)
    : m_file(file), m_undo(undo), m_ask(ask)
{}

void RecordEditor::setFileFolder(const QString& folder)
{
    m_folder = folder;
    // A slash is appended so that side-file names can be added directly; an empty folder stays
    // empty.
    if (!m_folder.isEmpty() && !m_folder.endsWith(u'/'))
        m_folder += u'/';
}

EditOutcome RecordEditor::refuse(InputError error, const MessageRequest& request, EditSource source)
{
    EditOutcome out;
    out.error = error;
    out.request = request;
    out.message = request.text;
    // The message is shown only for interactive sources with an asker and a non-empty text;
    // otherwise the caller shows `request` itself, and messageShown tells which case applies.
    const bool interactive = source == EditSource::EditScreen || source == EditSource::Grid;
    if (m_ask && interactive && !request.text.isEmpty()) {
        m_ask->ask(request);
        out.messageShown = true;
    }
    return out;
}

EditOutcome RecordEditor::commitText(int recordIndex, int field, const QString& typed,
                                     EditSource source)
{
    // The field is checked before the query branch, so query criteria need a valid field too.
    if (!m_file.fields.isValid(field))
        return refuse(InputError::UnknownField,
                      plainMessage(QStringLiteral("Lumidex"),
                                   QStringLiteral("Veld %1 bestaat niet.").arg(field)),
                      source);
    if (source == EditSource::QueryForm)
        return commitQuery(field, typed);
    const QString name = m_file.plainFieldName(field);
    const QString title = QStringLiteral("Bewerken ") + name;
    if (!m_file.records.isRecord(recordIndex))
        return refuse(InputError::UnknownField,
                      plainMessage(title, QStringLiteral("Record bestaat niet meer.")), source);
    // Undo skips the read-only check, so it can always put back the old value.
    if (source != EditSource::Undo && isFieldReadOnly(recordIndex, field))
        return refuse(InputError::NoInput,
                      plainMessage(title, QStringLiteral("Veld \"") + name +
                                              QStringLiteral("\" is alleen lezen.")),
                      source);

    // A master field stores into the master record whose value it shows.
    const int target = m_file.recordNummer.CalcMRec(m_file, recordIndex, field);
    TGegevens& rec = m_file.records.RecordAt(target);
    const FieldDef& d = m_file.fields.at(field);
    QString text = typed;
    // Capitalisation compares against the target record's current text, so only newly typed words
    // change.
    if (d.type() == 0 && (d.flags1() & 0x04))
        text = capitaliseWords(text, rec.VeldStr(field).toText());

    EditOutcome out;
    InputCheck check = checkInput(m_file, field, text, &rec);
    if (check.error == InputError::NotUnique) {
        // Only a file with other records can hold the value twice; undo puts back what was.
        if (source != EditSource::Undo && m_file.records.recordCount() >= 2 && m_ask) {
            int other = -1;
            if (!CheckUnique(rec, check.text, field, m_ask, &other)) {
                out.error = InputError::NotUnique;
                out.request = check.message;
                out.message = check.message.text;
                out.messageShown = true;
                return out;
            }
            out.goToIndex = other;
        }
        check.error = InputError::None;
    }
    if (!check.ok())
        return refuse(check.error, check.message, source);

    // A value equal to the old one is still stored, but not changed, so it triggers no stamp, hook
    // or auto-fill.
    const QString before = UndoList::valueText(rec, field);
    // The last argument is false only for undo replays. A false return stores nothing and is
    // refused.
    if (!m_undo.LogFieldChange(m_file, target, field, check.text, source != EditSource::Undo))
        return refuse(InputError::NoInput,
                      plainMessage(title, QStringLiteral("Waarde \"") + typed +
                                              QStringLiteral("\" kan niet in veld \"") + name +
                                              QStringLiteral("\" worden opgeslagen.")),
                      source);
    out.stored = true;
    out.changed = UndoList::valueText(rec, field) != before;
    if (out.changed && source != EditSource::Undo)
        stampEdited(target);
    if (out.changed && m_changeHook)
        m_changeHook(target, field);
    // A value typed on the edit screen or in the grid may fill other fields by their rules.
    if (out.changed && (source == EditSource::EditScreen || source == EditSource::Grid))
        out.autoFilled = autofill::run(*this, target, field);
    return out;
}

EditOutcome RecordEditor::commitQuery(int field, const QString& typed)
{
    EditOutcome out;
    const FieldDef& d = m_file.fields.at(field);
    const int type = d.type();
    // For these types the criterion is stored trimmed under "SRC", keyed by the field's key, and
    // record 0 is left alone.
    if (isAutomaticType(type)) {
        const QString key = QStringLiteral("SRC");
        const QString before = m_file.options.value(key, d.key());
        m_file.options.SetData(key, d.key(), typed.trimmed());
        out.stored = true;
        out.changed = m_file.options.value(key, d.key()) != before;
        return out;
    }
    QString text = typed;
    const QString trimmed = typed.trimmed();
    if (type == 33) {
        // Criteria may leave parts out ("-3-" is any day in March) or be wildcards.
        const bool special = trimmed.contains(u'*') || trimmed.contains(u'\\');
        if (!special && !trimmed.isEmpty()) {
            // The date order comes from the low two bits of the display option, capped at 2.
            const int order = qMin(2, d.u8(FieldDef::DisplayOff) & 0x03);
            const dateformat::DateParts p = parseDateCriterion(trimmed, order);
            // The criterion is written as a four-digit year, then a two-digit month and day, all
            // zero-padded.
            text = QStringLiteral("%1%2%3")
                       .arg(p.year, 4, 10, QChar(u'0'))
                       .arg(p.month, 2, 10, QChar(u'0'))
                       .arg(p.day, 2, 10, QChar(u'0'));
        }
    } else {
        // The value rules normalise (J/N, postcodes, times), but a criterion outside a
        // number's range or not unique is still a criterion.
        const InputCheck c = checkInput(m_file, field, typed, &m_file.records.RecordAt(0));
        // The value is checked against record 0. On success or NotUnique the normalised text is
        // used, on OutOfRange the trimmed input, and on any other error the untrimmed input.
        if (c.ok() || c.error == InputError::NotUnique || c.error == InputError::OutOfRange)
            text = c.ok() || c.error == InputError::NotUnique ? c.text : trimmed;
    }
    const QString before = UndoList::valueText(m_file.records.RecordAt(0), field);
    // Criteria are stored in record 0 with false as the last argument, as commitText does for undo
    // replays.
    if (!m_undo.LogFieldChange(m_file, 0, field, text, false)) {
        const QString name = m_file.plainFieldName(field);
        return refuse(InputError::NotANumber,
                      plainMessage(QStringLiteral("Bewerken ") + name,
                                   QStringLiteral("Ongeldig zoek criterium \"") + typed +
                                       QStringLiteral("\" voor veld \"") + name +
                                       QStringLiteral("\".")),
                      EditSource::QueryForm);
    }
    out.stored = true;
    out.changed = UndoList::valueText(m_file.records.RecordAt(0), field) != before;
    return out;
}

void RecordEditor::stampEdited(int recordIndex)
{
    TGegevens& rec = m_file.records.RecordAt(recordIndex);
    const QDateTime now = m_file.clock().now();
    // Every field of either of the two types below gets the file clock's current time: one as a
    // packed integer, the other as a day number.
    for (int f = 1; f <= m_file.fields.count(); ++f) {
        const int type = m_file.fields.at(f).type();
        if (type == 36)
            rec.SetVeldValue(f, FieldValue::integer(dosdatetime::fromDateTime(now)));
        else if (type == 56)
            rec.SetVeldValue(f, FieldValue::real(dateformat::toDayNumber(now)));
    }
}

MessageRequest RecordEditor::deleteQuestion(int recordIndex) const
{
    QString text = QStringLiteral("Dit record verwijderen ?");
    // The master warning is added only when the record exists and has the kIsMaster bit set.
    if (m_file.records.isRecord(recordIndex) &&
        (m_file.records.RecordAt(recordIndex).attr & TGegevens::kIsMaster))
        text += QStringLiteral("\r\rDit is een Hoofdrecord met links naar andere records!");
    return yesNo(QStringLiteral("Verwijder record"), text);
}

MessageRequest RecordEditor::clearQuestion() const
{
    return yesNo(QStringLiteral("Maak record leeg"), QStringLiteral("Record leeg maken ?"));
}

bool RecordEditor::hasAutoNumberField() const
{
    for (int f = 1; f <= m_file.fields.count(); ++f)
        if (m_file.fields.IsFieldKind(13, f))
            return true;
    return false;
}

MessageRequest RecordEditor::insertQuestion() const
{
    return yesNo(QStringLiteral("Record invoegen"),
                 QStringLiteral("Nieuw record boven huidig record invoegen ?"));
}

bool RecordEditor::mayAddAfterLast(int recordIndex) const
{
    // Also false for an index that is not a record.
    return m_file.records.isRecord(recordIndex) && !m_file.records.RecordAt(recordIndex).IsLeeg();
}

bool RecordEditor::isRecordReadOnly(int recordIndex) const
{
    if (!m_file.records.isRecord(recordIndex))
        return false;
    const TGegevens& rec = m_file.records.RecordAt(recordIndex);
    // One field of type 99 whose logic value is 1 makes the whole record read-only.
    for (int f = 1; f <= m_file.fields.count(); ++f)
        if (m_file.fields.at(f).type() == 99 && rec.LogicValue(f) == 1)
            return true;
    return false;
}

bool RecordEditor::isFileReadOnly() const
{
    return m_fileReadOnly || m_file.header.protectionMode() == 2;
}

bool RecordEditor::isFieldReadOnly(int recordIndex, int field) const
{
    // The checks run in order: unknown field, read-only file, the field's own flag, a read-only
    // record, and finally the master-link rule.
    if (!m_file.fields.isValid(field))
        return true;
    if (isFileReadOnly())
        return true;
    const FieldDef& d = m_file.fields.at(field);
    if (d.flags2() & 0x20)
        return true;
    // The switch itself stays usable, or a read-only record could never be opened again.
    if (d.type() != 99 && isRecordReadOnly(recordIndex))
        return true;
    if (!m_file.records.isRecord(recordIndex) || !d.isMasterField())
        return false;
    const TGegevens& rec = m_file.records.RecordAt(recordIndex);
    if (!(rec.attr & TGegevens::kHasMasterLink))
        return false;
    // The link must start with '$' and name this field after index 9 with '<' followed by
    // masterLinkHex of its key. Characters 1 to 8 hold the master number in hex; "$0000002A…"
    // gives master 42, whose "LNK" entry (part 2, bit 0x01) decides.
    const QString link = rec.GetStrNummer();
    if (!link.startsWith(u'$') || !link.mid(9).contains(u'<' + masterLinkHex(d.key())))
        return false;
    bool ok = false;
    const qint32 master = qint32(link.mid(1, 8).toUInt(&ok, 16));
    return ok && (m_file.options.part(QStringLiteral("LNK"), master, 2).toInt() & 0x01);
}
