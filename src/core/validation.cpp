/*
 * Checks text typed for a field and turns it into the text to store. checkType applies the type
 * rules, normalising or rejecting by type code and building failure messages through failure().
 * checkInput adds a uniqueness test: storedForm converts the text as a record would hold it, and
 * findEqual compares it with the other records through compareValues. checkInput returns the
 * question without asking it. CheckUnique asks it through a MessageAsker. ValidateNumber runs
 * checkType for a few number types and then CheckUnique.
 */
#include "validation.h"

#include "addressfile.h"
#include "clock.h"
#include "fieldtypes.h"
#include "money.h"

#include <QDate>
#include <QRegularExpression>
#include <limits>

namespace {

const QString kNumberTitle = QStringLiteral("Getallen, bewerken…");
constexpr int kNumberHelp = 1000;
constexpr int kShortDelay = 15000;
constexpr quint32 kOk = 0;
constexpr quint32 kWarning = 0x00400;
constexpr quint32 kYesNo = 0x00002;
constexpr quint32 kSecondFocused = 0x00040;
constexpr quint32 kGoToRecordBox = 0x00800;
constexpr quint32 kLeaveCloses = 0x02000;

// Every failure gets kLeaveCloses added, a kShortDelay delay and Ignore as its default result; its
// stored text stays empty.
InputCheck failure(InputError error, const QString& title, const QString& text, int help = -1,
                   quint32 options = kOk)
{
    InputCheck c;
    c.error = error;
    c.message.title = title;
    c.message.text = text;
    c.message.helpTopic = help;
    c.message.delayMs = kShortDelay;
    c.message.options = options | kLeaveCloses;
    c.message.defaultResult = MessageResult::Ignore;
    return c;
}

// error keeps its default None, so ok() is true for the result.
InputCheck success(QString text)
{
    InputCheck c;
    c.text = std::move(text);
    return c;
}

// Whether the thousands separators in `text` stand where grouping puts them: between groups
// of three digits left of the decimal separator, the first group one to three digits.
bool wellGrouped(QStringView text, const NumberFormat& nf)
{
    // A thousands separator after the decimal separator fails at once. With "." grouping and ","
    // decimal, "1.234,5" passes, but "1,234.5" does not.
    const qsizetype decimal = text.indexOf(nf.decimalSeparator);
    if (decimal >= 0 && text.sliced(decimal).contains(nf.thousandsSeparator))
        return false;
    QStringView whole = decimal >= 0 ? text.first(decimal) : text;
    // The sign is dropped so that "-1.234" splits into the groups "1" and "234".
    if (whole.startsWith(u'-') || whole.startsWith(u'+'))
        whole = whole.sliced(1);
    const QList<QStringView> groups = whole.split(nf.thousandsSeparator);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const qsizetype n = groups[i].size();
        // Trace: "1.5" gives groups "1" and "5", and the second is not 3 long, so it fails. A
        // doubled or leading separator makes an empty group, which also fails.
        if (i == 0 ? (n < 1 || n > 3) : n != 3)
            return false;
    }
    return true;
}

// Removes thousands separators and blanks; the decimal separator stays. A separator out of
// place ("1.5" or "1.2.3" where "." groups thousands) is kept, so that the text is no number:
// it is a mistyped decimal or date, not 15 or 123.
QString plainNumber(QString text, const NumberFormat& nf)
{
    // Every inner blank goes too, so "1 234" becomes "1234".
    text = text.trimmed();
    text.remove(u' ');
    // When both separators are the same character, removing it would also remove the decimal
    // point, so nothing is removed.
    if (nf.thousandsSeparator != nf.decimalSeparator && text.contains(nf.thousandsSeparator) &&
        wellGrouped(text, nf))
        text.remove(nf.thousandsSeparator);
    return text;
}

QString notANumber(const char16_t* kind)
{
    // The kind word takes the place of the letter Q in the template.
    return QStringLiteral("Ongeldig (Q) getal of valt buiten bereik.")
        .replace(u'Q', QString::fromUtf16(kind));
}

