/*
 * Moves the edit-screen settings between the address file and the plain structs the dialog edits.
 * Labels, screen colours and tab pages live as tagged, numbered entries in the option store, while
 * the font and the options byte live in the general settings block. pageNumbers gives the tab
 * numbers that both reading and page storing work from. Settings::read gathers everything, and
 * Settings::store writes it back, rewriting the page list through storePages only when one was
 * set. FreeLabel keeps the parts the dialog does not edit as read, so that storing writes them
 * back unchanged.
 */
#include "editscreensettings.h"

#include "core/addressfile.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace editscreen {

namespace {

const QString kLabelTag = QStringLiteral("FLB");
const QString kColourTag = QStringLiteral("BSO");
const QString kPageTag = QStringLiteral("TBB");
const QString kPageListTag = QStringLiteral("sTBB");
// Parts 0 to 8 are fixed, with the options at index 8; when kLinkOption is set, one link part at
// index 9 comes before the text.
constexpr int kLabelFixedParts = 9; // size .. options; then a link when option 0x08 is set
constexpr int kLinkOption = 0x08;

// The page list entry is split on ';': item 0 is an option that storePages keeps, and the rest are
// tab numbers. Fewer than three items means fewer than two pages, which gives no tabs. A number
// that does not parse, or whose "TBB" entry is empty, is skipped. Example: "0;1;3;" gives the
// items 0, 1, 3 (the trailing empty item is dropped), and the result is {1, 3} when both entries
// exist.
std::vector<int> pageNumbers(const AddressFile& file)
{
    std::vector<int> tabs;
    const QStringList items = file.options.value(kPageListTag, 0).split(u';', Qt::SkipEmptyParts);
    if (items.size() < 3)
        return tabs;
    for (int i = 1; i < items.size(); ++i) {
        bool ok = false;
        const int tab = items.at(i).trimmed().toInt(&ok);
        if (ok && !file.options.value(kPageTag, tab).isEmpty())
            tabs.push_back(tab);
    }
    return tabs;
}

} // namespace

QString colourName(qint32 stored)
{
    // The cast to quint32 prints a negative value as its 32-bit pattern instead of with a minus
    // sign, padded to eight hex digits; 255 gives "$000000FF".
    return QStringLiteral("$%1").arg(quint32(stored), 8, 16, QLatin1Char('0')).toUpper();
}

