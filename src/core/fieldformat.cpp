/*
 * Turns a record's stored field values into text for display, print and export. FormatNumber,
 * FormatDate and AgeText are the building blocks: each reads the field's definition bytes from the
 * owning AddressFile, and choice texts and date patterns come from file.options under the field's
 * key. PrintStr picks the display form for each type. StraightStr gives plain or export forms, and
 * falls back to PrintStr for mode 0 and, in modes 2 and 3, for fields that are not kind 2. Formula
 * fields currently show "--".
 */
#include "fieldformat.h"

#include "addressfile.h"
#include "clock.h"
#include "decimaltext.h"
#include "dosdatetime.h"
#include "gegevens.h"
#include "holidays.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace fieldformat {

namespace {

using namespace decimaltext;

// ---- field options

enum class NumberKind
{
    Integer,
    Money,
    Real,
    Time,
    Digits,
    Date
};

// Any type not listed formats as a whole number, so a new numeric type needs a case here to keep
// its decimals.
NumberKind kindOfType(int t)
{
    switch (t) {
    case 28:
    case 2:
        return NumberKind::Money;
    case 27:
    case 3:
        return NumberKind::Real;
    case 34:
    case 4:
        return NumberKind::Time;
    case 32:
        return NumberKind::Digits;
    case 33:
    case 35:
    case 36:
    case 55:
    case 56:
        return NumberKind::Date;
    default:
        return NumberKind::Integer; // 26, 30, 31, 50, 1 and any other
    }
}

bool isFormula(int type)
{
    return type == 40 || type == 41;
}

const FieldDef* defOf(const AddressFile& file, int field)
{
    return file.fields.isValid(field) ? &file.fields.at(field) : nullptr;
}

// Only the numeric kinds can count as zero; text and empty values never do, so the zero-hiding and
// empty-date paths leave them alone.
bool isZeroValue(const FieldValue& v)
{
    switch (v.kind()) {
    case FieldValue::Kind::Integer:
    case FieldValue::Kind::Money:
        return v.toInteger() == 0;
    case FieldValue::Kind::Real:
        return v.toReal() == 0;
    default:
        return false;
    }
}

// Example: -3725 gives magnitude 3725 and the text "-01:02", or "-01:02:05" with seconds. Hours
// are not wrapped at 24, so 90000 seconds shows as "25:00".
QString timeText(qint64 seconds, bool withSeconds)
{
    const quint64 a = magnitudeOf(seconds);
    QString s = seconds < 0 ? QStringLiteral("-") : QString();
    s += QString::number(a / 3600).rightJustified(2, u'0') + u':' +
         QString::number((a % 3600) / 60).rightJustified(2, u'0');
    if (withSeconds)
        s += u':' + QString::number(a % 60).rightJustified(2, u'0');
    return s;
}

// A stored date-like value as date and time; `type` decides how an integer reads.
bool dateTimeOf(const FieldValue& v, int type, QDateTime* out)
{
    // Zero, negative and NaN values (the test `!(x > 0)` also catches NaN) return false and leave
    // *out untouched.
    switch (v.kind()) {
    case FieldValue::Kind::Integer:
        if (v.toInteger() <= 0)
            return false;
        *out = type == 35 || type == 36 ? dosdatetime::toWallClock(qint32(v.toInteger()))
                                        : dateformat::fromDayNumber(double(v.toInteger()));
        return out->isValid();
    case FieldValue::Kind::Real:
        if (!(v.toReal() > 0))
            return false;
        *out = dateformat::fromDayNumber(v.toReal());
        return out->isValid();
    default:
        return false;
    }
}

// ---- choice lists

QString choiceTag(const FieldDef& d)
{
    // For example, key 12 gives "K12!". This names the option section that holds the field's
    // choice texts; the same tag with "s" in front holds the stored order.
    return u'K' + QString::number(d.key()) + u'!';
}

// The text shown for a stored choice text: the hidden mark (two blanks before the first ";"
// or at the end) goes; a number or hint in the later parts is not shown.
QString choiceDisplayText(QString text, quint8 listOptions)
{
    // Example: "Rood  ;3" has its ";" at index 6 with blanks at 4 and 5, so it becomes "Rood;3".
    // With list options 0x02 it is then shown as "Rood"; with only 0x04 set the first two parts
    // stay, as "Rood;3".
    const qsizetype semi = text.indexOf(u';');
    if (semi < 0) {
        if (text.endsWith(QLatin1String("  ")))
            text.chop(2);
    } else if (semi >= 2 && text[semi - 1] == u' ' && text[semi - 2] == u' ') {
        text.remove(semi - 2, 2);
    }
    if (!(listOptions & 0x0E))
        return text; // no parts: the whole text is the item
    const QStringList parts = text.split(u';');
    const bool secondIsNumberOrHint = listOptions & 0x0A;
    if (parts.size() > 1 && !secondIsNumberOrHint)
        return parts[0] + u';' + parts[1];
    return parts[0];
}

QString choiceText(const AddressFile& file, const FieldDef& d, qint64 id)
{
    // Numbers outside 1..INT_MAX give no text, which keeps the int cast for the option lookup in
    // range.
    if (id <= 0 || id > std::numeric_limits<int>::max())
        return {};
    const QString stored = file.options.part(choiceTag(d), int(id), 0);
    return stored.isEmpty() ? QString() : choiceDisplayText(stored, d.u8(FieldDef::DisplayOff));
}

// The choice numbers of a selection list in display order: sorted by text when the list is
// sorted, else the stored order when it matches the count, else by number.
QList<int> selectionOrder(const AddressFile& file, const FieldDef& d)
{
    const QString tag = choiceTag(d);
    QList<int> order;
    // Flags1 bit 0x02 sorts the list by shown text, ignoring case; stable_sort keeps equal texts
    // in number order. Choices 1..64 are looked at, one for each bit of the selection mask.
    if (d.flags1() & 0x02) {
        QList<QPair<QString, int>> items;
        for (int id = 1; id <= 64; ++id) {
            const QString t = choiceText(file, d, id);
            if (!t.isEmpty())
                items.append({t, id});
        }
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
            return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
        });
        for (const auto& item : items)
            order.append(item.second);
        return order;
    }
    // The stored order is used only when its number of non-empty parts equals value32. Parts that
    // are not numbers, or lie outside 1..64, are dropped after that check, so the order can come
    // out shorter.
    const QString stored = file.options.part(u's' + tag, 0, 0);
    if (!stored.isEmpty()) {
        const QStringList parts = stored.split(u';', Qt::SkipEmptyParts);
        if (parts.size() == d.value32()) {
            for (const QString& p : parts) {
                bool ok = false;
                const int id = p.trimmed().toInt(&ok);
                if (ok && id >= 1 && id <= 64)
                    order.append(id);
            }
            return order;
        }
    }
    for (int id = 1; id <= 64; ++id)
        order.append(id);
    return order;
}

