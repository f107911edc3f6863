/*
 * Tests the main window's list view: list settings, the column menu and its dialogs, cell
 * formatting and logic rules, list view profiles, and how the edit screen applies rules and
 * profiles. The fixture writes a five-field, three-record file to a temporary directory, opens it
 * and shows the window. Each test drives menus and actions, then reads the results back from the
 * file's settings, fields, options and printItems and from the grid model. Dialogs are modal, so
 * each is handled by a uitest::whenModal callback registered before the trigger that opens it.
 * Popups left open are closed in TearDown.
 */
#include "ui/mainwindow.h"

#include "calc/veldvoorwaarde.h"
#include "core/addressfile.h"
#include "recordtestfile.h"
#include "storage/addressfilewriter.h"
#include "storage/profilefile.h"
#include "storage/programsettings.h"
#include "ui/celopmaak.h"
#include "ui/dateformatdialog.h"
#include "ui/editcontrols.h"
#include "ui/flijstset.h"
#include "ui/headerpanel.h"
#include "ui/newedit.h"
#include "ui/recordgrid.h"
#include "ui/recordgridmodel.h"
#include "ui/tprofile.h"
#include "uitestsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A small file: 1 name, 2 birth date, 3 member (yes/no), 4 count, 5 post (yes/no); all in
// the grid.
class ListsUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Five fields of the given types and three records; the loop puts each field f in grid
        // column f.
        auto file = makeTestFile({0, 33, 3, 26, 3}, 3);
        for (int f = 1; f <= 5; ++f)
            file->fields.at(f).setU8(FieldDef::GridColumnOff, quint8(f));
        file->setFieldName(1, QStringLiteral("Naam"));
        file->setFieldName(2, QStringLiteral("Geboren"));
        file->setFieldName(3, QStringLiteral("Lid"));
        file->setFieldName(4, QStringLiteral("Aantal"));
        file->setFieldName(5, QStringLiteral("Post"));
        // Record i gets name i, a birth value ending in digit i and the count i × 7, so the counts
        // are 7, 14 and 21.
        const char* const names[] = {"Jansen", "de Vries", "Bakker"};
        for (int i = 1; i <= 3; ++i) {
            TGegevens& r = file->records.RecordAt(i);
            ASSERT_TRUE(r.SetVeldStr(1, QString::fromUtf8(names[i - 1])));
            ASSERT_TRUE(r.SetVeldStr(2, QStringLiteral("1990050%1").arg(i)));
            ASSERT_TRUE(r.SetVeldStr(4, QString::number(i * 7)));
        }
        // The file is saved and reopened, so the window works on a loaded file rather than the one
        // built in memory.
        ASSERT_TRUE(SaveAddressFile(*file, path).ok);
        ASSERT_TRUE(window.OpenFile(path));
        window.show();
    }
    void TearDown() override
    {
        // A failed test can leave a column menu open; closing it keeps that menu from catching
        // input in the next test.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    RecordGridModel* model() const { return window.grid()->gridModel(); }
    // Simulates a right click on the header section of the field's column: 5 px into the section,
    // half the header's height down, with the global position mapped from the viewport. The header
    // opens its menu as a popup without blocking, so the active popup widget is that menu, or null
    // if none opened.
    QMenu* openColumnMenu(int field)
    {
        QHeaderView* header = window.grid()->view()->horizontalHeader();
        const int column = model()->columns().columnOf(field);
        const QPoint pos(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos,
                                header->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(header->viewport(), &event);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    // Returns the item texts in order with separators skipped, so the indexes match the visible
    // items.
    static QStringList texts(const QMenu* menu)
    {
        QStringList out;
        for (const QAction* a : menu->actions())
            if (!a->isSeparator())
                out << a->text();
        return out;
    }
    // Triggers the first item with exactly this text and then closes the menu. A missing item
    // fails the test but does not stop it.
    static void choose(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions())
            if (a->text() == text) {
                a->trigger();
                menu->close();
                return;
            }
        ADD_FAILURE() << "no item " << text.toStdString();
    }

    // Declaration order matters: dir must exist before path and settings are built from it, and
    // window is built last from settings and asker.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Leden.LX3"));
    TMyReg settings{dir.filePath(QStringLiteral("lumidex.ini"))};
    uitest::Answers asker;
    TSDIAppForm window{settings, &asker};
};

TEST_F(ListsUiTest, list_settings_store_on_ok_and_escape_leaves_everything)
{
    // Esc: nothing changes.
    const GeneralSettings before = window.file()->settings;
    // The settings were copied first so the test can check that Escape changes nothing at all; the
    // toggle below is made and then thrown away.
    uitest::whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<TFlijstSet*>(w);
        ASSERT_NE(dialog, nullptr);
        QStringList tabs;
        for (int i = 0; i < dialog->tabs()->count(); ++i)
            tabs << dialog->tabs()->tabText(i);
        EXPECT_EQ(tabs, (QStringList{"&Veld instellingen", "Alg&emeen", "&Snel zoeken", "&Bewerken",
                                     "Velden i&n lijst", "&Index", "Koptekst"}));
        uitest::withText<QCheckBox>(dialog, "Verti&cale lijnen")->toggle();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    window.action(CommandId::ListSettings)->trigger();
    EXPECT_TRUE(window.file()->settings == before);
    // No trailing asterisk in the title means the file is not marked as changed.
    EXPECT_FALSE(window.windowTitle().endsWith(u'*'));

    // Reopened: a header text with a field code and no vertical lines.
    uitest::whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<TFlijstSet*>(w);
        ASSERT_NE(dialog, nullptr);
        QCheckBox* lines = uitest::withText<QCheckBox>(dialog, "Verti&cale lijnen");
        lines->setChecked(false);
        uitest::withText<QCheckBox>(dialog, "Koptekst weergeven")->setChecked(true);
        // {V1} is filled in from field 1 of the current record.
        dialog->findChild<QLineEdit*>(QStringLiteral("headerText0"))
            ->setText(QStringLiteral("Lid: {V1}"));
        uitest::withText<QPushButton>(dialog, "&Ok")->click();
    });
    window.action(CommandId::ListSettings)->trigger();
    // Bit 0x04 of settings byte 4 is set when vertical lines are off.
    EXPECT_TRUE(window.file()->settings.u8(4) & 0x04) << "vertical lines off";
    EXPECT_TRUE(window.windowTitle().endsWith(u'*'));
    auto* header = window.findChild<HeaderPanel*>();
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->isVisible());
    // Row 2 is the record named de Vries, so the header text follows the selection.
    window.grid()->setCurrentRow(2);
    EXPECT_EQ(header->text(0), u"Lid: de Vries");
}