// A '$' name is parsed as unsigned hex and then taken as qint32, so "$FFFFFFFF" gives -1; any
// other name is parsed as a signed decimal. An empty or non-numeric name gives none.
std::optional<qint32> storedColour(const QString& name)
{
    const QString n = name.trimmed();
    bool ok = false;
    qint32 v = 0;
    if (n.startsWith(u'$'))
        v = qint32(n.mid(1).toUInt(&ok, 16));
    else
        v = n.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::vector<FreeLabel> FreeLabel::readAll(const AddressFile& file)
{
    std::vector<FreeLabel> labels;
    for (int n = 1; n <= kMaxLabels; ++n) {
        const QString value = file.options.value(kLabelTag, n);
        if (value.isEmpty())
            continue;
        // The parts are padded to nine so that the options at index 8 can always be read.
        QStringList parts = TMynData::unescapedParts(value);
        while (parts.size() < kLabelFixedParts)
            parts << QString();
        FreeLabel l;
        l.number = n;
        const int options = parts.at(8).toInt();
        // Example: options 9 has the link bit set, so the text starts at index 10, and use is 9 &
        // 0x03 = 1.
        const int textAt = kLabelFixedParts + ((options & kLinkOption) ? 1 : 0);
        // Everything from textAt on is joined with tabs again, so a text that was split on its
        // tabs comes back whole.
        l.text = parts.mid(textAt).join(u'\t');
        l.parts = parts.mid(0, std::min<int>(textAt, int(parts.size())));
        while (l.parts.size() < textAt)
            l.parts << QString();
        // A stored size below 3 reads as 0, the screen's font size.
        l.size = l.parts.at(0).toInt() >= 3 ? l.parts.at(0).toInt() : 0;
        l.colour = l.parts.at(1);
        l.style = l.parts.at(7).toInt();
        l.use = options & kUseMask;
        labels.push_back(l);
    }
    return labels;
}

std::optional<FreeLabel> FreeLabel::make(const AddressFile& file, const QString& text,
                                         const std::vector<FreeLabel>& taken)
{
    Q_UNUSED(file);
    // Takes the lowest number from 1 to kMaxLabels that no label in `taken` holds; `file` plays no
    // part.
    for (int n = 1; n <= kMaxLabels; ++n) {
        const bool used = std::any_of(taken.begin(), taken.end(),
                                      [n](const FreeLabel& l) { return l.number == n; });
        if (used)
            continue;
        FreeLabel l;
        l.number = n;
        l.text = text;
        // size, colour, background, x, y, (unused), rotation, style, options
        l.parts = {
            QStringLiteral("0"),  QString(),           QString(),           QStringLiteral("10"),
            QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
            QStringLiteral("0")};
        return l;
    }
    return std::nullopt;
}

QString FreeLabel::format() const
{
    // Starts from the kept parts, so the link part and the items that are not edited survive.
    QStringList p = parts;
    while (p.size() < kLabelFixedParts)
        p << QString();
    p[0] = QString::number(size);
    p[1] = colour;
    p[7] = QString::number(style);
    // Only the use bits are replaced; other option bits, such as the link bit, stay as read.
    p[8] = QString::number((p.at(8).toInt() & ~kUseMask) | (use & kUseMask));
    p << text;
    // Each part is escaped on its own before the tab join, to match the unescapedParts split in
    // readAll.
    for (QString& part : p)
        part = TMynData::escapePart(part);
    return p.join(u'\t');
}

std::vector<TabPage> TabPage::readAll(const AddressFile& file)
{
    std::vector<TabPage> pages;
    for (int tab : pageNumbers(file)) {
        TabPage p;
        p.tab = tab;
        // The caption is item 0 up to its first ';'; the rest is the hint, which storePages keeps.
        p.caption = file.options.part(kPageTag, tab, 0).section(u';', 0, 0);
        p.visibility = file.options.part(kPageTag, tab, 1).trimmed().toInt() & kVisibilityMask;
        pages.push_back(p);
    }
    return pages;
}

bool storePages(AddressFile& file, const std::vector<TabPage>& pages)
{
    // Exactly one page is refused before anything is read or deleted.
    if (pages.size() == 1)
        return false;
    const QString placeTag = QStringLiteral("TSC");
    const std::vector<int> before = pageNumbers(file);
    std::map<int, QString> entries;
    std::map<int, QStringList> placements; // without the leading stride
    // Entries and placement lists are taken under the old numbers before everything is cleared;
    // the first placement item is dropped because it is written again as "2;".
    for (int tab : before) {
        entries[tab] = file.options.value(kPageTag, tab);
        QStringList items = file.options.value(placeTag, tab).split(u';', Qt::SkipEmptyParts);
        if (!items.isEmpty())
            items.removeFirst();
        placements[tab] = items;
    }
    const QString option = file.options.value(kPageListTag, 0).section(u';', 0, 0);
    // Every tab number from 0 to 255 is cleared, so that no stale entry survives the renumbering.
    for (int tab = 0; tab <= 255; ++tab) {
        file.options.DelData(kPageTag, tab);
        file.options.DelData(placeTag, tab);
    }
    if (pages.size() < 2) {
        file.options.DelData(kPageListTag, 0);
        return true;
    }
    // Pages beyond kMaxPages are dropped, and their fields count as homeless below.
    const int count = std::min<int>(int(pages.size()), TabPage::kMaxPages);
    // The fields of pages that are gone (or cut off) go to the first page.
    QStringList homeless;
    for (int tab : before) {
        const bool kept = std::any_of(pages.begin(), pages.begin() + count,
                                      [tab](const TabPage& p) { return p.tab == tab; });
        if (!kept)
            homeless += placements[tab];
    }
    QStringList list{option.isEmpty() ? QStringLiteral("0") : option};
    for (int i = 0; i < count; ++i) {
        const TabPage& p = pages[size_t(i)];
        const int n = i + 1;
        // An existing page reuses its old entry, so its colour (item 2) and any later items move
        // with it to the new number n. Example: pages with tabs {3, 1} become 1 and 2, and old
        // entry 3 becomes "TBB" 1. A new page (tab 0) starts from empty parts.
        QStringList parts = p.tab > 0 ? entries[p.tab].split(u'\t') : QStringList();
        while (parts.size() < 3)
            parts << QString();
        const QString hint = TMynData::unescapePart(parts.at(0)).section(u';', 1);
        parts[0] = TMynData::escapePart(hint.isEmpty() ? p.caption : p.caption + u';' + hint);
        // Only the low four visibility bits are replaced.
        parts[1] = QString::number((parts.at(1).trimmed().toInt() & ~TabPage::kVisibilityMask) |
                                   (p.visibility & TabPage::kVisibilityMask));
        file.options.SetData(kPageTag, n, parts.join(u'\t'));
        QStringList items = p.tab > 0 ? placements[p.tab] : QStringList();
        if (i == 0)
            items += homeless;
        if (!items.isEmpty())
            file.options.SetData(placeTag, n, QStringLiteral("2;") + items.join(u';') + u';');
        list << QString::number(n);
    }
    // Example: two pages give "0;1;2;".
    file.options.SetData(kPageListTag, 0, list.join(u';') + u';');
    return true;
}

Settings Settings::read(const AddressFile& file)
{
    Settings s;
    s.font = file.settings.editFont();
    s.options = file.settings.u8(kOptionsByte);
    s.screenBackground = file.options.part(kColourTag, 1, 0);
    s.readOnlyColour = file.options.part(kColourTag, 2, 0);
    for (int tab : pageNumbers(file))
        s.pageBackgrounds[tab] = file.options.part(kPageTag, tab, 2);
    s.picture = editlayout::BackgroundPicture::read(file.options);
    s.labels = FreeLabel::readAll(file);
    return s;
}

bool Settings::store(AddressFile& file) const
{
    // The checksum and a copy of the settings block are taken before any write, so the return
    // value can compare against them.
    const quint32 before = file.options.ChkSum();
    const GeneralSettings settingsBefore = file.settings;
    file.settings.setEditFont(font);
    file.settings.setU8(kOptionsByte, options);
    file.options.SetData(kColourTag, 1, screenBackground.trimmed());
    file.options.SetData(kColourTag, 2, readOnlyColour.trimmed());
    // Colours are written under the old tab numbers before storePages runs, so they move with the
    // entries when the pages are renumbered. A colour for a tab without an entry is skipped.
    for (const auto& [tab, colour] : pageBackgrounds)
        if (!file.options.value(kPageTag, tab).isEmpty())
            file.options.SetPart(kPageTag, tab, colour.trimmed(), 2);
    picture.store(file.options);
    if (pages)
        storePages(file, *pages);
    // Each label number is written or deleted, so a label that is no longer listed, or whose text
    // is empty, disappears from the file.
    for (int n = 1; n <= FreeLabel::kMaxLabels; ++n) {
        const auto it = std::find_if(labels.begin(), labels.end(),
                                     [n](const FreeLabel& l) { return l.number == n; });
        if (it == labels.end() || it->text.isEmpty())
            file.options.DelData(kLabelTag, n);
        else
            file.options.SetData(kLabelTag, n, it->format());
    }
    return file.options.ChkSum() != before ||
           std::memcmp(file.settings.data(), settingsBefore.data(), 84) != 0;
}

} // namespace editscreen
