/*
 * Tests the grid's context menus and clipboard keys on a copy of the sample file opened through
 * window.start(). The record menu opens with Shift+F10 or a right click on a cell; ColumnMenuTest
 * opens the column menu by sending a context-menu event to the header. Menus are read from
 * QApplication::activePopupWidget(), so each menu must already be showing when the event call
 * returns. The clipboard is set to "vooraf" before each test, so a copy that did nothing can be
 * detected, and TearDown closes any popup that is still open so it does not affect the next test.
 */
#include "ui/mainwindow.h"

#include "core/addressfile.h"
#include "core/fielddef.h"
#include "core/fieldformat.h"
#include "core/messageasker.h"
#include "recordtestfile.h"
#include "storage/addressfilewriter.h"
#include "storage/programsettings.h"
#include "ui/recordgrid.h"
#include "ui/recordgridmodel.h"
#include "uitestsupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class GridMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The sample is copied into the temporary directory, so changes made by the tests never
        // reach the sample file itself.
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(LUMIDEX_SAMPLE_FILE), sample));
        window.start({sample, {}, {}});
        ASSERT_NE(window.file(), nullptr);
        window.show();
        QApplication::clipboard()->setText(QStringLiteral("vooraf"));
    }
    void TearDown() override
    {
        // A menu left open by a test would otherwise still be the active popup when the next test
        // runs.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    QTableView* view() const { return window.grid()->view(); }
    QMenu* openMenu()
    {
        // Shift+F10 is the keyboard way to open a context menu, so no mouse position is needed.
        QTest::keyClick(view(), Qt::Key_F10, Qt::ShiftModifier);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    // The texts keep their '&' mnemonics, so comparisons use the labels exactly as written.
    static QStringList texts(const QMenu* menu)
    {
        QStringList out;
        for (const QAction* a : menu->actions())
            out << a->text();
        return out;
    }

    QTemporaryDir dir;
    QString sample = dir.filePath(QStringLiteral("Voorbeeld.LX3"));
    TMyReg settings{dir.filePath(QStringLiteral("lumidex.ini"))};
    ScriptedAsker asker;
    TSDIAppForm window{settings, &asker};
};

TEST_F(GridMenuTest, ctrl_c_copies_the_current_field_as_shown_and_ctrl_v_changes_nothing)
{
    RecordGrid* grid = window.grid();
    const auto shown = [&] {
        const QModelIndex cur = view()->currentIndex();
        return grid->gridModel()->cellText(cur.row(), cur.column());
    };
    // Arguments are (row, field): row 3, field 1.
    ASSERT_TRUE(grid->setCurrentField(3, 1));
    const QString stored = shown();
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_TRUE(window.action(CommandId::CopyField)->isEnabled());

    QTest::keyClick(view(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), stored);

    // Another cell, through the menu command.
    ASSERT_TRUE(grid->setCurrentField(5, 1));
    window.action(CommandId::CopyField)->trigger();
    ASSERT_NE(shown(), stored);
    EXPECT_EQ(QApplication::clipboard()->text(), shown());

    // The selection column holds no field: nothing to copy.
    view()->setCurrentIndex(grid->model()->index(view()->currentIndex().row(), 0));
    EXPECT_FALSE(window.action(CommandId::CopyField)->isEnabled());
    QApplication::clipboard()->setText(QStringLiteral("vooraf"));
    QTest::keyClick(view(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("vooraf"));
    ASSERT_TRUE(grid->setCurrentField(5, 1));
    EXPECT_TRUE(window.action(CommandId::CopyField)->isEnabled());

    // Ctrl+V with a single line that is no record clipboard text adds no record.
    const int count = window.file()->records.recordCount();
    const QString title = window.windowTitle();
    // The clipboard holds one line of cell text, not record text, so Ctrl+V is expected to add no
    // record, leave the title without an unsaved mark and keep row 5 current.
    QTest::keyClick(view(), Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(window.file()->records.recordCount(), count);
    EXPECT_EQ(window.windowTitle(), title);
    EXPECT_EQ(grid->currentRow(), 5);
}

TEST_F(GridMenuTest, the_record_menu_offers_the_working_record_commands)
{
    ASSERT_TRUE(window.grid()->setCurrentField(2, 1));
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(
        texts(menu),
        (QStringList{"Be&werk...", "&Nieuw record", "&Verwijder record...", "Koppel Records ...",
                     "K&opieer veld", "&Kopieer record ...", "&Plakken record", "Filter toepassen",
                     "Veld Instellingen ...", "Voorwaardelijke veld opmaak ...",
                     "&Internet / Open bestand"}));
    // On a file that can be changed, every item of the record menu is expected to be enabled.
    for (const QAction* a : menu->actions())
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();

    // Its copy item copies the current field once the menu has closed.
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("K&opieer veld"))
            a->trigger();
    // The copy is expected only after the menu is closed and pending events have run.
    menu->close();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::clipboard()->text(), window.grid()->currentCellText());
    EXPECT_NE(QApplication::clipboard()->text(), QStringLiteral("vooraf"));
}

TEST_F(GridMenuTest, the_right_button_makes_the_cell_current_and_opens_the_menu)
{
    RecordGrid* grid = window.grid();
    ASSERT_TRUE(grid->setCurrentField(1, 1));
    const QModelIndex target = grid->model()->index(4, view()->currentIndex().column());
    const QRect cell = view()->visualRect(target);
    ASSERT_TRUE(cell.isValid());
    // A right press on record 5 (model row 4) is expected to move the current cell there first and
    // then open the menu.
    QTest::mousePress(view()->viewport(), Qt::RightButton, {}, cell.center());
    EXPECT_EQ(view()->currentIndex().row(), target.row());
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(texts(menu).contains(QStringLiteral("K&opieer veld")));
}

TEST_F(GridMenuTest, a_read_only_file_disables_the_changing_items)
{
    // Setting bit 2 of the header flags gives protection mode 2; UpdateCaptionAndCommands
    // refreshes the enabled state of the commands to match.
    window.file()->header.setFlags(window.file()->header.flags() | 2u);
    ASSERT_EQ(window.file()->header.protectionMode(), 2);
    window.UpdateCaptionAndCommands();
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    for (const QAction* a : menu->actions()) {
        // The six items that would change the file must be disabled and every other item must stay
        // enabled.
        const bool changes = a->text() == "&Nieuw record" || a->text() == "&Verwijder record..." ||
                             a->text() == "Veld Instellingen ..." ||
                             a->text() == "Voorwaardelijke veld opmaak ..." ||
                             a->text() == "Koppel Records ..." || a->text() == "&Plakken record";
        EXPECT_EQ(a->isEnabled(), !changes) << a->text().toStdString();
    }
}

} // namespace

