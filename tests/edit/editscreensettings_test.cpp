/*
 * Tests for the edit-screen settings: colour names, the Settings record a dialog edits, and the
 * tab-page list. Settings::read gathers the options byte, the font, the BSO screen colours, the
 * pages listed in sTBB with their TBB entries, and the free labels in FLB. store writes back only
 * what the dialog edits and keeps the other parts of each entry. It removes emptied entries and
 * returns false when nothing differs. storePages renumbers the kept pages from 1 and moves each
 * page's TSC entry along with it.
 */
#include "edit/editscreensettings.h"

#include "core/addressfile.h"
#include "recordtestfile.h"

#include <gtest/gtest.h>

namespace {

using editscreen::FreeLabel;
using editscreen::Settings;

TEST(EditScreenSettings, ColourNames)
{
    // Colours print as '$' followed by eight upper-case hex digits. Reading also takes a plain
    // decimal number, and a symbolic name yields no value.
    EXPECT_EQ(editscreen::colourName(0x0000FF), QStringLiteral("$000000FF"));
    EXPECT_EQ(editscreen::storedColour(QStringLiteral("$00FF8000")), 0xFF8000);
    EXPECT_EQ(editscreen::storedColour(QStringLiteral("255")), 255);
    EXPECT_FALSE(editscreen::storedColour(QStringLiteral("clWindow")).has_value());
}

TEST(EditScreenSettings, StoreWritesWhatTheDialogEditsAndKeepsTheRest)
{
    auto f = makeTestFile({0}, 0);
    // Two tab pages, a label with a link (option 0x08) and one without.
    f->options.SetData(QStringLiteral("sTBB"), 0, QStringLiteral("0;1;2;"));
    // A TBB entry is caption, visibility and colour, separated by tabs; a caption may carry a hint
    // after ';', and this page has no colour.
    f->options.SetData(QStringLiteral("TBB"), 1, QStringLiteral("Algemeen;hint\t0\t"));
    f->options.SetData(QStringLiteral("TBB"), 2, QStringLiteral("Extra\t0\t$00FFFFFF"));
    f->options.SetData(QStringLiteral("FLB"), 3,
                       QStringLiteral("12\t\t\t40\t50\t0\t0\t1\t9\thttp://x.nl\tWelkom"));
    f->options.SetData(QStringLiteral("FLB"), 4, QStringLiteral("0\t\t\t10\t10\t0\t0\t0\t0\tWeg"));

    Settings s = Settings::read(*f);
    // There are two backgrounds because the first item of sTBB is not a page number: "0;1;2;"
    // lists pages 1 and 2.
    ASSERT_EQ(s.pageBackgrounds.size(), 2u);
    EXPECT_EQ(s.pageBackgrounds[2], QStringLiteral("$00FFFFFF"));
    ASSERT_EQ(s.labels.size(), 2u);
    EXPECT_EQ(s.labels[0].text, QStringLiteral("Welkom"));
    // Size comes from the label entry's first part and style from its eighth part.
    EXPECT_EQ(s.labels[0].size, 12);
    EXPECT_EQ(s.labels[0].style, 1);
    EXPECT_EQ(s.labels[0].use, 1);

    s.options = editscreen::HidePlacement | editscreen::StandardTextColour;
    s.screenBackground = QStringLiteral("$00C0C0C0");
    s.readOnlyColour = QStringLiteral("$00808080");
    s.pageBackgrounds[1] = QStringLiteral("$0000FF00");
    // Clearing a page colour empties only that part of its TBB entry, as the part 2 check below
    // shows.
    s.pageBackgrounds[2].clear();
    s.labels[0].text = QStringLiteral("Hallo");
    s.labels[0].use = 2;
    s.labels.pop_back(); // label 4 is removed
    // make is given the current labels so the new number avoids the ones in use; here it gets 1.
    const std::optional<FreeLabel> added = FreeLabel::make(*f, QStringLiteral("Nieuw"), s.labels);
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->number, 1);
    s.labels.push_back(*added);
    FontRecord font;
    font.setName(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    s.font = font;
    ASSERT_TRUE(s.store(*f));

    // The two chosen options give 0x60 in the options byte.
    EXPECT_EQ(f->settings.u8(editscreen::kOptionsByte), 0x60);
    EXPECT_EQ(f->settings.editFont().name(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(f->options.value(QStringLiteral("BSO"), 1), QStringLiteral("$00C0C0C0"));
    EXPECT_EQ(f->options.value(QStringLiteral("BSO"), 2), QStringLiteral("$00808080"));
    // The page keeps its caption and options; only its colour changes.
    EXPECT_EQ(f->options.value(QStringLiteral("TBB"), 1),
              QStringLiteral("Algemeen;hint\t0\t$0000FF00"));
    EXPECT_EQ(f->options.part(QStringLiteral("TBB"), 2, 2), QString());
    // The link and the position of the label stay as they were.
    EXPECT_EQ(f->options.value(QStringLiteral("FLB"), 3),
              QStringLiteral("12\t\t\t40\t50\t0\t0\t1\t10\thttp://x.nl\tHallo"));
    // Label 4, dropped from the list, loses its whole FLB entry.
    EXPECT_TRUE(f->options.value(QStringLiteral("FLB"), 4).isEmpty());
    EXPECT_TRUE(f->options.value(QStringLiteral("FLB"), 1).endsWith(QStringLiteral("\tNieuw")));

    // Nothing changed: nothing to store.
    EXPECT_FALSE(Settings::read(*f).store(*f));
    // No colour: the entry goes, the screen uses the window colour again.
    Settings plain = Settings::read(*f);
    // Emptying the colour is a change, so store returns true and deletes BSO 1.
    plain.screenBackground.clear();
    ASSERT_TRUE(plain.store(*f));
    EXPECT_TRUE(f->options.value(QStringLiteral("BSO"), 1).isEmpty());
}

} // namespace

namespace {

TEST(EditScreenSettings, PageListRenumbersAndRehomesFields)
{
    auto f = makeTestFile({0}, 0);
    // Again the first item is not a page: pages 4, 7 and 9 exist, and TSC entries keyed by page
    // number exist for pages 4 and 7.
    f->options.SetData(QStringLiteral("sTBB"), 0, QStringLiteral("1;4;7;9;"));
    f->options.SetData(QStringLiteral("TBB"), 4, QStringLiteral("Adres;de hint\t0\t$00FFFFFF"));
    f->options.SetData(QStringLiteral("TBB"), 7, QStringLiteral("Weg\t2\t"));
    f->options.SetData(QStringLiteral("TBB"), 9, QStringLiteral("Overig\t0\t"));
    f->options.SetData(QStringLiteral("TSC"), 4, QStringLiteral("2;1;10;20;"));
    f->options.SetData(QStringLiteral("TSC"), 7, QStringLiteral("2;2;30;40;"));
    std::vector<editscreen::TabPage> pages = editscreen::TabPage::readAll(*f);
    ASSERT_EQ(pages.size(), 3u);
    // Visibility is the second tab part of a TBB entry, so "Weg\t2\t" gives 2.
    EXPECT_EQ(pages[1].visibility, 2);

    // Page 7 goes, 9 comes first and is renamed, a new page ends the list.
    std::vector<editscreen::TabPage> edited = {pages[2], pages[0], {}};
    edited[0].caption = QStringLiteral("Extra");
    edited[0].visibility = 3;
    edited[2].caption = QStringLiteral("Nieuw");
    // Pages are numbered by their place in the new list: old 9 becomes 1, old 4 becomes 2 and the
    // new page becomes 3, so sTBB reads "1;1;2;3;".
    ASSERT_TRUE(editscreen::storePages(*f, edited));
    const TMynData& o = f->options;
    EXPECT_EQ(o.value(QStringLiteral("sTBB"), 0), QStringLiteral("1;1;2;3;"));
    EXPECT_EQ(o.value(QStringLiteral("TBB"), 1), QStringLiteral("Extra\t3\t"));
    EXPECT_EQ(o.value(QStringLiteral("TBB"), 2), QStringLiteral("Adres;de hint\t0\t$00FFFFFF"));
    // A new page stores visibility 0 and no colour.
    EXPECT_EQ(o.value(QStringLiteral("TBB"), 3), QStringLiteral("Nieuw\t0\t"));
    // The field of the page that went is on the first page now.
    EXPECT_EQ(o.value(QStringLiteral("TSC"), 1), QStringLiteral("2;2;30;40;"));
    // Page 4's TSC entry moves with its page to key 2.
    EXPECT_EQ(o.value(QStringLiteral("TSC"), 2), QStringLiteral("2;1;10;20;"));
    // Every old key is freed, including 9, whose page survives under a new number.
    for (int gone : {4, 7, 9})
        EXPECT_TRUE(o.value(QStringLiteral("TBB"), gone).isEmpty()) << gone;

    // One page is no set of pages: refused; none removes them all.
    EXPECT_FALSE(editscreen::storePages(*f, {edited[0]}));
    // A refused list leaves the stored pages untouched.
    EXPECT_EQ(o.value(QStringLiteral("sTBB"), 0), QStringLiteral("1;1;2;3;"));
    ASSERT_TRUE(editscreen::storePages(*f, {}));
    // An empty list deletes sTBB together with every TBB and TSC entry.
    EXPECT_TRUE(o.value(QStringLiteral("sTBB"), 0).isEmpty());
    EXPECT_TRUE(o.value(QStringLiteral("TBB"), 1).isEmpty());
    EXPECT_TRUE(o.value(QStringLiteral("TSC"), 2).isEmpty());
}

} // namespace