constexpr int kSelectionTextLimit = 2000;

QString selectionText(const AddressFile& file, const FieldDef& d, quint64 mask,
                      QStringView separator)
{
    // Bit id-1 of the mask marks choice id; for example, mask 5 selects choices 1 and 3. Items
    // stop being added once the text passes kSelectionTextLimit, and the item that crossed the
    // limit is kept whole.
    if (mask == 0)
        return {};
    QString s;
    bool first = true;
    for (int id : selectionOrder(file, d)) {
        if (!(mask & (quint64(1) << (id - 1))))
            continue;
        const QString t = choiceText(file, d, id);
        if (t.isEmpty())
            continue;
        if (!first)
            s += separator;
        s += t;
        first = false;
        if (s.size() > kSelectionTextLimit)
            break;
    }
    return s;
}

// Items of a selection list are shown one after another, separated by this text; exports
// separate them by U+0003 so that the import can split them again.
constexpr char16_t kSelectionSeparator[] = u", ";
constexpr char16_t kSelectionExportSeparator[] = u"\u0003";

QString choiceFieldText(const AddressFile& file, const FieldDef& d, const FieldValue& v,
                        bool exportForm)
{
    // Type 25 stores one choice number; every other type here reads the value as a bit mask of
    // choices.
    if (d.type() == 25)
        return choiceText(file, d, v.toInteger());
    return selectionText(file, d, quint64(v.toInteger()),
                         exportForm ? kSelectionExportSeparator : kSelectionSeparator);
}

// ---- logic values

QString logicText(int type, qint64 byte, bool emptyForNo)
{
    // "J" when any of the low four bits is set. Types 4 and 6 also read every value below 128 as
    // "J": byte 0 gives "J", but byte 128 gives "N".
    if ((byte & 0x0F) != 0 || ((type == 4 || type == 6) && byte < 128))
        return QStringLiteral("J");
    return emptyForNo ? QString() : QStringLiteral("N");
}

// The texts that replace "J" and "N" of check boxes: the file's own choice, else the
// program's.
QString checkMark(const AddressFile& file, bool yes)
{
    // Part 0 of the "ALG" option holds the yes text and part 1 the no text.
    const QString own = file.options.part(QStringLiteral("ALG"), 0, yes ? 0 : 1);
    if (!own.isEmpty())
        return own;
    return yes ? file.numberFormat.checkMarkYes : file.numberFormat.checkMarkNo;
}

// ---- texts

// "Jansen, Piet" is shown as "Piet Jansen".
QString swapNameParts(const QString& text)
{
    // Only the first comma splits the text: "Jansen," gives "Jansen", and "Jansen, Piet, jr" gives
    // "Piet, jr Jansen".
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0)
        return text;
    const QString rest = text.mid(comma + 1).trimmed();
    const QString front = text.left(comma).trimmed();
    if (rest.isEmpty())
        return front;
    return rest + u' ' + front;
}

