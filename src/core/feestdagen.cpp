/*
 * Keeps a list of holiday lines "name;code" and resolves their codes to dates per year, caching
 * the last year asked for. LoadHoliday replaces or extends the lines and clears the cache.
 * IsFeestdag and Holiday read through year(), which resolves the lines again when the year
 * changes. A code is a fixed ddmm day, an N-th weekday of a month or Easter, followed by up to
 * three shifts. A line whose code cannot be read becomes a day without a date and an error text
 * starting with "Fout".
 */
#include "feestdagen.h"

#include <algorithm>

namespace {

// "ma".."zo" -> 1..7, 0 for anything else.
int weekdayCode(QStringView text)
{
    static const char16_t* const kDays[] = {u"ma", u"di", u"wo", u"do", u"vr", u"za", u"zo"};
    // Only the first two characters are compared, so "maandag" reads as Monday too.
    if (text.size() < 2)
        return 0;
    for (int i = 0; i < 7; ++i)
        if (text.left(2).compare(QStringView(kDays[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

int leadingDigits(QStringView text)
{
    int n = 0;
    while (n < text.size() && text[n].isDigit())
        ++n;
    return n;
}

// The day a code names in `year`: base day, then up to three modifiers. `rest` is left with the
// text that could not be read; an invalid date without rest means no day that year.
QDate resolveCode(QStringView code, int year, QStringView* rest)
{
    QDate day;
    QStringView s = code.trimmed();
    // Example: "#pasen+1" takes Easter Sunday, and the modifier loop below then adds one day.
    if (s.startsWith(u"#pasen", Qt::CaseInsensitive)) {
        day = TFeestdagen::easterSunday(year);
        s = s.mid(6);
    } else if (s.size() >= 6 && s[0] == u'#' && s[1] >= u'1' && s[1] <= u'5' &&
               (s[2] == u'x' || s[2] == u'X') && weekdayCode(s.mid(3)) &&
               leadingDigits(s.mid(5)) >= 2) {
        // The N-th weekday of a month; when there is no fifth, the last.
        const int n = s[1].unicode() - u'0';
        const int wd = weekdayCode(s.mid(3));
        const int month = s.mid(5, 2).toInt();
        s = s.mid(7);
        const QDate first(year, month, 1);
        if (!first.isValid()) {
            *rest = code.trimmed();
            return {};
        }
        // Example: "#2xma05" in 2024. 1 May is a Wednesday, so (1 - 3 + 7) % 7 = 5 days lead to
        // the first Monday, 6 May, and one more week gives 13 May.
        day = first.addDays((wd - first.dayOfWeek() + 7) % 7 + 7 * (n - 1));
        // With n = 5, a month with only four such weekdays overruns into the next month, and one
        // week back gives the last one.
        if (day.month() != month)
            day = day.addDays(-7);
    } else if (leadingDigits(s) >= 4) {
        day = QDate(year, s.mid(2, 2).toInt(), s.left(2).toInt());
        // The check against the leap year 2000 lets "2902" count as a real code that only some
        // years have. "3104" is an error in every year.
        const bool exists = QDate(2000, s.mid(2, 2).toInt(), s.left(2).toInt()).isValid();
        if (!exists) {
            *rest = s;
            return {};
        }
        s = s.mid(4);
        // With an empty rest and an invalid date, resolve skips the line without reporting an
        // error.
        if (!day.isValid()) {
            *rest = {};
            return {}; // 29 February in another year
        }
    } else {
        *rest = s;
        return {};
    }
    for (int i = 0; i < 3 && !s.isEmpty(); ++i) {
        const QChar c = s[0];
        // "+!za" moves one day forward only when the day is a Saturday. "+*za" walks forward to
        // the next Saturday, staying put if it already is one.
        if ((c == u'+' || c == u'-') && s.size() >= 4 && (s[1] == u'!' || s[1] == u'*') &&
            weekdayCode(s.mid(2))) {
            const int step = c == u'+' ? 1 : -1;
            const int wd = weekdayCode(s.mid(2));
            if (s[1] == u'!') {
                if (day.dayOfWeek() == wd)
                    day = day.addDays(step);
            } else {
                while (day.dayOfWeek() != wd)
                    day = day.addDays(step);
            }
            s = s.mid(4);
        } else if ((c == u'+' || c == u'-') && leadingDigits(s.mid(1)) > 0) {
            const int n = leadingDigits(s.mid(1));
            const int days = s.mid(1, n).toInt();
            day = day.addDays(c == u'+' ? days : -days);
            s = s.mid(1 + n);
        } else if (leadingDigits(s) >= 2) {
            const int n = leadingDigits(s);
            day = day.addDays(s.left(n).toInt());
            s = s.mid(n);
        } else {
            break;
        }
    }
    *rest = s.trimmed();
    // Any unread text makes the code an error, even when a date was found.
    return rest->isEmpty() ? day : QDate();
}

} // namespace

QStringList TFeestdagen::defaultList()
{
    // resolve skips the first line because it starts with ';', so the defaults give three named
    // days.
    return {QStringLiteral(";feestdag;ddmm of #code"), QStringLiteral("Nieuwjaarsdag;0101"),
            QStringLiteral("Pasen;#pasen"), QStringLiteral("Kerst;2512")};
}

QDate TFeestdagen::easterSunday(int year)
{
    // The anonymous Gregorian computus (Meeus, Jones and Butcher).
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    // For 2024: a = 10, h = 4, l = 5 and m = 0, so 4 + 5 + 114 = 123 gives month 3 and day 31,
    // that is 31 March.
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(year, month, day);
}

bool TFeestdagen::LoadHoliday(const QStringList& lines, bool nieuw)
{
    // With nieuw false the new lines are appended to the existing ones. Blank lines are dropped
    // either way.
    if (nieuw)
        m_lines.clear();
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            m_lines << line;
    const bool own = !m_lines.isEmpty();
    // When no line is left the defaults are loaded, and the return value tells the caller whether
    // the list was its own.
    if (!own)
        m_lines = defaultList();
    // Resetting the cached year makes year() resolve the changed lines on its next call.
    m_year = 0;
    return own;
}

std::vector<TFeestdagen::Day> TFeestdagen::resolve(int year) const
{
    std::vector<Day> days;
    for (const QString& line : m_lines) {
        // Lines starting with ';' are remarks.
        if (line.startsWith(u';'))
            continue;
        const qsizetype semi = line.indexOf(u';');
        const QString name = (semi < 0 ? line : line.left(semi)).trimmed();
        // A line without ';' has no code, and the check below reports it as an error with an empty
        // rest.
        const QStringView code = semi < 0 ? QStringView() : QStringView(line).mid(semi + 1);
        QStringView rest;
        const QDate date = resolveCode(code, year, &rest);
        if (!rest.isEmpty() || (code.trimmed().isEmpty()))
            days.push_back({{}, name, QStringLiteral("Fout ") + rest.toString()});
        else if (date.isValid())
            days.push_back({date, name, {}});
    }
    return days;
}

const std::vector<TFeestdagen::Day>& TFeestdagen::year(int y) const
{
    // Only the last year asked for is kept, so alternating between two years resolves the lines
    // every time.
    if (m_year != y) {
        m_days = resolve(y);
        m_year = y;
    }
    return m_days;
}

QString TFeestdagen::IsFeestdag(const QDate& date) const
{
    if (!date.isValid())
        return {};
    QStringList names;
    for (const Day& d : year(date.year()))
        if (d.date == date)
            names << d.name;
    // Several holidays on one date are joined with ", ". A date without a holiday gives the empty
    // text.
    return names.join(QStringLiteral(", "));
}

QList<int> TFeestdagen::Holiday(int y, int month) const
{
    QList<int> days;
    for (const Day& d : year(y))
        if (d.date.isValid() && d.date.month() == month && !days.contains(d.date.day()))
            days << d.date.day();
    std::sort(days.begin(), days.end());
    return days;
}