// Worked example with currentYear 2024: century is 2044 / 100 * 100 = 2000. yy 30 gives 2030. yy
// 50 gives 2050, which is past 2044, so it becomes 1950.
int twoDigitYear(int yy, int currentYear)
{
    // Two-digit years fall in the 100 years that end 20 years after this year.
    const int century = (currentYear + 20) / 100 * 100;
    int year = century + yy;
    if (year > currentYear + 20)
        year -= 100;
    return year;
}

// Reads a date typed in the field's order: with separators ("1-3-1950", "1950/03/01") or as
// digits only ("01031950", "010350").
bool parseTypedDate(const QString& text, int order, int currentYear, QDate* out)
{
    // Digits build up a block. Each of "-/. " closes a non-empty block, so doubled separators add
    // no empty part. Any other character rejects the text.
    QList<int> parts;
    QString digits;
    for (QChar c : text) {
        if (c.isDigit()) {
            digits += c;
        } else if (c == u'-' || c == u'/' || c == u'.' || c == u' ') {
            if (!digits.isEmpty())
                parts.append(digits.toInt());
            digits.clear();
        } else {
            return false;
        }
    }
    int yearDigits = 4;
    if (parts.isEmpty()) {
        // One block of digits: split by the order.
        if (digits.size() != 6 && digits.size() != 8)
            return false;
        yearDigits = digits.size() - 4;
        if (order == 2)
            parts = {digits.left(yearDigits).toInt(), digits.mid(yearDigits, 2).toInt(),
                     digits.right(2).toInt()};
        else
            parts = {digits.left(2).toInt(), digits.mid(2, 2).toInt(), digits.mid(4).toInt()};
    } else {
        // The width of the last block decides the year width when the year comes last, so "1-3-50"
        // is read as a two-digit year.
        const int lastDigits = int(digits.size());
        if (!digits.isEmpty())
            parts.append(digits.toInt());
        if (parts.size() != 3)
            return false;
        // In year-first order the year width is the length of the text before the first separator.
        const QString first =
            text.trimmed().section(QRegularExpression(QStringLiteral("[-/. ]")), 0, 0);
        yearDigits = order == 2 ? int(first.size()) : lastDigits;
    }
    int day, month, year;
    switch (order) {
    case 1:
        month = parts[0], day = parts[1], year = parts[2];
        break;
    case 2:
        year = parts[0], month = parts[1], day = parts[2];
        break;
    default:
        day = parts[0], month = parts[1], year = parts[2];
    }
    // Trace: "1-3-50" in order 0 during 2024 gives day 1, month 3 and year twoDigitYear(50) =
    // 1950.
    if (yearDigits <= 2)
        year = twoDigitYear(year, currentYear);
    const QDate d(year, month, day);
    // QDate rejects impossible days such as 31-2. The year must also lie in 1..9999.
    if (!d.isValid() || year < 1 || year > 9999)
        return false;
    *out = d;
    return true;
}

bool parseTypedTime(const QString& text, bool seconds, QString* out)
{
    // With ":" or ".", every part must be a whole number and not blank, so "12:" fails. Otherwise
    // the digits are split from the right: "9" is 09:00, "930" is 09:30 and "93015" is 09:30:15.
    // Seven or more digits fail.
    QString t = text.trimmed();
    QList<int> parts;
    if (t.contains(u':') || t.contains(u'.')) {
        for (const QString& p : t.split(QRegularExpression(QStringLiteral("[:.]")))) {
            bool ok = false;
            const int v = p.trimmed().toInt(&ok);
            if (!ok || p.trimmed().isEmpty())
                return false;
            parts.append(v);
        }
    } else {
        for (QChar c : t)
            if (!c.isDigit())
                return false;
        if (t.size() <= 2)
            parts = {t.toInt(), 0};
        else if (t.size() <= 4)
            parts = {t.left(t.size() - 2).toInt(), t.right(2).toInt()};
        else if (t.size() <= 6)
            parts = {t.left(t.size() - 4).toInt(), t.mid(t.size() - 4, 2).toInt(),
                     t.right(2).toInt()};
        else
            return false;
    }
    // More than three parts, as in "1:2:3:4", fail. Missing minutes and seconds become 0.
    if (parts.size() < 1 || parts.size() > 3)
        return false;
    while (parts.size() < 3)
        parts.append(0);
    // Negative parts pass toInt, so they are rejected here along with hours above 23 and minutes
    // or seconds above 59.
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59 || parts[0] < 0 || parts[1] < 0 ||
        parts[2] < 0)
        return false;
    // Each part is padded to two digits, so "9.5" gives "09:05". Seconds are added only when the
    // field asks for them.
    auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    *out = two(parts[0]) + u':' + two(parts[1]) + (seconds ? u':' + two(parts[2]) : QString());
    return true;
}