// File fields show the name of each file without its folder; lines holding a "/" are web
// addresses and stay whole.
QString fileNamesOnly(const QString& text)
{
    // When a line has no backslash, lastIndexOf gives -1 and mid(0) keeps the whole line.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    for (QString& line : lines)
        if (!line.contains(u'/'))
            line = line.mid(line.lastIndexOf(u'\\') + 1);
    return lines.join(QStringLiteral("\r\n"));
}

// ---- formulas

// The formula engine evaluates `formula` for display here. Until it exists every formula
// field with a formula shows "--", as one without a formula does.
QString evaluateFormulaForDisplay(const TGegevens& rec, int field, const QString& formula)
{
    Q_UNUSED(rec);
    Q_UNUSED(field);
    Q_UNUSED(formula);
    return QStringLiteral("--");
}

QString formulaText(const TGegevens& rec, const AddressFile& file, int field)
{
    const FieldDef& d = file.fields.at(field);
    // Type 40 keeps its formula in the "REK" option section under the field key; type 41 reads it
    // through rec.StrDirectEX.
    if (d.type() == 40)
        return file.options.part(QStringLiteral("REK"), d.key(), 0);
    return rec.StrDirectEX(field);
}

// ---- age text

// Days of `count` months from `firstMonth` on, in a common year.
qint64 daysOfMonths(int firstMonth, qint64 count)
{
    // Example: firstMonth 11 with count 3 gives 30 + 31 + 31 = 92. A leap day is never counted.
    static const int kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    qint64 total = 0;
    for (qint64 i = 0; i < count; ++i)
        total += kLength[(firstMonth - 1 + i) % 12];
    return total;
}

} // namespace

// ---- numbers