TEST_F(ListsUiTest, the_field_page_and_the_chooser_rebuild_the_columns)
{
    // Puts the current cell on field 4 before that column's menu is opened.
    window.grid()->setCurrentField(1, 4);
    QMenu* menu = openColumnMenu(4);
    ASSERT_NE(menu, nullptr);
    choose(menu, QStringLiteral("Veld instellingen..."));
    // The item opens the dialog once the menu has closed.
    uitest::whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<TFlijstSet*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->tabs()->tabText(dialog->tabs()->currentIndex()), u"&Veld instellingen");
        // The field shown is the column's; right-align it.
        auto* fields = dialog->findChild<QComboBox*>(QStringLiteral("fieldList"));
        EXPECT_EQ(fields->currentText(), u"Aantal");
        // The alignment combo has no object name, so it is found by its accessible name. Index 2
        // is stored as alignment 2, which the model shows as AlignRight.
        for (QComboBox* c : dialog->findChildren<QComboBox*>())
            if (c->accessibleName() == u"&Uitlijnen")
                c->setCurrentIndex(2);
        // The record ID joins the list as its first column.
        dialog->tabs()->setCurrentIndex(4);
        // Tab 4 holds the fields in the list. Row 0 of the available list is the record ID, which
        // the arrow button moves in.
        auto* available = dialog->findChild<QListWidget*>(QStringLiteral("availableFields"));
        available->setCurrentRow(0);
        uitest::withText<QPushButton>(dialog, "→")->click();
        uitest::withText<QPushButton>(dialog, "&Ok")->click();
    });
    // Lets the queued opening of the dialog and the model rebuild run before the checks.
    QApplication::processEvents();
    EXPECT_EQ(window.file()->fields.at(4).u8(FieldDef::AlignOff), 2);
    EXPECT_EQ(model()->columns().at(model()->columns().columnOf(4)).align, Qt::AlignRight);
    EXPECT_TRUE(model()->columns().hasRecordId());
}

