/*
 * Reads a file's quick-search choices from its settings bytes and header flags, picks the grid
 * columns a search covers, and holds the typed text with a comparable needle derived from it.
 * Typed characters go through type(), which feeds setText(). setText keeps m_needle in step with
 * m_text, so matches() and find() compare against the current text under the current options.
 * find() scans rows top to bottom and each row's columns left to right, and asks a progress
 * callback whether to go on every kProgressRows rows.
 */
#include "quicksearch.h"

#include "accents.h"

#include "addressfile.h"

namespace quicksearch {

QString statusText(const QString& text)
{
    return QStringLiteral("Zoek: ") + text + u'_';
}

QString idleStatusText()
{
    return QStringLiteral("Zoek:");
}

QString notFoundText()
{
    return QStringLiteral("*** NIET GEVONDEN ***");
}

QString busyText()
{
    return QStringLiteral("**");
}

QString filterOffTitle()
{
    return QStringLiteral("Filter uitschakelen");
}

QString filterOffQuestion(const QString& text)
{
    return u'"' + text +
           QStringLiteral("\" niet gevonden!\rVerder zoeken en\rFilter uitschakelen ?");
}

QString foldAccents(QString text)
{
    return accents::foldAccents(text);
}

} // namespace quicksearch

QuickSearchOptions QuickSearchOptions::fromFile(const AddressFile& file)
{
    QuickSearchOptions o;
    const quint8 b0 = file.settings.u8(0);
    // Only bits 0..2 choose the mode; any value other than 1 and 2, including 0, falls to the
    // stored column.
    switch (b0 & 0x07) {
    case 1:
        o.mode = QuickSearchMode::AllColumns;
        break;
    case 2:
        o.mode = QuickSearchMode::CurrentColumn;
        break;
    default:
        o.mode = QuickSearchMode::StoredColumn;
        break;
    }
    o.keepText = b0 & 0x10;
    o.noFilterOffer = b0 & 0x40;
    o.ignoreCase = file.settings.u8(1) & 0x01;
    o.contains = file.settings.u8(3) != 0;
    o.foldAccents = !(file.settings.u8(6) & 0x80);
    // The stored column is the masked header flags shifted down six bits. A value of 0 (none) is
    // outside the data columns, so quickSearchColumns falls back for it.
    o.storedColumn = int((file.header.flags() & AddressFileHeader::kQuickSearchColumnMask) >> 6);
    return o;
}

QuickSearchColumns quickSearchColumns(const QuickSearchOptions& options, int columnCount,
                                      int firstDataColumn, int currentColumn)
{
    // last never drops below firstDataColumn, so a grid without data columns still yields a
    // one-column range; e.g. columnCount 1 and firstDataColumn 1 give last 1.
    const int last = qMax(firstDataColumn, columnCount - 1);
    const auto inRange = [&](int c) { return c >= firstDataColumn && c <= last; };
    switch (options.mode) {
    case QuickSearchMode::AllColumns:
        return {firstDataColumn, last};
    case QuickSearchMode::CurrentColumn:
        if (inRange(currentColumn))
            return {currentColumn, currentColumn};
        break;
    case QuickSearchMode::StoredColumn:
        if (inRange(options.storedColumn))
            return {options.storedColumn, options.storedColumn};
        break;
    }
    // A current or stored column outside the data columns falls back to the first data column
    // alone.
    return {firstDataColumn, firstDataColumn};
}

QuickSearch::QuickSearch(const QuickSearchOptions& options) : m_options(options)
{}

void QuickSearch::setOptions(const QuickSearchOptions& options)
{
    m_options = options;
    // Re-applying the text makes the needle follow the new case and accent options.
    setText(m_text);
}

QuickSearch::Typed QuickSearch::type(QChar c)
{
    if (!c.isPrint()) {
        clear();
        return Typed::Cleared;
    }
    if (m_options.ignoreCase)
        c = c.toUpper();
    // A text already holding kMaxTextLength (15) characters is full, so the 16th character starts
    // a new one-character text.
    if (m_text.size() >= quicksearch::kMaxTextLength) {
        setText(QString(c));
        return Typed::Restarted;
    }
    setText(m_text + c);
    return Typed::Appended;
}

void QuickSearch::setText(const QString& text)
{
    // The stored text itself is upper-cased so that text() shows what is searched; comparable()
    // upper-cases again after folding.
    m_text = m_options.ignoreCase ? text.toUpper() : text;
    m_needle = comparable(m_text);
}

// Both sides are folded: an accent typed by the user then finds the same letter with and
// without its accent, instead of never matching a folded cell text.
QString QuickSearch::comparable(QString text) const
{
    if (m_options.foldAccents)
        text = quicksearch::foldAccents(std::move(text));
    if (m_options.ignoreCase)
        text = text.toUpper();
    return text;
}

bool QuickSearch::matches(const QString& cellText) const
{
    // An empty needle matches nothing, so a cleared search never selects a cell.
    if (m_needle.isEmpty())
        return false;
    const QString hay = comparable(cellText);
    return m_options.contains ? hay.contains(m_needle) : hay.startsWith(m_needle);
}

QuickSearch::Hit QuickSearch::find(int fromRow, int lastRow, const QuickSearchColumns& columns,
                                   const CellText& cellText, const Progress& progress) const
{
    if (m_needle.isEmpty() || !cellText)
        return {};
    // A negative fromRow is clamped to 0. When the range is empty, a default Hit with row -1 comes
    // back.
    const int first = qMax(0, fromRow);
    for (int row = first; row <= lastRow; ++row) {
        // Progress is asked only on every kProgressRows-th row past the first; e.g. from row 10 it
        // is asked at rows 1034, 2058 and so on. Returning false yields a Hit with cancelled set
        // and row -1.
        if (progress && row > first && (row - first) % quicksearch::kProgressRows == 0 &&
            !progress(row - first, lastRow - first + 1)) {
            Hit cancelled;
            cancelled.cancelled = true;
            return cancelled;
        }
        for (int col = columns.first; col <= columns.last; ++col)
            if (matches(cellText(row, col)))
                return {row, col};
    }
    return {};
}