// The value a text would be stored as, in the form VeldStr returns it; Empty when it does
// not convert.
FieldValue storedForm(const AddressFile& file, const FieldDef& d, const QString& text)
{
    const int type = d.type();
    // Line breaks end up as CRLF. "\r\n" and a lone "\r" first become "\n", then every "\n"
    // becomes "\r\n", so "a\rb\nc" gives "a\r\nb\r\nc".
    if (fieldtypes::isTextLineType(type)) {
        QString t = text;
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        t.replace(u'\n', QStringLiteral("\r\n"));
        return FieldValue::text(t);
    }
    // These types keep the text as it is, already normalised by checkType (dates as yyyyMMdd,
    // times, postcodes, J or N).
    switch (type) {
    case 1:
    case 2:
    case 33:
    case 34:
    case 37:
        return FieldValue::text(text);
    case 27:
    case 50:
    case 55:
    case 56: {
        // A blank text gives real 0 rather than Empty. Both callers skip blank values before they
        // get here.
        double v = 0;
        return text.trimmed().isEmpty() || file.numberFormat.parseReal(text, &v)
                   ? FieldValue::real(v)
                   : FieldValue();
    }
    case 28: {
        // Money is compared by the raw integer that money::parse gives with the file's decimal
        // separator.
        qint64 raw = 0;
        return text.trimmed().isEmpty() ||
                       money::parse(text, file.numberFormat.decimalSeparator, &raw)
                   ? FieldValue::money(raw)
                   : FieldValue();
    }
    // Every other type is read as an integer over the full qint64 range.
    default: {
        qint64 v = 0;
        return text.trimmed().isEmpty() ||
                       NumberFormat::parseInteger(text, std::numeric_limits<qint64>::min(),
                                                  std::numeric_limits<qint64>::max(), &v)
                   ? FieldValue::integer(v)
                   : FieldValue();
    }
    }
}

// The list index of another record with the same value, -1 when none.
int findEqual(const AddressFile& file, int field, const FieldValue& value, const TGegevens* own)
{
    // The search starts at list index 1, so index 0 is never compared. The own record is skipped
    // by address. The first match in list order wins.
    const int type = file.fields.at(field).type();
    for (int i = 1; i < file.records.count(); ++i) {
        const TGegevens& r = file.records.RecordAt(i);
        if (&r == own)
            continue;
        if (compareValues(type, r.VeldStr(field), value) == 0)
            return i;
    }
    return -1;
}

// The answer defaults to No after 120 seconds, with the second button focused. The checkbox and
// kGoToRecordBox are added only when the other record passes the filter.
MessageRequest uniquenessQuestion(const AddressFile& file, int field, const QString& value,
                                  bool otherVisible)
{
    const QString name = file.plainFieldName(field);
    MessageRequest q;
    q.title = QStringLiteral("Bewerken ") + name;
    q.text = QStringLiteral("Waarde \"") + value + QStringLiteral("\" in veld \"") + name +
             QStringLiteral("\" is niet uniek !\r\rDeze waarde accepteren ?");
    q.helpTopic = 64;
    q.delayMs = 120000;
    q.options = kYesNo | kSecondFocused | kLeaveCloses | (otherVisible ? kGoToRecordBox : 0);
    q.defaultResult = MessageResult::No;
    if (otherVisible)
        q.checkBoxText = QStringLiteral("Naar Record met bestaande waarde");
    return q;
}