namespace {

class ColumnMenuTest : public GridMenuTest
{
protected:
    QMenu* openColumnMenu(int field)
    {
        QHeaderView* header = view()->horizontalHeader();
        const int column = window.grid()->gridModel()->columns().columnOf(field);
        // The point lies 5 pixels inside the left edge of the column's section, halfway down the
        // header, and is also mapped to global coordinates for the event.
        const QPoint pos(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos,
                                header->viewport()->mapToGlobal(pos));
        // sendEvent delivers the event synchronously, so the menu is already showing when it
        // returns.
        QApplication::sendEvent(header->viewport(), &event);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    void choose(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions())
            if (a->text() == text) {
                // An ASSERT in this helper only returns from the helper; the test itself keeps
                // running.
                ASSERT_TRUE(a->isEnabled());
                a->trigger();
                menu->close();
                QApplication::processEvents();
                return;
            }
        FAIL() << "no item " << text.toStdString();
    }
};

TEST_F(ColumnMenuTest, alignment_and_the_record_id_column_change_the_grid_and_mark_the_file)
{
    const int field = window.grid()->gridModel()->columns().fieldOf(
        window.grid()->gridModel()->columns().firstData());
    ASSERT_GT(field, 0);
    QMenu* menu = openColumnMenu(field);
    ASSERT_NE(menu, nullptr);
    const QStringList items = texts(menu);
    for (const char* item : {"Kolombreedte Automatisch", "Links uitlijnen", "Centreren",
                             "Rechts uitlijnen", "Toon record ID"})
        EXPECT_TRUE(items.contains(QString::fromUtf8(item))) << item;

    choose(menu, QStringLiteral("Rechts uitlijnen"));
    // Right alignment is expected as 2 in the low two bits of the field's align byte, as
    // Qt::AlignRight on the grid column, and as an unsaved mark ('*') at the end of the title.
    EXPECT_EQ(window.file()->fields.at(field).u8(FieldDef::AlignOff) & 0x03, 2);
    const GridColumns& columns = window.grid()->gridModel()->columns();
    EXPECT_EQ(columns.at(columns.columnOf(field)).align, Qt::AlignRight);
    EXPECT_TRUE(window.windowTitle().endsWith(u'*'));

    const bool hadId = columns.hasRecordId();
    menu = openColumnMenu(field);
    ASSERT_NE(menu, nullptr);
    // The item's label depends on whether the grid shows row numbers; either way, choosing it is
    // expected to switch the record ID column.
    choose(menu, columns.rowNumbers() ? QStringLiteral("Regelnummers")
                                      : QStringLiteral("Toon record ID"));
    EXPECT_EQ(window.grid()->gridModel()->columns().hasRecordId(), !hadId);
    // The model's column count must follow the column list after the record ID column is added or
    // removed.
    EXPECT_EQ(window.grid()->model()->columnCount(), window.grid()->gridModel()->columns().count());
}

TEST_F(ColumnMenuTest, the_width_toggle_flips_the_fixed_width_bit_and_read_only_files_refuse)
{
    const int field = window.grid()->gridModel()->columns().fieldOf(
        window.grid()->gridModel()->columns().firstData());
    const quint8 before = window.file()->fields.at(field).u8(FieldDef::ColumnFlagsOff);
    QMenu* menu = openColumnMenu(field);
    ASSERT_NE(menu, nullptr);
    choose(menu, QStringLiteral("Kolombreedte Automatisch"));
    // The width toggle flips only bit 0x01 of the column flags byte.
    EXPECT_EQ(window.file()->fields.at(field).u8(FieldDef::ColumnFlagsOff), before ^ 0x01);

    window.file()->header.setFlags(window.file()->header.flags() | 2u);
    window.UpdateCaptionAndCommands();
    menu = openColumnMenu(field);
    ASSERT_NE(menu, nullptr);
    // On a protected file every item that is not a separator is expected to be disabled.
    for (const QAction* a : menu->actions())
        EXPECT_FALSE(a->isEnabled() && !a->isSeparator()) << a->text().toStdString();
}

} // namespace