TEST_F(ListsUiTest, the_column_menu_sets_a_date_format_and_the_list_drop_down_offers_it)
{
    QMenu* menu = openColumnMenu(2);
    ASSERT_NE(menu, nullptr);
    const QStringList items = texts(menu);
    ASSERT_GE(items.size(), 2);
    // A date column's menu starts with the two date items, ahead of the general items checked
    // next.
    EXPECT_EQ(items[0], u"Datumnotatie");
    EXPECT_EQ(items[1], u"Toon leeftijd");
    for (const char* item : {"Veld instellingen...", "Lettertype ...", "Snel zoeken ..."})
        EXPECT_TRUE(items.contains(QString::fromUtf8(item))) << item;
    choose(menu, QStringLiteral("Datumnotatie"));
    uitest::whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<DateFormatDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->patternBox()->setCurrentText(QStringLiteral("d mmmm yyyy"));
        uitest::withText<QPushButton>(dialog, "&Ok")->click();
    });
    QApplication::processEvents();
    // The date pattern is stored under the field's key, not its number, so the key must be
    // non-zero.
    const int key = window.file()->fields.at(2).key();
    ASSERT_NE(key, 0);
    EXPECT_EQ(window.file()->options.part(QStringLiteral("DAT"), key, 0), u"d mmmm yyyy");
    // Row 0 is the first record, and its birth value is now shown with the month written out.
    EXPECT_EQ(model()->cellText(0, model()->columns().columnOf(2)), u"1 mei 1990");

    // The tool bar's "Lijst" drop-down holds the current column's menu.
    window.grid()->setCurrentField(1, 2);
    EXPECT_EQ(window.action(CommandId::ListSettings)->menu(), nullptr)
        << "the menu item is no submenu";
    auto* dropDown = window.findChild<QMenu*>(QStringLiteral("listDropDown"));
    ASSERT_NE(dropDown, nullptr);
    // The drop-down fills itself on aboutToShow. Emitting the signal by hand builds the items
    // without showing the menu, and the items follow the current column, here the date field.
    Q_EMIT dropDown->aboutToShow();
    EXPECT_EQ(texts(dropDown).value(0), u"Datumnotatie");
}