bool isVisible(const AddressFile& file, int index)
{
    // With the filter off every record counts as visible. Otherwise a record needs the kFilterPass
    // or kFilterLinked bit.
    return !file.filter.isOn() || (file.records.RecordAt(index).attr &
                                   (TGegevens::kFilterPass | TGegevens::kFilterLinked));
}

// Type rules only; uniqueness is checked by the callers.
InputCheck checkType(const AddressFile& file, int field, const QString& input)
{
    const FieldDef& d = file.fields.at(field);
    const int type = d.type();
    const NumberFormat& nf = file.numberFormat;
    const QString name = file.plainFieldName(field);
    const QString title = QStringLiteral("Bewerken ") + name;
    const QString trimmed = input.trimmed();
    switch (type) {
    // These types take the input unchanged, not even trimmed.
    case 0:
    case 7:
    case 41:
        return success(input);
    case 15:
        return success(input.toLower());
    case 64:
        return success(input.toUpper());
    case 38:
        // Bit 0x20 of flags1 turns on upper case.
        return success((d.flags1() & 0x20) ? input.toUpper() : input);
    case 32:
        // The characters are checked on the trimmed text, and the trimmed text is what is
        // returned.
        for (QChar c : trimmed)
            if (!c.isDigit() && !QStringLiteral(" -+()/.").contains(c))
                return failure(InputError::InvalidDigits, title,
                               QStringLiteral("Alleen cijfers toegestaan in veld \"") + name +
                                   QStringLiteral("\"."));
        return success(trimmed);
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 99: {
        // Blank is allowed. "J" or "Ja" and "N" or "Nee" are matched in any case and stored as J
        // or N. Only types 3 to 6 and 99 also accept a number from 0 to 255.
        if (trimmed.isEmpty())
            return success(QString());
        if (trimmed.compare(QStringLiteral("J"), Qt::CaseInsensitive) == 0 ||
            trimmed.compare(QStringLiteral("Ja"), Qt::CaseInsensitive) == 0)
            return success(QStringLiteral("J"));
        if (trimmed.compare(QStringLiteral("N"), Qt::CaseInsensitive) == 0 ||
            trimmed.compare(QStringLiteral("Nee"), Qt::CaseInsensitive) == 0)
            return success(QStringLiteral("N"));
        qint64 v = 0;
        // The stored byte holds 0..255; a larger number used to be cut to its low byte.
        if (type >= 3 && NumberFormat::parseInteger(trimmed, 0, 255, &v))
            return success(QString::number(v));
        return failure(InputError::InvalidLogic, title,
                       type >= 3
                           ? QStringLiteral("Ongeldige waarde \"") + trimmed +
                                 QStringLiteral("\"!\rAlleen J, N of een getal van 0 t/m 255.")
                           : QStringLiteral("Ongeldige waarde \"") + trimmed +
                                 QStringLiteral("\"!\rAlleen J of N."));
    }
    case 24:
    case 25:
    case 26:
    case 30:
    case 31: {
        // Limits: type 24 is unsigned 32-bit, or 0 up to the qint64 maximum when its fixed size is
        // 8. The other types here are signed 32-bit. A blank text passes and leaves v at 0.
        const QString t = plainNumber(input, nf);
        qint64 v = 0;
        const bool wide = type == 24 && d.fixedSize() == 8;
        const qint64 lo = type == 24 ? 0 : std::numeric_limits<qint32>::min();
        const qint64 hi = wide ? std::numeric_limits<qint64>::max()
                               : (type == 24 ? qint64(std::numeric_limits<quint32>::max())
                                             : std::numeric_limits<qint32>::max());
        if (!t.isEmpty() && !NumberFormat::parseInteger(t, lo, hi, &v))
            return failure(InputError::NotANumber, kNumberTitle, notANumber(u"geheel"),
                           kNumberHelp);
        if (type == 26) {
            // A range of 0..0 (or an upside-down one) sets no limits.
            const qint64 lowest = d.value32();
            const qint64 highest = d.value36();
            // A blank entry is tested as 0 here, so with a range of 5 t/m 10 it fails.
            if ((lowest != 0 || highest != 0) && lowest <= highest && (v < lowest || v > highest))
                return failure(InputError::OutOfRange, kNumberTitle,
                               QStringLiteral("Waarde valt buiten bereik !\n\r(Bereik is ") +
                                   QString::number(lowest) + QStringLiteral(" t/m ") +
                                   QString::number(highest) + u')');
        }
        return success(t);
    }
    case 27:
    case 50: {
        const QString t = plainNumber(input, nf);
        double v = 0;
        // Types 27 and 50 are checked with the file's parseReal after thousands separators are
        // removed.
        if (!t.isEmpty() && !nf.parseReal(t, &v))
            return failure(InputError::NotANumber, kNumberTitle, notANumber(u"Reëel"), kNumberHelp);
        return success(t);
    }
    case 28: {
        const QString t = plainNumber(input, nf);
        // The digit limit comes from value32 when it is 1..15, else 15. Only the whole part is
        // counted. Trace with a limit of 4: "-12345,50" has its separator at index 6, and the sign
        // is not counted, which leaves 5 digits, so it fails. "12,50" has 2 and passes.
        const int allowed = (d.value32() >= 1 && d.value32() <= 15) ? d.value32() : 15;
        if (t.size() > allowed) {
            qsizetype whole = t.indexOf(QRegularExpression(QStringLiteral("[.,]")));
            if (whole < 0)
                whole = t.size();
            if (t.startsWith(u'-') || t.startsWith(u'+'))
                --whole;
            if (whole > allowed)
                return failure(InputError::TooManyDigits, kNumberTitle,
                               QStringLiteral("Getal (Geld) bevat teveel cijfers."), kNumberHelp);
        }
        qint64 raw = 0;
        if (!t.isEmpty() && !money::parse(t, nf.decimalSeparator, &raw))
            return failure(InputError::NotANumber, kNumberTitle, notANumber(u"Geld"), kNumberHelp);
        return success(t);
    }
    case 33: {
        if (trimmed.isEmpty())
            return success(QString());
        // The order is the low two bits of the display byte, and 3 is treated as 2.
        const int order = qMin(2, d.u8(FieldDef::DisplayOff) & 0x03);
        QDate date;
        // The file's clock supplies the current year for two-digit years.
        if (!parseTypedDate(trimmed, order, file.clock().now().date().year(), &date)) {
            static const char16_t* const orders[] = {u"dag-maand-jaar", u"maand-dag-jaar",
                                                     u"jaar-maand-dag"};
            // 50 + order gives the matching InvalidDate code, from 50 to 52.
            return failure(InputError(50 + order), QStringLiteral("Lumidex"),
                           QStringLiteral("Ongeldige datum! Datum opmaak is ") +
                               QString::fromUtf16(orders[order]));
        }
        return success(date.toString(QStringLiteral("yyyyMMdd")));
    }
    case 34: {
        if (trimmed.isEmpty())
            return success(QString());
        // Bit 0x04 of flags1 asks for seconds.
        const bool seconds = d.flags1() & 0x04;
        QString t;
        if (!parseTypedTime(trimmed, seconds, &t))
            return failure(InputError::InvalidTime, title,
                           seconds ? QStringLiteral("Ongeldige tijd! Opmaak is uu:mm:ss")
                                   : QStringLiteral("Ongeldige tijd! Opmaak is uu:mm"));
        return success(t);
    }
    case 37: {
        if (trimmed.isEmpty())
            return success(QString());
        // The Dutch form: four digits (not starting with 0), a blank, two letters.
        static const QRegularExpression postcode(
            QStringLiteral("^([1-9][0-9]{3}) ?([A-Za-z]{2})$"));
        const QRegularExpressionMatch m = postcode.match(trimmed);
        if (!m.hasMatch())
            return failure(InputError::InvalidPostcode, title,
                           QStringLiteral("Ongeldige postcode! Opmaak is 1234 AB"));
        // The letters are upper-cased and exactly one blank is put between the parts, so "1234ab"
        // gives "1234 AB".
        return success(m.captured(1) + u' ' + m.captured(2).toUpper());
    }
    default:
        // Any type not listed counts as a field that is not typed in.
        return failure(InputError::NoInput, title,
                       QStringLiteral("Veld \"") + name +
                           QStringLiteral("\" wordt niet ingetypt maar automatisch gevuld."));
    }
}

} // namespace

