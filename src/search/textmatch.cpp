/*
 * Matches criterion texts against values for the modes the header lists. Match sends modes 7..10
 * to the ordering compare, the "**" criteria to specialCriterion, and everything else to the
 * matcher with stars or the one without. Both matchers place parts with fitsAt and findFit, which
 * treat "?" as any character only when `wild` is set. compareTexts compares as numbers through
 * readsAsNumber when both texts read as numbers. Folding and upper-casing go through the Latin-1
 * table in accents, and prepareForSearch does both in one pass.
 */
#include "textmatch.h"

#include "core/accents.h"

#include <QList>

namespace textmatch {

namespace {

bool isQuestion(QChar c)
{
    return c == u'?';
}

// Whether `part` fits the value at `pos` (the caller checked that it fits in length); with
// `wild` a question mark fits any character.
bool fitsAt(QStringView part, QStringView value, qsizetype pos, bool wild)
{
    if (!wild)
        return value.sliced(pos, part.size()) == part;
    for (qsizetype i = 0; i < part.size(); ++i)
        if (!isQuestion(part[i]) && part[i] != value[pos + i])
            return false;
    return true;
}

// The first position >= `from` where `part` fits and ends at or before `to`; -1 when none.
qsizetype findFit(QStringView part, QStringView value, qsizetype from, qsizetype to, bool wild)
{
    // The last start at which the part still ends by `to`: with `to` 5 and a part of 2 characters,
    // that is 3.
    const qsizetype last = to - part.size();
    if (from > last)
        return -1;
    if (part.isEmpty())
        return from;
    // With no "?" to honour, the plain search applies; cutting the value at `to` keeps any hit
    // from running past it.
    if (!wild || !part.contains(u'?'))
        return value.first(to).indexOf(part, from);
    for (qsizetype pos = from; pos <= last; ++pos)
        if (fitsAt(part, value, pos, true))
            return pos;
    return -1;
}

// -1, 0 or 1 for value against criterion: as numbers when both read as numbers.
int compareTexts(QStringView criterion, QStringView value)
{
    double c = 0;
    double v = 0;
    // Numbers compare by value, so "10" against criterion "9" gives 1, where code points would
    // give -1.
    if (readsAsNumber(value, &v) && readsAsNumber(criterion, &c))
        return v < c ? -1 : (v > c ? 1 : 0);
    const int r = value.compare(criterion);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool isCapital(QChar c)
{
    return c >= u'A' && c <= u'Z';
}
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// "***", "**#" and "**%": -1 when the criterion is none of them.
int specialCriterion(QStringView criterion, QStringView value)
{
    // The criterion must be exactly three characters and begin with "**"; anything else is an
    // ordinary criterion.
    if (criterion.size() != 3 || !criterion.startsWith(u"**"))
        return -1;
    switch (criterion[2].unicode()) {
    case u'*':
        return value.isEmpty() ? 1 : 0;
    case u'#':
        return value.isEmpty() || !isCapital(value[0]) ? 1 : 0;
    case u'%':
        return value.isEmpty() || !(isCapital(value[0]) || isAsciiDigit(value[0])) ? 1 : 0;
    default:
        return -1;
    }
}

int matchWithoutStars(QStringView criterion, QStringView value, int mode, bool wild)
{
    const qsizetype n = criterion.size();
    const qsizetype length = value.size();
    switch (mode) {
    case 0:
        if (!wild)
            return compareTexts(criterion, value) == 0 ? 1 : 0;
        // A wildcard equality is never numeric: the lengths must match and every character must
        // fit.
        return n == length && fitsAt(criterion, value, 0, true) ? 1 : 0;
    case 1:
        return n <= length && fitsAt(criterion, value, 0, wild) ? 1 : 0;
    case 2:
        // The earlier length check keeps the start `length - n` from going below zero.
        return n <= length && fitsAt(criterion, value, length - n, wild) ? 1 : 0;
    default:
        // Turns the 0-based hit into the 1-based result, so "not found" (-1) becomes 0.
        return int(findFit(criterion, value, 0, length, wild) + 1);
    }
}

// The parts between the stars must appear in order. Placing each part at its first fit
// leaves the most room for the parts after it, so no other placement needs to be tried.
int matchWithStars(QStringView criterion, QStringView value, int mode, bool wild)
{
    // Empty parts are kept: "*ab" splits into "" and "ab", so a leading star anchors an empty
    // part, which fits anywhere.
    const QList<QStringView> parts = criterion.split(u'*');
    const bool anchoredStart = mode == 0 || mode == 1;
    const bool anchoredEnd = mode == 0 || mode == 2;
    qsizetype lo = 0;
    qsizetype hi = value.size();
    qsizetype first = -1;
    qsizetype begin = 0;
    qsizetype end = parts.size();
    if (anchoredStart) {
        const QStringView p = parts.first();
        if (p.size() > hi || !fitsAt(p, value, 0, wild))
            return 0;
        lo = p.size();
        begin = 1;
    }
    if (anchoredEnd) {
        const QStringView p = parts.last();
        // The last part is checked against the room left behind the first part, so the two can't
        // overlap: "ab*b" against "ab" fails here.
        if (p.size() > hi - lo || !fitsAt(p, value, hi - p.size(), wild))
            return 0;
        hi -= p.size();
        end -= 1;
    }
    for (qsizetype i = begin; i < end; ++i) {
        const QStringView p = parts[i];
        // Adjacent stars give empty parts; they fit anywhere and don't move `lo`.
        if (p.isEmpty())
            continue;
        const qsizetype pos = findFit(p, value, lo, hi, wild);
        if (pos < 0)
            return 0;
        if (first < 0)
            first = pos;
        // The next part is searched only behind this one, which keeps the parts in order and
        // apart.
        lo = pos + p.size();
    }
    // Only mode 3 reports a position, and it anchors nothing.
    return mode == 3 ? int(qMax<qsizetype>(first, 0) + 1) : 1;
}

} // namespace

QChar foldedLetter(QChar c)
{
    const char16_t f = accents::foldedLatin1(c.unicode());
    // A zero from the table means the character has no entry, so it stays as it is.
    return f ? QChar(f) : c;
}

QString foldAccents(QStringView text)
{
    return accents::foldAccents(text);
}

bool hasAccents(QStringView text)
{
    for (QChar c : text)
        if (foldedLetter(c) != c)
            return true;
    return false;
}

QString upper(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // In Latin-1, ä, ö and ü sit exactly 32 above Ä, Ö and Ü, just as the ASCII letters do.
        if ((u >= u'a' && u <= u'z') || u == 0xE4 || u == 0xF6 || u == 0xFC)
            c = QChar(char16_t(u - 32));
    }
    return out;
}

QString upperForSearch(QStringView text)
{
    QString out = text.toString();
    prepareForSearch(out, false, true);
    return out;
}

void prepareForSearch(QString& text, bool fold, bool upperCase)
{
    for (QChar& c : text) {
        char16_t u = c.unicode();
        if (u < 0x80) {
            // ASCII needs no table: nothing to fold, and a..z have a fixed distance to A..Z.
            if (upperCase && u >= 'a' && u <= 'z')
                c = QChar(char16_t(u - 32));
            continue;
        }
        if (fold)
            c = foldedLetter(c);
        if (upperCase)
            c = c.toUpper();
    }
}

bool readsAsNumber(QStringView text, double* value)
{
    qsizetype i = 0;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+'))
        ++i;
    int digits = 0;
    bool separator = false;
    QByteArray plain;
    plain.reserve(text.size() + 2);
    // Only a minus goes into the converted text; a plus sign is dropped.
    if (i == 1 && text[0] == u'-')
        plain += '-';
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isAsciiDigit(c)) {
            ++digits;
            plain += char(c.unicode());
        } else if ((c == u',' || c == u'.') && !separator) {
            separator = true;
            plain += digits == 0 ? "0." : ".";
        } else {
            return false;
        }
    }
    // A sign or a separator on its own, such as "-" or ".", is not a number.
    if (digits == 0)
        return false;
    if (value) {
        // "12," has become "12.", which is completed to "12.0".
        if (plain.endsWith('.'))
            plain += '0';
        bool ok = false;
        *value = plain.toDouble(&ok);
        if (!ok)
            return false;
    }
    return true;
}

int Match(QStringView criterion, QStringView value, int mode, bool wildcards)
{
    // The ordering modes take the whole criterion as it stands, so wildcards don't apply to them.
    if (mode >= 7 && mode <= 10) {
        const int c = compareTexts(criterion, value);
        switch (mode) {
        case 7:
            return c < 0 ? 1 : 0;
        case 8:
            return c > 0 ? 1 : 0;
        case 9:
            return c <= 0 ? 1 : 0;
        default:
            return c >= 0 ? 1 : 0;
        }
    }
    if (mode < 0 || mode > 3)
        return 0;
    // The special criteria count only for an equality match with wildcards on.
    if (wildcards && mode == 0) {
        const int special = specialCriterion(criterion, value);
        if (special >= 0)
            return special;
    }
    // Without a "?", fitsAt can use plain comparison.
    const bool wild = wildcards && criterion.contains(u'?');
    if (wildcards && criterion.contains(u'*'))
        return matchWithStars(criterion, value, mode, wild);
    // Without stars, mode 0 with no wildcard goes through compareTexts, so "1.0" equals "1".
    return matchWithoutStars(criterion, value, mode, wild);
}

} // namespace textmatch