TEST_F(ListsUiTest, a_rule_from_the_dialog_colours_matching_cells_only)
{
    // The cell format dialog opens on the current field, so its source box shows Aantal.
    window.grid()->setCurrentField(1, 4);
    uitest::whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<TCelOpmaak*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->sourceBox()->currentText(), u"Aantal");
        EXPECT_EQ(dialog->operatorBox()->itemText(2), u"Groter dan");
        // Operator 2 with the value 10 matches counts above 10.
        dialog->operatorBox()->setCurrentIndex(2);
        dialog->firstValue()->setText(QStringLiteral("10"));
        uitest::withText<QCheckBox>(dialog, "Tekststijl Vet")->setChecked(true);
        uitest::withText<QCheckBox>(dialog, "Onderstrepen")->setChecked(true);
        uitest::withText<QPushButton>(dialog, "OK")->click();
    });
    window.action(CommandId::FieldFormat)->trigger();
    // The rule is kept as one entry in printItems and reads back with the same source, operator
    // and value.
    ASSERT_EQ(window.file()->printItems.size(), 1u);
    const TVeldVoorwaarde r = TVeldVoorwaarde::read(window.file()->printItems[0]);
    EXPECT_EQ(r.source, 4);
    EXPECT_EQ(r.op, 2u);
    EXPECT_EQ(r.value1, u"10");
    EXPECT_TRUE(window.windowTitle().endsWith(u'*'));

    const int column = model()->columns().columnOf(4);
    // Reads the font the model gives for a row of the Aantal column.
    const auto bold = [&](int row) {
        return qvariant_cast<QFont>(model()->index(row, column).data(Qt::FontRole)).bold();
    };
    // With counts 7, 14 and 21, only rows 1 and 2 pass the rule. Only the chosen styles are
    // applied, and cells in other columns are left alone.
    EXPECT_FALSE(bold(0)) << "7";
    EXPECT_TRUE(bold(1)) << "14";
    EXPECT_TRUE(bold(2)) << "21";
    const QFont font = qvariant_cast<QFont>(model()->index(2, column).data(Qt::FontRole));
    EXPECT_TRUE(font.underline());
    EXPECT_FALSE(font.strikeOut());
    const int nameColumn = model()->columns().columnOf(1);
    EXPECT_FALSE(qvariant_cast<QFont>(model()->index(1, nameColumn).data(Qt::FontRole)).bold());

    // Reopened on the same field, the rule is shown again; Verwijderen asks and deletes it.
    asker.answers = {MessageResult::Yes};
    // The delete asks for confirmation, answered Yes here. Escape then closes the dialog, and both
    // the rule and its bold are gone.
    uitest::whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<TCelOpmaak*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->firstValue()->text(), u"10");
        uitest::withText<QPushButton>(dialog, "Verwijderen")->click();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    window.action(CommandId::FieldFormat)->trigger();
    EXPECT_TRUE(window.file()->printItems.empty());
    EXPECT_FALSE(bold(2));
}

TEST_F(ListsUiTest, changing_a_yes_no_field_runs_the_logic_rules_once)
{
    // "Lid" not on toggles "Post".
    TVeldVoorwaarde r;
    // The rule: when field 3 matches operator 1, field 5 is switched.
    r.source = 3;
    r.op = 1; // "Uit of \"N\""
    r.target = 5;
    r.setChoice(3); // "Zet Aan/Uit"
    window.file()->printItems.push_back(r.write());
    // Maps the model's row 0 to its record index, which recordEdited and RecordAt use.
    const int index = model()->indexOfRow(0);
    const auto post = [&] { return window.file()->records.RecordAt(index).PrintStr(5); };
    ASSERT_EQ(post(), u"N");
    // recordEdited carries the changed field, and only a change of the rule's source field, 3,
    // runs the rule.
    Q_EMIT window.grid()->recordEdited(index, 1);
    EXPECT_EQ(post(), u"N") << "a text change runs no logic rules";
    Q_EMIT window.grid()->recordEdited(index, 3);
    // The rule runs once per change, so Post becomes J and is not flipped back.
    EXPECT_EQ(post(), u"J") << "toggled once, not back again";
    EXPECT_TRUE(window.windowTitle().endsWith(u'*'));
}

} // namespace