QString FormatNumber(const AddressFile& file, const FieldValue& value, int field, int flags)
{
    const NumberFormat& nf = file.numberFormat;
    const FieldDef* d = defOf(file, field);
    const bool display = flags & DisplayMode;
    // With QuestionOnFailure an unreadable value shows "?", otherwise it shows an empty text.
    const QString failed = (flags & QuestionOnFailure) ? QStringLiteral("?") : QString();
    if (value.isEmpty())
        return failed;
    // In display mode, kind-11 fields with bit 0x01 of byte 65 show a zero value as empty.
    if (display && d && file.fields.IsFieldKind(11, field) &&
        (d->u8(FieldDef::Flags65Off) & 0x01) && isZeroValue(value))
        return {};

    int type = d ? d->type() : 0;
    bool formulaDate = false;
    // A formula field formats as its result type, the low byte of value32; the 0x1000 date bit
    // overrides that type.
    if (d && isFormula(type)) {
        formulaDate = d->value32() & 0x1000;
        type = d->value32() & 0xFF;
    }
    NumberKind kind = formulaDate ? NumberKind::Date : kindOfType(type);
    // KindFromCaller ignores the field: IntegerKind wins first, then RealKind, and otherwise the
    // value's own kind decides. StraightStr uses this with field 0.
    if (flags & KindFromCaller) {
        if (flags & IntegerKind)
            kind = NumberKind::Integer;
        else if (flags & RealKind)
            kind = NumberKind::Real;
        else if (value.kind() == FieldValue::Kind::Money)
            kind = NumberKind::Money;
        else if (value.kind() == FieldValue::Kind::Real)
            kind = NumberKind::Real;
        else
            kind = NumberKind::Integer;
    }

    if (kind == NumberKind::Date) {
        const quint8 flags1 = d ? d->flags1() : 0;
        if (value.kind() == FieldValue::Kind::Text) {
            const dateformat::DateParts parts = dateformat::parseStoredDate(value.toText());
            // Flags1 bit 0x20 shows the age in display mode. A partial date that is not valid
            // still goes to FormatDate, which shows its parts.
            if (display && (flags1 & 0x20) && parts.isValid())
                return AgeText(file, field, parts.date());
            return FormatDate(file, field, parts);
        }
        QDateTime dt;
        if (!dateTimeOf(value, type, &dt))
            return isZeroValue(value) ? QString() : failed;
        if (display && (flags1 & 0x20))
            return AgeText(file, field, dt.date());
        return FormatDate(file, field, dt);
    }

    if (kind == NumberKind::Time) {
        if (value.kind() == FieldValue::Kind::Text)
            return value.toText();
        qint64 seconds = value.toInteger();
        if (value.kind() == FieldValue::Kind::Real) {
            // Non-finite reals and magnitudes above 9e15 fail, which keeps llround within range.
            if (!std::isfinite(value.toReal()) || std::fabs(value.toReal()) > 9e15)
                return failed;
            seconds = std::llround(value.toReal());
        } else if (value.kind() == FieldValue::Kind::Money) {
            // A money raw value is divided by 10000 to get whole seconds; for example, raw
            // 36000000 gives 3600.
            seconds = value.moneyRaw() / 10000;
        }
        // Display mode gives hours and minutes, with seconds when flags1 bit 0x04 is set; other
        // modes give the plain number of seconds.
        if (display)
            return timeText(seconds, d && (d->flags1() & 0x04));
        return QString::number(seconds);
    }

    QString text;
    Decimal number;
    bool numeric = true;
    bool aboveThreshold = false;
    if (kind == NumberKind::Digits) {
        text = value.kind() == FieldValue::Kind::Text ? value.toText().trimmed()
                                                      : QString::number(value.toInteger());
        // The digit text is kept as typed; when it is not a decimal, numeric stays false and
        // grouping is skipped later.
        numeric = decimalFromText(text, nf, &number);
        aboveThreshold = numeric && number.aboveGroupingThreshold();
    } else {
        RealDigits real;
        switch (value.kind()) {
        case FieldValue::Kind::Integer:
            number = fromInteger(value.toInteger());
            break;
        case FieldValue::Kind::Money:
            number = fromMoneyRaw(value.moneyRaw());
            break;
        case FieldValue::Kind::Real:
            if (!realDigits(value.toReal(), &real))
                return failed;
            number = fromRealDigits(real);
            break;
        default:
            if (!decimalFromText(value.toText(), nf, &number))
                return failed;
            break;
        }
        // The threshold applies to the value, not to its rounded text: 999,99999999 shown
        // with two decimals is "1000,00" without a separator.
        aboveThreshold = number.aboveGroupingThreshold();
        const bool isReal = value.kind() == FieldValue::Kind::Real;
        switch (kind) {
        case NumberKind::Money:
            if (display) {
                number.roundTo(2);
                number.padTo(2);
            } else {
                number.stripTrailingZeros();
            }
            break;
        case NumberKind::Real: {
            // Decimals come from the low nibble of byte 24. With 0 decimals, or 18 or more integer
            // digits, the other branches apply. Flags1 bit 0x04 pads to the fixed decimals, for
            // example 2.5 with 2 decimals gives 2.50 in the file's separator. Only real values
            // with non-zero digits and a very large or very small exponent switch to scientific
            // text; `real` is filled only for those values.
            const int decimals = d ? (d->u8(FieldDef::DisplayOff) & 0x0F) : 0;
            const bool fits = number.intDigits.size() <= 17; // below 10^17
            if (decimals >= 1 && fits) {
                number.roundTo(decimals);
                if (d && (d->flags1() & 0x04))
                    number.padTo(decimals);
                else
                    number.stripTrailingZeros();
            } else if (isReal && real.digits.find_first_not_of('0') != std::string::npos &&
                       (real.exponent >= kRealDigits || real.exponent < -5)) {
                text = scientificText(real, nf.decimalSeparator);
            } else {
                number.stripTrailingZeros();
            }
            break;
        }
        default:
            // Integers and every other kind are rounded to whole numbers.
            number.roundTo(0);
            break;
        }
        if (text.isEmpty())
            text = renderDecimal(number, nf, false);
    }

    // NoGroupingPadding, or a call without a field definition, returns the bare text.
    if (flags & NoGroupingPadding || !d)
        return text;
    const quint8 flags2 = d->flags2();
    const bool hasExponent = text.contains(u'E') || text.contains(u'e');
    if ((flags2 & 0x40) && numeric && !hasExponent && aboveThreshold) {
        if (kind == NumberKind::Digits) {
            // A digit text keeps its own characters; only separators are added.
            const int sign = text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0;
            qsizetype end = text.indexOf(nf.decimalSeparator);
            if (end < 0)
                end = text.size();
            for (qsizetype i = end - 3; i > sign; i -= 3)
                text.insert(i, nf.thousandsSeparator);
        } else {
            text = renderDecimal(number, nf, true);
        }
    }
    // Leading zeros up to the count in byte 64 are added when flags2 bit 0x80 is set, for kind-11
    // fields and type 32.
    if ((flags2 & 0x80) && !hasExponent && (file.fields.IsFieldKind(11, field) || d->type() == 32))
        text = padLeadingZeros(text, d->u8(FieldDef::MinDigitsOff), nf.decimalSeparator);
    return text;
}

// ---- dates

