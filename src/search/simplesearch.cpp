#include "simplesearch.h"

#include "core/addressfile.h"
#include "selection.h"
#include "textmatch.h"

#include <algorithm>

namespace {

constexpr int kMemoType = 10;
constexpr int kPictureType = 11;

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber();
}

// The fields a record is searched in, in field-number order; memo fields only as memo text.
std::vector<int> searchedFields(const AddressFile& file, const SimpleSearch& search)
{
    std::vector<int> out;
    for (int f = 1; f <= file.fieldCount(); ++f) {
        const int type = file.fields.at(f).type();
        if (type == kMemoType) {
            if (search.memos)
                out.push_back(f);
            continue;
        }
        // A picture field shows only whether it has a picture.
        if (search.allFields
                ? type != kPictureType
                : std::find(search.fields.begin(), search.fields.end(), f) != search.fields.end())
            out.push_back(f);
    }
    return out;
}

QString selectStatus(bool newSelection, int matched, int added)
{
    if (newSelection)
        return (matched ? QString::number(matched) : QStringLiteral("Geen")) +
               QStringLiteral(" record(s) geselecteerd.");
    const QString count = added
                              ? QString::number(added)
                              : (matched ? QStringLiteral("Geen nieuwe") : QStringLiteral("Geen"));
    return count + QStringLiteral(" toegevoegd.");
}

} // namespace

void SimpleSearchOptions::setWholeWords(bool on)
{
    setBit(kWholeWords, on);
    if (on)
        setBit(kWildcards, false);
}

void SimpleSearchOptions::setWildcards(bool on)
{
    setBit(kWildcards, on);
    if (on)
        setBit(kWholeWords, false);
}

TextHit findSearchText(QStringView needle, QStringView text, bool wholeWords, bool wildcards)
{
    if (wildcards) {
        if (needle.contains(u'*') || needle.contains(u'?')) {
            if (textmatch::Match(needle, text, 0, true))
                return {0, text.size()};
            return {};
        }
        const int pos = textmatch::Match(needle, text, 3, true);
        return pos ? TextHit{pos - 1, needle.size()} : TextHit{};
    }
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(needle, from);
        if (at < 0)
            return {};
        const qsizetype end = at + needle.size();
        if (!wholeWords || ((at == 0 || !isWordCharacter(text[at - 1])) &&
                            (end == text.size() || !isWordCharacter(text[end]))))
            return {at, needle.size()};
        from = at + 1;
    }
}

QString SimpleSearch::excerpt(const QString& text, const TextHit& hit, int width)
{
    QString flat = text;
    for (QChar& c : flat)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    if (flat.size() <= width)
        return flat;
    const qsizetype at = hit.found() ? hit.start : 0;
    qsizetype begin = qMax<qsizetype>(0, at - width / 3);
    const qsizetype end = qMin<qsizetype>(flat.size(), begin + width);
    begin = qMax<qsizetype>(0, end - width);
    return (begin > 0 ? QStringLiteral("…") : QString()) + flat.mid(begin, end - begin) +
           (end < flat.size() ? QStringLiteral("…") : QString());
}

QString SimpleSearch::notFoundText(bool searchingOn)
{
    return searchingOn ? QStringLiteral("Niet (meer) gevonden!") : QStringLiteral("Niet gevonden!");
}

QString SimpleSearch::filterWarningText()
{
    return QStringLiteral("Niet alle records doorzocht! Filter actief!");
}

SimpleSearchResult SimpleSearch::run(AddressFile& file, SimpleSearchMode mode)
{
    SimpleSearchResult r;
    const bool wildcards = options.wildcards();
    const bool wholeWords = options.wholeWords() && !wildcards;
    const bool fold = !accentSensitiveSearch(file);
    const bool upper = !options.caseSensitive();
    const auto prepare = [&](const QString& s) {
        QString t = fold ? textmatch::foldAccents(s) : s;
        return upper ? textmatch::upperForSearch(t) : t;
    };
    QString needle = prepare(text.left(kMaxTextLength));
    if (wildcards && needle == u"**")
        needle = QStringLiteral("***");
    const std::vector<int> searched = searchedFields(file, *this);
    if (needle.isEmpty() || searched.empty())
        return r;
    r.ran = true;
    r.searchedFilteredOnly = file.filter.isOn();

    RecordList& list = file.records;
    const bool searchingOn = mode == SimpleSearchMode::SearchNext;
    const bool stopAtHit = mode == SimpleSearchMode::Search || searchingOn;
    int startRow = 1;
    int resumeAfterField = 0;
    if (searchingOn && m_lastRow > 0) {
        startRow = m_lastRow;
        resumeAfterField = m_lastField;
    }
    bool anySelected = false;
    for (int i = 1; i < list.count() && !anySelected; ++i)
        anySelected = list.RecordAt(i).GetSelected();
    const bool onlySelected = options.onlySelected() && anySelected;
    const bool newSelection = mode == SimpleSearchMode::Select && options.newSelection();

    const int lastRow = list.LastRow();
    for (int row = startRow; row <= lastRow; ++row) {
        const int index = list.RowToIndex(row);
        if (!list.isRecord(index))
            continue;
        TGegevens& rec = list.RecordAt(index);
        if (onlySelected && !rec.GetSelected())
            continue;
        const bool wasSelected = rec.GetSelected();
        if (newSelection)
            rec.SetSelected(false);
        for (int field : searched) {
            if (row == startRow && field <= resumeAfterField)
                continue;
            const TGegevens& holder = list.RecordAt(file.recordNummer.CalcMRec(file, index, field));
            const bool memo = file.fields.at(field).type() == kMemoType;
            const QString value = memo
                                      ? (memoStore ? memoStore->memoText(holder, field) : QString())
                                      : holder.PrintStr(field);
            const TextHit hit = findSearchText(needle, prepare(value), wholeWords, wildcards);
            if (!hit.found())
                continue;
            r.matches.push_back(index);
            if (stopAtHit) {
                r.row = row;
                r.index = index;
                r.field = field;
                r.fieldText = value;
                r.hit = hit;
            } else if (mode == SimpleSearchMode::Select) {
                rec.SetSelected(true);
                r.added += wasSelected ? 0 : 1;
            }
            break;
        }
        if (stopAtHit && r.row > 0)
            break;
    }

    switch (mode) {
    case SimpleSearchMode::Search:
    case SimpleSearchMode::SearchNext:
        if (r.row > 0) {
            m_lastRow = r.row;
            m_lastField = r.field;
            r.status = QStringLiteral("Gevonden in regel: %1\nRec ID: %2\nVeld: %3\n%4")
                           .arg(r.row)
                           .arg(list.RecordAt(r.index).RecID())
                           .arg(file.plainFieldName(r.field), excerpt(r.fieldText, r.hit));
        } else {
            resetPosition();
            r.status = notFoundText(searchingOn);
        }
        break;
    case SimpleSearchMode::Select:
        r.status = selectStatus(options.newSelection(), int(r.matches.size()), r.added);
        break;
    case SimpleSearchMode::Filter:
        if (!r.matches.empty()) {
            filterOnRecords(file, r.matches);
            r.filterActivated = true;
        }
        r.status = QStringLiteral("Gevonden in %1 record(s).").arg(r.matches.size());
        break;
    }
    return r;
}