namespace {

TEST_F(ListsUiTest, a_list_view_profile_saved_and_applied_brings_the_view_back)
{
    // Save the view with right-aligned names, change the alignment, apply the profile.
    window.file()->fields.at(1).setU8(FieldDef::AlignOff, 2);
    // Right alignment of Naam is the state the profile saves; the dialog's title comes from
    // ProfileFile::kindTitle for profile kind 3.
    uitest::whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<TProfile*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), ProfileFile::kindTitle(3));
        dialog->nameEdit()->setText(QStringLiteral("Rechts"));
        // Saving adds the named profile to the list, and it is recorded as last used, which
        // lastUsed checks after the dialog closes.
        uitest::withText<QPushButton>(dialog, "Bewaar huidige instellingen in profiel")->click();
        EXPECT_EQ(dialog->list()->count(), 1);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    window.action(CommandId::ListProfiles)->trigger();
    EXPECT_EQ(ProfileFile::lastUsed(window.file()->header, 3), 1);

    // Sets the alignment back so that applying the profile has something to restore.
    window.file()->fields.at(1).setU8(FieldDef::AlignOff, 0);
    uitest::whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<TProfile*>(w);
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->list()->count(), 1);
        dialog->list()->setCurrentRow(0);
        uitest::withText<QPushButton>(dialog, "&Toepassen")->click();
        // A dialog still visible after Toepassen means the apply failed. Closing it keeps the
        // modal loop from blocking the test.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "not applied";
            dialog->close();
        }
    });
    window.action(CommandId::ListProfiles)->trigger();
    // Any question or message raised during the apply fails the test and reports its text.
    for (const MessageRequest& r : asker.asked)
        ADD_FAILURE() << r.text.toStdString();
    // Both the field alignment and the model column are right-aligned again, and the file is
    // marked changed.
    EXPECT_EQ(window.file()->fields.at(1).u8(FieldDef::AlignOff), 2);
    EXPECT_EQ(model()->columns().at(model()->columns().columnOf(1)).align, Qt::AlignRight);
    EXPECT_TRUE(window.windowTitle().endsWith(u'*'));
}

} // namespace

namespace {

TEST_F(ListsUiTest, the_edit_screens_profile_button_opens_the_list_view_profiles_and_reopens)
{
    // The edit screen opens on the current grid row.
    window.grid()->setCurrentRow(1);
    window.action(CommandId::Edit)->trigger();
    auto* screen = window.findChild<TNewEdit*>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
    // The edit screen's Profiles command opens the same list view profile dialog.
    QAction* profiles = screen->action(TNewEdit::Command::Profiles);
    ASSERT_NE(profiles, nullptr);
    EXPECT_TRUE(profiles->isVisible());
    bool shown = false;
    uitest::whenModal([&shown](QWidget* w) {
        auto* dialog = qobject_cast<TProfile*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), ProfileFile::kindTitle(3));
        shown = true;
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    profiles->trigger();
    EXPECT_TRUE(shown);
    // The screen must be visible again once the profile dialog closes.
    EXPECT_TRUE(screen->isVisible()) << "the screen is there again afterwards";
}

TEST_F(ListsUiTest, the_edit_screen_hides_a_field_and_colours_one_as_the_rules_say)
{
    // "Naam" is "Jansen": hide "Aantal"; and show "Naam" itself in bold.
    TVeldVoorwaarde hide;
    // Both rules compare field 1 with Jansen. The first hides field 4, and the second styles the
    // source field itself.
    hide.source = 1;
    hide.value1 = QStringLiteral("Jansen");
    hide.target = 4;
    hide.setChoice(2); // "Verbergen"
    TVeldVoorwaarde bold;
    bold.source = 1;
    bold.value1 = QStringLiteral("Jansen");
    bold.style = TVeldVoorwaarde::kBold;
    window.file()->printItems = {hide.write(), bold.write()};
    // Waiting until the window is exposed lets the grid settle, so that row 0 maps to the Jansen
    // record.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int jansen = model()->indexOfRow(0);
    ASSERT_EQ(window.file()->records.RecordAt(jansen).PrintStr(1), u"Jansen");
    // Grid row 1 is Jansen, so the screen opens on a record where both rules match.
    window.grid()->setCurrentRow(1);
    window.action(CommandId::Edit)->trigger();
    auto* screen = window.findChild<TNewEdit*>();
    ASSERT_NE(screen, nullptr);
    TMyComponent* count = screen->FindControl(4);
    TMyComponent* name = screen->FindControl(1);
    ASSERT_TRUE(count && count->instance() && name && name->instance());
    EXPECT_TRUE(count->instance()->isHidden());
    EXPECT_TRUE(name->instance()->font().bold());

    // Another record: shown again, not bold.
    screen->SetEditText(model()->indexOfRow(1));
    // After SetEditText moves the screen to another record, the rules are evaluated again: the
    // control is shown and the font is no longer bold.
    EXPECT_FALSE(count->instance()->isHidden());
    EXPECT_FALSE(name->instance()->font().bold());
}

} // namespace