namespace {

TEST_F(ColumnMenuTest, word_wrap_is_offered_for_multi_line_fields_only_and_toggles)
{
    const GridColumns& columns = window.grid()->gridModel()->columns();
    int multi = 0;
    int single = 0;
    // Sorts each shown field by kind 19 into multi-line or single-line; for each sort the last
    // field found is kept.
    for (int c = columns.firstData(); c < columns.count(); ++c) {
        const int f = columns.fieldOf(c);
        if (f <= 0)
            continue;
        (window.file()->fields.IsFieldKind(19, f) ? multi : single) = f;
    }
    ASSERT_GT(single, 0);
    QMenu* menu = openColumnMenu(single);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(texts(menu).contains(QStringLiteral("Regelterugloop")));
    menu->close();
    // The sample may hold no multi-line field in its grid; the test then ends after the
    // single-line check.
    if (multi == 0)
        GTEST_SKIP() << "the sample shows no multi-line field";
    const bool wrapped = columns.at(columns.columnOf(multi)).wrap;
    menu = openColumnMenu(multi);
    ASSERT_NE(menu, nullptr);
    choose(menu, QStringLiteral("Regelterugloop"));
    EXPECT_EQ(columns.at(columns.columnOf(multi)).wrap, !wrapped);
}

} // namespace