QString FormatDate(const AddressFile& file, int field, const dateformat::DateParts& date,
                   const QTime& time)
{
    if (date.isEmpty())
        return {};
    const FieldDef* d = defOf(file, field);
    const quint8 options = d ? d->u8(FieldDef::DisplayOff) : 0;
    // The order is taken from the low two bits of byte 24; value 3 is read as 0.
    int order = options & 0x03;
    if (order == 3)
        order = 0;
    const bool monthAsName = d && (d->u8(FieldDef::Flags18Off) & 0x01);
    const bool longMonth = monthAsName && (d->u8(FieldDef::Flags65Off) & 0x20);

    if (date.isValid()) {
        QString pattern;
        // The file's own "DAT" pattern for the key, when present, is used as it is, with no time
        // or weekday added.
        if (d && d->key() != 0)
            pattern = file.options.part(QStringLiteral("DAT"), d->key(), 0);
        if (pattern.isEmpty()) {
            // The built-in index runs 1..9: order+1, plus 3 for a month name, plus 3 more for the
            // long name. For example, order 2 with a long month name gives 9.
            pattern =
                dateformat::builtInFormat(order + 1 + (monthAsName ? 3 : 0) + (longMonth ? 3 : 0));
            // Only date-times have a time to show; a plain date never gets "00:00".
            if (time.isValid() && d && (d->flags1() & 0x04))
                pattern += QStringLiteral("  hh:nn");
            // Option bit 0x20 puts the weekday in front, and 0x10 chooses its long name.
            if (options & 0x20)
                pattern.prepend((options & 0x10) ? QStringLiteral("dddd ")
                                                 : QStringLiteral("ddd "));
        }
        // The stored wall-clock value is formatted as it is: a time-zone-free date-time costs
        // no zone lookup per value and shows a time in a daylight-saving gap unchanged.
        return dateformat::format(
            pattern, QDateTime(date.date(), time.isValid() ? time : QTime(0, 0), Qt::UTC),
            file.numberFormat);
    }

    // Parts that are no date are shown as they are, each at least two characters wide.
    const auto number = [](int n) {
        // Parts of 0 or less show as two blanks: day 0, month 5, year 0 in order 0 gives "  - 5-
        // ".
        return n > 0 ? QString::number(n).rightJustified(2, u' ') : QStringLiteral("  ");
    };
    const QString day = number(date.day);
    const QString year = number(date.year);
    QString month;
    if (monthAsName)
        month = date.month >= 1 && date.month <= 12 ? dateformat::monthName(date.month, longMonth)
                                                    : QStringLiteral("  ");
    else
        month = number(date.month);
    // A blank separates the parts when the month is a name; numbers use "-".
    const QChar sep = monthAsName ? u' ' : u'-';
    switch (order) {
    case 1:
        return month + sep + day + sep + year;
    case 2:
        return year + sep + month + sep + day;
    default:
        return day + sep + month + sep + year;
    }
}

QString FormatDate(const AddressFile& file, int field, const QDateTime& dt)
{
    if (!dt.isValid())
        return {};
    const QDate date = dt.date();
    return FormatDate(file, field, dateformat::DateParts{date.year(), date.month(), date.day()},
                      dt.time());
}

// ---- age

QString AgeText(const AddressFile& file, int field, const QDate& date)
{
    const FieldDef* d = defOf(file, field);
    // The age options are the low byte of value32.
    return ageTextWithOptions(file, d ? (d->value32() & 0xFF) : 0, date);
}

