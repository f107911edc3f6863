/*
 * Converts a typed or imported text into the text stored for a field of a given type, using the
 * program's NumberFormat for separators. Numbers pass through normaliseNumber, which decides
 * whether dot or comma separates thousands and turns the other into the decimal separator, and
 * then through the strict parser. Dates and times are read as runs of digits in the day, month and
 * year order carried in the field argument. Most refused texts give an empty string, but check-box
 * types give "0".
 */
#include "texttofieldvalue.h"

#include "dateformat.h"
#include "dosdatetime.h"
#include "money.h"
#include "numberformat.h"

#include <QDateTime>
#include <QStringList>
#include <cmath>

namespace {

// Only ASCII letters change, so accented letters keep their case.
QString lowerAscii(QString s)
{
    for (QChar& c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

QString upperAscii(QString s)
{
    for (QChar& c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return s;
}

bool readNumber(const QString& text, const NumberFormat& nf, double* out)
{
    // An empty normalised text is refused before the strict parse.
    const QString n = texttofield::normaliseNumber(text.trimmed(), nf.decimalSeparator);
    return !n.isEmpty() && nf.parseReal(n, out);
}

// Splits a date or time text into its runs of digits.
QStringList digitRuns(QStringView text)
{
    QStringList parts;
    QString cur;
    // Any non-digit ends a run, so "1-2-2024", "1/2/2024" and "1 2 2024" read alike.
    for (QChar c : text) {
        if (c.isDigit()) {
            cur += c;
        } else if (!cur.isEmpty()) {
            parts << cur;
            cur.clear();
        }
    }
    if (!cur.isEmpty())
        parts << cur;
    return parts;
}

int yearOf(const QString& digits)
{
    const int y = digits.toInt();
    return digits.size() <= 2 ? dateformat::widenYear(y) : y;
}

// A date in the given order; "ddmmyyyy" style digits without separators are read too.
QDate readDate(QStringView text, int order, QStringList* rest = nullptr)
{
    QStringList parts = digitRuns(text);
    // A single run of 6 or 8 digits is split by position. For example, order 0 turns "01022024"
    // into 01, 02, 2024, and order 2 turns "240201" into 24, 02, 01.
    if (parts.size() == 1 && (parts[0].size() == 6 || parts[0].size() == 8)) {
        const QString d = parts[0];
        const int yl = d.size() - 4;
        if (order == 2)
            parts = {d.left(yl), d.mid(yl, 2), d.right(2)};
        else
            parts = {d.left(2), d.mid(2, 2), d.right(yl)};
    }
    if (parts.size() < 3)
        return {};
    int y = 0, m = 0, d = 0;
    // Order 1 is month-day-year, order 2 is year-month-day, and any other order is day-month-year.
    switch (order) {
    case 1:
        m = parts[0].toInt(), d = parts[1].toInt(), y = yearOf(parts[2]);
        break;
    case 2:
        y = yearOf(parts[0]), m = parts[1].toInt(), d = parts[2].toInt();
        break;
    default:
        d = parts[0].toInt(), m = parts[1].toInt(), y = yearOf(parts[2]);
        break;
    }
    // Runs after the third are handed back as the time parts.
    if (rest)
        *rest = parts.mid(3);
    // An impossible date such as day 31 of month 2 gives an invalid QDate.
    return QDate(y, m, d);
}

QDateTime readDateTime(QStringView text, int order)
{
    QStringList rest;
    const QDate date = readDate(text, order, &rest);
    if (!date.isValid())
        return {};
    // Missing time parts read as 0. An impossible time such as 25:00 falls back to midnight
    // instead of refusing the date.
    const int h = rest.value(0).toInt(), mi = rest.value(1).toInt(), s = rest.value(2).toInt();
    const QTime time(h, mi, s);
    return QDateTime(date, time.isValid() ? time : QTime(0, 0));
}

QString twoDigits(qint64 v)
{
    // The value is zero-padded to two digits, and larger values keep all their digits; e.g. 100
    // stays "100".
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

namespace texttofield {

QString normaliseNumber(QString text, QChar decimalSeparator)
{
    const qsizetype dots = text.count(u'.');
    const qsizetype commas = text.count(u',');
    QChar thousands;
    bool checkDecimal = false;
    // Two or more of one mark make it the thousands mark. With one of each, the earlier one is. A
    // lone mark followed by exactly three characters is taken as thousands. Example: "1.234.567,5"
    // loses its dots and keeps ",5" as the decimal part.
    if (dots >= 2) {
        thousands = u'.';
    } else if (commas >= 2) {
        thousands = u',';
    } else if (dots && commas) {
        thousands = text.indexOf(u'.') < text.indexOf(u',') ? u'.' : u',';
        checkDecimal = true;
    } else if (dots == 1 || commas == 1) {
        const QChar c = dots ? u'.' : u',';
        if (text.size() - text.indexOf(c) - 1 == 3)
            thousands = c;
        checkDecimal = true;
    }
    // In the one-each and lone-mark cases, a thousands choice equal to the decimal separator is
    // undone; with decimal ',' the text "1,234" stays 1.234 instead of 1234.
    if (checkDecimal && thousands == decimalSeparator)
        thousands = QChar();
    if (!thousands.isNull())
        text.remove(thousands);
    const QChar other = thousands == u'.' ? u',' : thousands == u',' ? u'.' : QChar();
    // Only the other mark becomes the decimal separator, or either mark when no thousands mark was
    // chosen.
    for (QChar& c : text)
        if ((c == u'.' || c == u',') && (other.isNull() || c == other))
            c = decimalSeparator;
    return text;
}

bool readTimeSeconds(QString text, qint64* seconds)
{
    text = text.trimmed();
    QChar unit;
    // A leading '!' or '&' reads minutes:seconds, and '$', '%' or no mark reads
    // hours:minutes:seconds.
    if (!text.isEmpty() && QStringLiteral("!$%&").contains(text[0])) {
        unit = text[0];
        text.remove(0, 1);
    }
    if (text.isEmpty())
        return false;
    bool isInt = false;
    const qint64 whole = text.toLongLong(&isInt);
    // A plain integer without a unit mark is taken as seconds; e.g. "90" gives 90.
    if (unit.isNull() && isInt) {
        *seconds = whole;
        return true;
    }
    // The minus is dropped, so "-1:30" reads like "1:30".
    if (text.startsWith(u'-'))
        text.remove(0, 1);
    const bool twoCharRule = unit.isNull() || unit == u'%' || unit == u'&';
    qint64 parts[3] = {0, 0, 0};
    int n = 0;
    qsizetype i = 0;
    while (n < 3 && i < text.size()) {
        qsizetype end = i;
        while (end < text.size() && text[end] != u':' && text[end] != u'.')
            ++end;
        QStringView part = QStringView(text).mid(i, end - i);
        // With no mark, '%' or '&', a last run longer than three characters is read two characters
        // at a time. For example, "%1230" gives 12 and 30, which makes 45000 seconds.
        if (end == text.size() && twoCharRule && part.size() > 3) {
            part = part.left(2);
            end = i + 2;
        } else {
            end = qMin(end + 1, text.size());
        }
        bool ok = false;
        // Empty parts, as in "1::5", count as 0, and a part that is not a number refuses the whole
        // text. Only three parts are read.
        parts[n++] = part.isEmpty() ? 0 : part.toLongLong(&ok);
        if (!part.isEmpty() && !ok)
            return false;
        i = end;
    }
    if (unit == u'!' || unit == u'&')
        *seconds = parts[0] * 60 + parts[1];
    else
        *seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
    return true;
}

} // namespace texttofield

QString TextToFieldValue(const QString& text, int type, int field, bool addItems,
                         const TGegevens* record, const NumberFormat& nf)
{
    Q_UNUSED(addItems);
    Q_UNUSED(record);
    // When kDateOrderBit is set, the low seven bits hold the date order; otherwise the order is 0
    // (day-month-year).
    const int order = (field & kDateOrderBit) ? (field & 0x7F) : 0;
    QString out;
    switch (type) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 99: {
        const QString t = text.trimmed();
        // "J", "1" and "129" give "129", and "N", "0" and "128" give "128", with the letters in
        // either case; any other text gives "0".
        if (t.compare(u"J", Qt::CaseInsensitive) == 0 || t == u"1" || t == u"129")
            return QStringLiteral("129");
        if (t.compare(u"N", Qt::CaseInsensitive) == 0 || t == u"0" || t == u"128")
            return QStringLiteral("128");
        return QStringLiteral("0");
    }
    case 10:
    case 11:
        // Taking files into the side folders belongs to the memo and picture files; without
        // them nothing is taken over.
        return {};
    case 15:
        out = lowerAscii(text);
        break;
    case 24:
    case 25: {
        // Choice items are matched by number until the choice lists take texts.
        qint64 v = 0;
        // Type 25 accepts 0..500 and type 24 accepts 0..2^62.
        return NumberFormat::parseInteger(text.trimmed(), 0, type == 25 ? 500 : qint64(1) << 62, &v)
                   ? QString::number(v)
                   : QString();
    }
    case 26:
    case 30:
    case 31: {
        double v = 0;
        if (!readNumber(text, nf, &v))
            return {};
        // Fractions are cut toward zero, and the result must fit a 32-bit signed integer; e.g.
        // "-3,7" gives -3.
        const double t = std::trunc(v);
        if (t < -2147483648.0 || t > 2147483647.0)
            return {};
        return QString::number(qint64(t));
    }
    case 27:
    case 50: {
        double v = 0;
        if (!readNumber(text, nf, &v))
            return {};
        // Up to 15 significant digits are kept, with the point turned back into the program's
        // separator; e.g. 2.5 with ',' gives "2,5".
        QString s = QString::number(v, 'g', 15);
        s.replace(u'.', nf.decimalSeparator);
        return s;
    }
    case 28: {
        const QString n = texttofield::normaliseNumber(text.trimmed(), nf.decimalSeparator);
        qint64 raw = 0;
        if (n.isEmpty() || !money::parse(n, nf.decimalSeparator, &raw))
            return {};
        QString s = money::toPlainText(raw);
        s.replace(u'.', nf.decimalSeparator);
        return s;
    }
    case 33: {
        // Empty text is refused before any date is read.
        if (text.trimmed().isEmpty())
            return {};
        return dateformat::toStoredDate(readDate(text, order));
    }
    case 34: {
        qint64 secs = 0;
        if (text.trimmed().isEmpty() || !texttofield::readTimeSeconds(text, &secs))
            return {};
        // Hours do not wrap at 24; e.g. 90000 seconds give "25:00:00".
        return twoDigits(secs / 3600) + u':' + twoDigits(secs / 60 % 60) + u':' +
               twoDigits(secs % 60);
    }
    case 35:
    case 36: {
        const QDateTime dt = readDateTime(text, order);
        return dt.isValid() ? QString::number(dosdatetime::fromDateTime(dt)) : QString();
    }
    case 55:
    case 56: {
        const QDateTime dt = readDateTime(text, order);
        if (!dt.isValid())
            return {};
        QString s = QString::number(dateformat::toDayNumber(dt), 'g', 15);
        s.replace(u'.', nf.decimalSeparator);
        return s;
    }
    case 37:
        // A text of 6 or 7 characters becomes its first four characters, a space and its last two,
        // so "1234AB" and "1234-AB" both give "1234 AB".
        if (text.size() == 6 || text.size() == 7)
            return text.left(4) + u' ' + text.right(2);
        return text;
    case 40:
        return {};
    case 41:
    case 64:
        out = upperAscii(text);
        break;
    default:
        out = text;
        break;
    }
    // For types 0, 7, 15 and 64, the pair U+00FF U+00FE becomes a CR LF line break; the ASCII-only
    // case change of type 15 leaves these characters alone.
    if ((type == 0 || type == 7 || type == 15 || type == 64) && out.contains(QChar(0xFF)))
        out.replace(QStringLiteral("\u00FF\u00FE"), QStringLiteral("\r\n"));
    return out;
}