namespace {

TEST_F(ColumnMenuTest, the_first_item_totals_a_number_column_and_swaps_a_name)
{
    // A file of our own: a name and a whole number, both in the grid.
    auto file = makeTestFile({0, 26}, 3);
    for (int f = 1; f <= 2; ++f)
        file->fields.at(f).setU8(FieldDef::GridColumnOff, quint8(f));
    const char* const names[] = {"Boer, Gijs", "Kok, Lotte", "Vos, Gijs de"};
    for (int i = 1; i <= 3; ++i) {
        // Names are written "surname, first names", so swapping "Boer, Gijs" gives "Gijs Boer".
        ASSERT_TRUE(file->records.RecordAt(i).SetVeldStr(1, QString::fromUtf8(names[i - 1])));
        // Field 2 holds 10, 20 and 30, so the total is 10 + 20 + 30 = 60.
        ASSERT_TRUE(file->records.RecordAt(i).SetVeldStr(2, QString::number(i * 10)));
    }
    const QString path = dir.filePath(QStringLiteral("Getallen.LX3"));
    ASSERT_TRUE(SaveAddressFile(*file, path).ok);
    ASSERT_TRUE(window.OpenFile(path));
    RecordGridModel* model = window.grid()->gridModel();
    ASSERT_FALSE(model->columns().hasTotals());

    QMenu* menu = openColumnMenu(2);
    ASSERT_NE(menu, nullptr);
    // A number column is not offered the name swap, and the name column is not offered a total.
    EXPECT_FALSE(texts(menu).contains(QStringLiteral("Wissel naam")));
    choose(menu, QStringLiteral("Bereken totaal"));
    ASSERT_TRUE(model->columns().hasTotals());
    // The totals line sits in the row after the last record, whose index is recordRowCount().
    EXPECT_EQ(model->cellText(model->recordRowCount(), model->columns().columnOf(2)),
              QStringLiteral("60"));
    EXPECT_TRUE(window.windowTitle().endsWith(u'*'));

    menu = openColumnMenu(1);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(texts(menu).contains(QStringLiteral("Bereken totaal")));
    choose(menu, QStringLiteral("Wissel naam"));
    EXPECT_EQ(model->cellText(0, model->columns().columnOf(1)), QStringLiteral("Gijs Boer"));
}

} // namespace

namespace {

TEST_F(ColumnMenuTest, a_date_column_can_show_the_age_instead)
{
    // Field 3 of the sample is expected to show "08-04-1993" in its first row.
    constexpr int kBorn = 3; // "Geb. Datum"
    RecordGridModel* model = window.grid()->gridModel();
    const int column = model->columns().columnOf(kBorn);
    ASSERT_GT(column, 0);
    EXPECT_EQ(model->cellText(0, column), QStringLiteral("08-04-1993"));
    QMenu* menu = openColumnMenu(kBorn);
    ASSERT_NE(menu, nullptr);
    choose(menu, QStringLiteral("Toon leeftijd"));
    const FieldDef& d = window.file()->fields.at(kBorn);
    // Showing the age sets flags1 bit 0x20, and the bits in 0xF08 of value32 are all expected to
    // be set.
    EXPECT_TRUE(d.flags1() & 0x20);
    EXPECT_EQ(d.value32() & 0xF08, 0xF08) << "the age in years when no unit was chosen";
    EXPECT_EQ(model->cellText(0, column),
              fieldformat::AgeText(*window.file(), kBorn, QDate(1993, 4, 8)));
    EXPECT_NE(model->cellText(0, column), QStringLiteral("08-04-1993"));

    menu = openColumnMenu(kBorn);
    ASSERT_NE(menu, nullptr);
    // Choosing the item again switches the age off and brings back the date.
    choose(menu, QStringLiteral("Toon leeftijd"));
    EXPECT_EQ(model->cellText(0, column), QStringLiteral("08-04-1993"));
}

} // namespace