QString ageTextWithOptions(const AddressFile& file, int options, const QDate& date)
{
    if (!date.isValid())
        return {};
    int o = options & 0xFF;
    const QDate today = file.clock().now().date();
    // A future date is swapped with today so that every count is positive; the direction comes
    // back as "Over " or, in numeric mode, as a negative number.
    const bool future = date > today;
    const QDate late = future ? date : today;
    const QDate early = future ? today : date;
    const qint64 wholeDays = early.daysTo(late);

    // Whole years by the calendar: the anniversary of the earlier date in the later date's
    // range (29 February counts as 1 March in a common year). Counting in years of 365 days
    // with leap-day corrections gets a day wrong whenever a 29 February falls inside the
    // whole years.
    const auto anniversary = [&](int year) {
        const QDate a(year, early.month(), early.day());
        return a.isValid() ? a : QDate(year, 3, 1);
    };
    // Example: from 2000-02-29 to 2023-02-28, years starts at 23; the anniversary in 2023 is read
    // as 2023-03-01, which lies after the late date, so years becomes 22. sinceAnniversary then
    // counts from 2022-03-01 and gives 364.
    qint64 years = late.year() - early.year();
    if (years > 0 && anniversary(late.year()) > late)
        --years;
    years = qMax<qint64>(0, years);
    const qint64 sinceAnniversary =
        qMax<qint64>(0, anniversary(early.year() + int(years)).daysTo(late));
    const bool exact = sinceAnniversary == 0;
    const qint64 days = wholeDays;
    // On the day itself, without the numeric (0x80) or congratulation (0x10) bits, only the lowest
    // unit bit is kept. For example, 0x0D becomes 0x01, which gives "0 dg".
    if (days == 0 && !(o & 0x90)) {
        const int units = o & 0x0F;
        o = (units & -units) | (o & 0x20); // the smallest unit; the holiday is always named
    }
    const bool showYears = o & 0x08;
    const bool showMonths = o & 0x04;
    const bool showWeeks = o & 0x02;
    const bool showDays = o & 0x01;
    const bool numeric = o & 0x80;
    // When years or months are shown, the rest starts from the days since the last anniversary;
    // otherwise it is all days.
    qint64 rest = showYears || showMonths ? sinceAnniversary : wholeDays;

    QString text;
    bool firstPart = true;
    // In numeric mode each part overwrites the text, so only the last unit shown remains. In text
    // mode, zero parts are left out, except the first one on an exact anniversary.
    const auto part = [&](qint64 n, const char* unit) {
        if (numeric)
            text = QString::number(future ? -n : n);
        else if (n > 0 || (exact && firstPart))
            text += (text.isEmpty() ? QString() : QStringLiteral(" + ")) + QString::number(n) +
                    QLatin1String(unit);
        firstPart = false;
    };
    qint64 carriedMonths = 0;
    if (showYears)
        part(years, " jr");
    else
        carriedMonths = years * 12;
    if (showMonths) {
        // Months are estimated at 30.4375 days each, and then the real month lengths from the
        // early date's month are subtracted. When more than 30 days remain, one more month of 31
        // days is taken off. For example, rest 45 from January gives 1 month, with 14 days left.
        qint64 months = qint64(std::trunc(double(rest) / 30.4375));
        rest -= daysOfMonths(early.month(), months);
        if (rest > 30) {
            ++months;
            rest -= 31;
        }
        rest = qMax<qint64>(0, rest);
        part(months + carriedMonths, " mnd");
    }
    if (showWeeks) {
        part(rest / 7, " wk");
        rest %= 7;
    }
    if (showDays)
        part(rest, " dg");

    if (!numeric) {
        if (future && !text.isEmpty())
            text.prepend(QStringLiteral("Over "));
        // The congratulation goes only on an exact anniversary that is not in the future, with bit
        // 0x10 set.
        if (!future && exact && (o & 0x10) && !text.isEmpty())
            text += QStringLiteral(", gefeliciteerd");
    }
    if (o & 0x20) {
        const QString week = QStringLiteral("week ") + QString::number(date.weekNumber());
        text = text.isEmpty() ? week : week + QStringLiteral(" | ") + text;
    }
    // The holiday name is added unless bit 0x40 is set, and only when the file has a holiday
    // calendar.
    if (!(o & 0x40) && file.holidays) {
        const QString name = file.holidays->holidayName(date);
        if (!name.isEmpty())
            text = text.isEmpty() ? name : text + QStringLiteral(" | ") + name;
    }
    return text;
}

// ---- display and plain text

QDate recordDate(const TGegevens& rec, int field)
{
    const AddressFile* owner = rec.owner();
    if (!owner || !owner->fields.isValid(field))
        return {};
    const int type = owner->fields.at(field).type();
    const FieldValue v = rec.VeldStr(field);
    // Only date types give a date: type 33 from its text, and types 35, 36, 55 and 56 through
    // dateTimeOf; every other type gives an invalid QDate.
    if (type == 33) {
        const dateformat::DateParts parts = dateformat::parseStoredDate(v.toText().trimmed());
        return parts.isValid() ? parts.date() : QDate();
    }
    QDateTime when;
    if ((type == 35 || type == 36 || type == 55 || type == 56) && dateTimeOf(v, type, &when))
        return when.date();
    return {};
}