int compareValues(int type, const FieldValue& a, const FieldValue& b)
{
    Q_UNUSED(type);
    // The type is not used. Values of different kinds are ordered by their Kind enum order before
    // any content is compared.
    if (a.kind() != b.kind())
        return a.kind() < b.kind() ? -1 : 1;
    switch (a.kind()) {
    case FieldValue::Kind::Empty:
        return 0;
    case FieldValue::Kind::Text: {
        // Case-sensitive QString comparison orders by UTF-16 code units.
        const int c = a.toText().compare(b.toText(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case FieldValue::Kind::Real:
        return a.toReal() < b.toReal() ? -1 : (a.toReal() > b.toReal() ? 1 : 0);
    case FieldValue::Kind::Integer:
    case FieldValue::Kind::Money:
        // Integer and money values are both compared through toInteger.
        return a.toInteger() < b.toInteger() ? -1 : (a.toInteger() > b.toInteger() ? 1 : 0);
    }
    return 0;
}

InputCheck checkInput(const AddressFile& file, int field, const QString& text, const TGegevens* own)
{
    if (!file.fields.isValid(field))
        return failure(InputError::UnknownField, QStringLiteral("Lumidex"),
                       QStringLiteral("Veld %1 bestaat niet.").arg(field));
    InputCheck c = checkType(file, field, text);
    if (!c.ok())
        return c;
    const FieldDef& d = file.fields.at(field);
    // Uniqueness is tested only when bit 0x02 of flags1 is set, the field is not global and the
    // value is not blank. The normalised text is what gets compared.
    if ((d.flags1() & 0x02) && !d.isGlobal() && !c.text.trimmed().isEmpty()) {
        const int other = findEqual(file, field, storedForm(file, d, c.text), own);
        // findEqual never returns 0, so any match counts.
        if (other > 0) {
            const QString value = c.text;
            // failure() clears the text, so the normalised value is put back. A caller that gets
            // Yes to the question can then store it.
            c = failure(InputError::NotUnique, QString(), QString());
            c.text = value;
            c.message = uniquenessQuestion(file, field, value, isVisible(file, other));
        }
    }
    return c;
}

bool CheckUnique(TGegevens& record, const QString& value, int field, MessageAsker* ask,
                 int* otherIndex)
{
    // The index is reset first, so every early return leaves -1.
    if (otherIndex)
        *otherIndex = -1;
    AddressFile* file = record.owner();
    // Without an asker, an owner file or a valid field, the value is accepted without asking.
    if (!ask || !file || !file->fields.isValid(field))
        return true;
    const FieldDef& d = file->fields.at(field);
    // A field without the unique bit, a file with no records, or a blank value is also accepted.
    if (!(d.flags1() & 0x02) || file->records.recordCount() == 0 || value.trimmed().isEmpty())
        return true;
    const int other = findEqual(*file, field, storedForm(*file, d, value), &record);
    if (other < 0)
        return true;
    const bool visible = isVisible(*file, other);
    const MessageAnswer a = ask->ask(uniquenessQuestion(*file, field, value, visible));
    // Any answer but Yes refuses the value, including the default No after the delay.
    if (a.result != MessageResult::Yes)
        return false;
    // The other record's index is given only when that record is visible and the box was ticked.
    if (otherIndex && visible && a.checked)
        *otherIndex = other;
    return true;
}

bool ValidateNumber(TGegevens& record, const QString& value, int field, MessageAsker* report,
                    bool unique)
{
    AddressFile* file = record.owner();
    if (!file || !file->fields.isValid(field))
        return false;
    const int type = file->fields.at(field).type();
    // Only types 26, 27, 28 and 50 are checked here; every other type passes.
    if (type != 26 && type != 27 && type != 28 && type != 50)
        return true;
    const InputCheck c = checkType(*file, field, value);
    if (!c.ok()) {
        if (report)
            report->ask(c.message);
        return false;
    }
    // The uniqueness test uses the normalised text and the same asker that reports type errors.
    return !unique || CheckUnique(record, c.text, field, report);
}