QString cellInformation(const TGegevens& rec, int field)
{
    const AddressFile* owner = rec.owner();
    if (!owner)
        return {};
    const AddressFile& file = *owner;
    QString info;
    if (file.fields.isValid(field)) {
        const FieldDef& d = file.fields.at(field);
        const int type = d.type();
        const FieldValue v = rec.VeldStr(field);
        QDate date;
        QTime time;
        // A non-empty type 33 text that does not parse is reported as an invalid date instead of
        // being shown.
        if (type == 33) {
            const QString text = v.toText().trimmed();
            const dateformat::DateParts parts = dateformat::parseStoredDate(text);
            if (parts.isValid())
                date = parts.date();
            else if (!text.isEmpty())
                info = QStringLiteral("Ongeldige datum");
        } else if (type == 35 || type == 36 || type == 55 || type == 56) {
            QDateTime when;
            if (dateTimeOf(v, type, &when)) {
                date = when.date();
                time = when.time();
            }
        } else if (type == 24 || type == 25) {
            info = choiceFieldText(file, d, v, false);
        }
        if (date.isValid()) {
            info = dateformat::dayName(date.dayOfWeek(), true) + u' ' +
                   QString::number(date.day()) + u' ' + dateformat::monthName(date.month(), true) +
                   u' ' + QString::number(date.year());
            // A time is added only when it is not midnight, so plain dates show no "00:00".
            if (time.isValid() && time != QTime(0, 0))
                info += u' ' + time.toString(QStringLiteral("HH:mm"));
            QString age = AgeText(file, field, date);
            // CRLF is replaced first so that it becomes one " | " rather than two, which keeps the
            // information on one line.
            age.replace(QStringLiteral("\r\n"), QStringLiteral(" | "));
            age.replace(u'\r', QStringLiteral(" | "));
            age.replace(u'\n', QStringLiteral(" | "));
            if (!age.trimmed().isEmpty())
                info += QStringLiteral(" | ") + age;
        }
    }
    if (!info.isEmpty())
        return info;
    // Only when no field information was found does the record state show: a type-99 field reading
    // "J" first, then the master flag, then the link flag.
    for (int f = 1; f <= file.fields.count(); ++f)
        if (file.fields.at(f).type() == 99 &&
            logicText(99, rec.VeldStr(f).toInteger(), true) == u"J")
            return QStringLiteral("Record = Alleen Lezen");
    if (rec.attr & TGegevens::kIsMaster)
        return QStringLiteral("Hoofdrecord koppeling");
    if (rec.attr & TGegevens::kHasMasterLink)
        return QStringLiteral("Gekoppeld Record");
    return {};
}

QString PrintStr(const TGegevens& rec, int field, bool checkBox)
{
    // Field number 255 gives the record ID without looking up a definition.
    if (field == 255)
        return QString::number(rec.RecID());
    const AddressFile* owner = rec.owner();
    if (!owner || !owner->fields.isValid(field))
        return {};
    const AddressFile& file = *owner;
    const FieldDef& d = file.fields.at(field);
    const int type = d.type();
    const FieldValue v = rec.VeldStr(field);
    switch (type) {
    case 0:
    case 7:
    case 15:
    case 64: {
        const QString text = v.toText();
        // Flags18 bit 0x01 turns the display change on; types 0 and 7 with flags1 bit 0x20 strip
        // folders from file names, and everything else swaps the name parts.
        if (!(d.u8(FieldDef::Flags18Off) & 0x01))
            return text;
        if ((type == 0 || type == 7) && (d.flags1() & 0x20))
            return fileNamesOnly(text);
        return swapNameParts(text);
    }
    case 1:
    case 2: {
        const QString text = v.toText().trimmed();
        if (!text.isEmpty())
            return text;
        // An empty text shows "N" for type 1 and "J" for type 2.
        return type == 1 ? QStringLiteral("N") : QStringLiteral("J");
    }
    case 3:
    case 4:
    case 10:
    case 11:
        return logicText(type, v.toInteger(), d.flags1() & 0x20);
    case 5:
    case 6:
    case 99: {
        const QString text = logicText(type, v.toInteger(), d.flags1() & 0x20);
        // Check marks replace the "J" or "N" only when the caller asks for them and bit 0x40 of
        // settings byte 23 is set; an empty "no" stays empty.
        if (!checkBox || !(file.settings.u8(23) & 0x40) || text.isEmpty())
            return text;
        return checkMark(file, text == u"J");
    }
    case 24:
    case 25:
        return choiceFieldText(file, d, v, false);
    case 32: {
        const QString text = v.toText();
        // A type 32 text is formatted only when leading zeros are asked for (flags2 bit 0x80) and
        // the text is not blank.
        if ((d.flags2() & 0x80) && !text.trimmed().isEmpty())
            return FormatNumber(file, v, field, DisplayMode);
        return text;
    }
    case 33: {
        const dateformat::DateParts parts = dateformat::parseStoredDate(v.toText());
        if ((d.flags1() & 0x20) && parts.isValid())
            return AgeText(file, field, parts.date());
        return FormatDate(file, field, parts);
    }
    case 34:
        if (v.kind() == FieldValue::Kind::Text)
            return v.toText();
        return FormatNumber(file, v, field, DisplayMode);
    case 37:
    case 38:
        return v.toText();
    case 35:
    case 36: {
        QDateTime dt;
        if (!dateTimeOf(v, type, &dt))
            return {};
        if (d.flags1() & 0x20)
            return AgeText(file, field, dt.date());
        return FormatDate(file, field, dt);
    }
    case 40:
    case 41: {
        const QString formula = formulaText(rec, file, field);
        if (formula.trimmed().isEmpty())
            return QStringLiteral("--");
        return evaluateFormulaForDisplay(rec, field, formula);
    }
    case 255:
        return QString::number(rec.RecID());
    default:
        return FormatNumber(file, v, field, DisplayMode);
    }
}

QString StraightStr(const TGegevens& rec, int field, int mode)
{
    // The low seven bits pick the mode; bit 0x80 only changes how selection lists are separated.
    const int base = mode & 0x7F;
    if (base == 0)
        return PrintStr(rec, field, false);
    const AddressFile* owner = rec.owner();
    if (field == 255 ||
        (owner && owner->fields.isValid(field) && owner->fields.at(field).type() == 255)) {
        // Bit 0x20 of settings byte 0 shows the record's row number instead of its ID.
        if (owner && (owner->settings.u8(0) & 0x20))
            return QString::number(owner->records.RowOfRecordID(rec.RecID(), true));
        return QString::number(rec.RecID());
    }
    if (!owner || !owner->fields.isValid(field))
        return {};
    const AddressFile& file = *owner;
    const FieldDef& d = file.fields.at(field);
    const int type = d.type();
    const bool plainText = file.fields.IsFieldKind(2, field);
    // In modes 2 and 3, fields that are not kind 2 take the display form; mode 3 also uses check
    // marks.
    if ((base == 2 || base == 3) && !plainText)
        return PrintStr(rec, field, base == 3);
    const FieldValue v = rec.VeldStr(field);
    switch (type) {
    case 0:
    case 7:
    case 15:
    case 64:
    case 32:
    case 37:
    case 38: {
        QString text =
            base == 2 || base == 3 || base == 5 ? PrintStr(rec, field, base == 3) : v.toText();
        // Multi-line fields (kind 19) keep their line breaks in a mode-specific form: U+00FF
        // U+00FE in mode 1, and "<br>" in mode 2.
        if (file.fields.IsFieldKind(19, field)) {
            if (base == 1)
                text.replace(QStringLiteral("\r\n"), QStringLiteral("\u00FF\u00FE"));
            else if (base == 2)
                text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
        }
        return text;
    }
    case 1:
    case 2:
        return base == 1 ? v.toText() : PrintStr(rec, field, false);
    case 3:
    case 4:
    case 5:
    case 6:
    case 10:
    case 11:
    case 99:
        // Mode 1 gives the stored byte as a number instead of "J" or "N".
        if (base == 1)
            return QString::number(v.toInteger());
        return logicText(type, v.toInteger(), false);
    case 24:
    case 25:
        if (mode & 0x80)
            return choiceFieldText(file, d, v, true);
        return PrintStr(rec, field, false);
    case 33: {
        const dateformat::DateParts p = dateformat::parseStoredDate(v.toText());
        if (p.isEmpty())
            return {};
        const auto number = [](int n, int width) {
            return n > 0 ? QString::number(n).rightJustified(width, u'0') : QString();
        };
        // Zero-padded day-month-year, with missing parts left empty: day 5, month 0, year 2020
        // gives "05--2020".
        return number(p.day, 2) + u'-' + number(p.month, 2) + u'-' + number(p.year, 4);
    }
    case 34: {
        // A time stored as a number is already seconds. A text such as "-1:30" is read as hours,
        // minutes and seconds, which gives "-5400"; a part that is not a number counts as 0.
        if (v.kind() != FieldValue::Kind::Text)
            return QString::number(v.toInteger());
        QStringView t = QStringView(v.toText()).trimmed();
        if (t.isEmpty())
            return {};
        const bool negative = t.startsWith(u'-');
        if (negative)
            t = t.mid(1);
        qint64 seconds = 0;
        const qint64 unit[3] = {3600, 60, 1};
        const QList<QStringView> parts = t.split(u':');
        for (int i = 0; i < parts.size() && i < 3; ++i)
            seconds += parts[i].trimmed().toLongLong() * unit[i];
        return QString::number(negative ? -seconds : seconds);
    }
    case 35:
    case 36:
    case 55:
    case 56: {
        QDateTime dt;
        if (!dateTimeOf(v, type, &dt))
            return {};
        // Date-times use built-in pattern 15, whatever display options the field has.
        return dateformat::format(dateformat::builtInFormat(15), dt, file.numberFormat);
    }
    case 40:
    case 41:
        // The formula's own text is given, not its result.
        return formulaText(rec, file, field);
    default:
        break;
    }
    // The stored value as a number: reals with their significant digits, money exactly.
    switch (v.kind()) {
    case FieldValue::Kind::Integer:
        return QString::number(v.toInteger());
    case FieldValue::Kind::Money:
        // Field 0 has no definition, so there is no grouping or padding. Money keeps its exact
        // digits without trailing zeros; reals have no decimals set, so they lose trailing zeros
        // or turn into scientific text.
        return FormatNumber(file, v, 0, KindFromCaller | NoGroupingPadding);
    case FieldValue::Kind::Real:
        return FormatNumber(file, v, 0, KindFromCaller | RealKind | NoGroupingPadding);
    case FieldValue::Kind::Text:
        return v.toText();
    default:
        return {};
    }
}

} // namespace fieldformat
