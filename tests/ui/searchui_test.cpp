/*
 * Drives the main window, its record grid and the sort and filter dialogs through Qt Test with
 * GoogleTest checks: sorting by header click, by command and automatically, and filtering by
 * button, F9, index tabs and the edit screen. It also covers the dialogs that build sort settings
 * and filter conditions. Each test gets a fresh temporary directory holding a copy of the sample
 * file, its own settings file, and a window whose questions QuietAsker answers with their
 * defaults. Tests either start the window on that copy or on a variant written by variant(), or
 * load the file directly and drive one dialog on it. Dialogs opened modally are handled by a
 * callback registered with whenModal before the command that opens them is triggered.
 */
#include "ui/mainwindow.h"

#include "ui/newedit.h"

#include "core/addressfile.h"
#include "core/messagecatalogue.h"
#include "search/filtercondition.h"
#include "search/sortkey.h"
#include "storage/addressfilereader.h"
#include "storage/addressfilewriter.h"
#include "storage/programsettings.h"
#include "ui/filtereditordialog.h"
#include "ui/recordgrid.h"
#include "ui/recordgridmodel.h"
#include "ui/sortdialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "uitestsupport.h"

#include <algorithm>
#include <functional>
#include <ostream>

namespace {

using uitest::whenModal;
using uitest::withText;

// Path of the sample address file, supplied as a build definition; SetUp copies it so no test
// writes to it.
const char* const kSample = LUMIDEX_SAMPLE_FILE;
// Field numbers, not grid columns: record access takes them directly, while the grid column is
// looked up through columnOf.
constexpr int kNameField = 2;
constexpr int kPlaatsField = 6;

// Answers every question without showing anything and keeps each request, so tests can check what
// was asked and in what order.
class QuietAsker final : public MessageAsker
{
public:
    // Returns the request's own default result, so a yes/no question such as the filter-off
    // question in the deferred-commands test gets its default answer.
    MessageAnswer ask(const MessageRequest& request) override
    {
        asked.append(request);
        return {request.defaultResult, false, -1};
    }
    // Every request in the order asked; constLast() gives the most recent one.
    QList<MessageRequest> asked;
};

// Collects the printed value of `field` for each shown grid row, 1 through LastRow(), mapping each
// row to its record index first, so the list follows the current sort and filter rather than
// storage order.
QStringList columnValues(const AddressFile& file, int field)
{
    QStringList values;
    for (int row = 1; row <= file.records.LastRow(); ++row)
        values << file.records.RecordAt(file.records.RowToIndex(row)).PrintStr(field);
    return values;
}

/// Whether the shown records follow the order the sort of `field` gives.
bool inOrder(AddressFile& file, int field, bool ascending)
{
    // Keys come from the same recordKey the sort uses, so the check follows the key rules (case,
    // accents, follow-up fields) instead of comparing printed text.
    sortkey::SortRequest request;
    request.field = field;
    request.ascending = ascending;
    // Compares record indexes 1 through count()-1 in neighbouring pairs and leaves index 0 out;
    // with count() 51, for example, the pairs run from (1,2) to (49,50). Equal neighbours pass in
    // either direction.
    for (int i = 1; i + 1 < file.records.count(); ++i) {
        const std::string a = sortkey::recordKey(file, request, i);
        const std::string b = sortkey::recordKey(file, request, i + 1);
        // Ascending fails on a pair whose key falls, descending on one whose key rises.
        if (ascending ? a > b : a < b)
            return false;
    }
    return true;
}

class SearchUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ASSERT in SetUp stops the test when the temporary directory or the copy is missing,
        // before any window starts on it.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(kSample), sample));
    }

    // Writes a changed copy of the sample under `name` in the temporary directory: loads the
    // sample, lets `change` edit the loaded file, saves it with default options and returns the
    // new path. A failed load is reported and returns before change runs; a failed save is
    // reported but the path is still returned.
    QString variant(const QString& name, const std::function<void(AddressFile&)>& change) const
    {
        LoadResult loaded = LoadAddressFile(sample);
        if (!loaded.ok()) {
            ADD_FAILURE() << loaded.message.toStdString();
            return {};
        }
        change(*loaded.file);
        const QString path = dir.filePath(name);
        const SaveResult saved = SaveAddressFile(*loaded.file, path, SaveOptions{});
        EXPECT_TRUE(saved.ok) << saved.message.toStdString();
        return path;
    }

    /// Makes the cell of `field` on grid row `row` current.
    void setCurrentCell(int row, int field)
    {
        // `row` counts from 1 like the record rows, while the model's rows count from 0, hence row
        // - 1 below.
        RecordGrid* grid = window.grid();
        const int column = grid->gridModel()->columns().columnOf(field);
        // Column 0 holds no field (it is the selection column), so a result of 0 or less means the
        // field is not shown, and the test stops.
        ASSERT_GT(column, 0);
        grid->view()->setCurrentIndex(grid->model()->index(row - 1, column));
    }

    // Clicks the middle of the header section of `field`'s column as a user would, so the header's
    // own click handling runs instead of a direct sort call.
    void clickHeader(int field)
    {
        RecordGrid* grid = window.grid();
        const int column = grid->gridModel()->columns().columnOf(field);
        ASSERT_GT(column, 0);
        QHeaderView* header = grid->view()->horizontalHeader();
        // Scrolling the column into view first keeps sectionViewportPosition inside the header
        // viewport; otherwise the click could land off screen or on another section.
        grid->view()->scrollTo(grid->model()->index(0, column));
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // Counts the record rows in the grid model, which shrink with the filter; used to measure what
    // a filter leaves.
    int shownRows() const { return window.grid()->gridModel()->recordRowCount(); }

    // Members are built in declaration order: dir must exist before the sample and settings paths
    // are taken from it. The window comes last because it uses the settings and the asker, and it
    // is also destroyed first.
    QTemporaryDir dir;
    QString sample = dir.filePath(QStringLiteral("Voorbeeld.LX3"));
    TMyReg settings{dir.filePath(QStringLiteral("lumidex.ini"))};
    QuietAsker asker;
    TSDIAppForm window{settings, &asker};
};

// Three clicks on one header alternate the direction, starting ascending, and after each click the
// sort marker, the record order and the first grid cell must agree.
TEST_F(SearchUiTest, header_clicks_sort_ascending_then_descending_and_move_the_marker)
{
    window.start({sample, {}, {}});
    // Shown and exposed first, because clickHeader sends real mouse events to the header viewport.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    AddressFile& file = *window.file();

    // Table of expected directions; SCOPED_TRACE names the click in any failure message.
    const struct
    {
        const char* name;
        bool ascending;
    } clicks[] = {{"first_click", true}, {"second_click", false}, {"third_click", true}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.name);
        clickHeader(kPlaatsField);
        EXPECT_TRUE(inOrder(file, kPlaatsField, c.ascending));
        EXPECT_EQ(window.grid()->gridModel()->sortMarker().field, kPlaatsField);
        EXPECT_EQ(window.grid()->gridModel()->sortMarker().ascending, c.ascending);
        // The grid shows the new order.
        EXPECT_EQ(window.grid()->gridModel()->cellText(
                      0, window.grid()->gridModel()->columns().columnOf(kPlaatsField)),
                  columnValues(file, kPlaatsField).constFirst());
    }
    // The order is saved with the file.
    EXPECT_TRUE(window.changes().hasUnsaved());
}

// Pressing Filter on a cell keeps only the records with the same value in that field. Pressing it
// again, here through F9, shows all records and restores the title, check state and tooltip.
TEST_F(SearchUiTest, filter_button_keeps_the_current_value_and_a_second_press_shows_all)
{
    window.start({sample, {}, {}});
    AddressFile& file = *window.file();
    const QStringList places = columnValues(file, kPlaatsField);
    // indexOf counts from 0 and grid rows from 1, so a first Nijmegen entry at position 4 would be
    // row 5.
    const int row = int(places.indexOf(QStringLiteral("Nijmegen"))) + 1;
    setCurrentCell(row, kPlaatsField);
    // The record ID is taken before filtering to check that the same record is still current
    // afterwards.
    const qint32 id = file.records.RecordAt(file.records.RowToIndex(row)).RecID();
    QAction* button = window.action(CommandId::Filter);
    ASSERT_TRUE(button->isEnabled());

    button->trigger();

    // The expected count is the number of Nijmegen entries among all rows, taken before filtering.
    EXPECT_EQ(shownRows(), places.count(QStringLiteral("Nijmegen")));
    for (const QString& value : columnValues(file, kPlaatsField))
        EXPECT_EQ(value, QStringLiteral("Nijmegen"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Voorbeeld [filter actief]"));
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(button->toolTip(),
              filter::hintValue(file.fieldName(kPlaatsField), QStringLiteral("Nijmegen")));
    // The record stays current in the narrowed grid.
    EXPECT_EQ(file.records.RecordAt(window.grid()->currentIndex()).RecID(), id);

    // F9 in the grid is the same button, pressed once.
    window.show();
    // A key click needs a shown, exposed and active window with the grid focused, unlike
    // trigger().
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    window.grid()->view()->setFocus();
    QTest::keyClick(window.grid()->view(), Qt::Key_F9);

    // 50 is the sample's record count, the same count SelectionWindowTest checks on startup.
    EXPECT_EQ(shownRows(), 50);
    // Switching the filter off restores the order from before filtering, not a new one.
    EXPECT_EQ(columnValues(file, kPlaatsField), places);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Voorbeeld"));
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Filter (F9)"));
}

// With records selected, Filter keeps exactly the selected ones, here three records by index, and
// that narrowed view survives two header clicks that sort it descending.
TEST_F(SearchUiTest, filter_button_with_selected_records_keeps_them_and_survives_a_sort)
{
    window.start({sample, {}, {}});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    AddressFile& file = *window.file();
    QSet<qint32> chosen;
    for (int index : {3, 7, 20}) {
        // Indexes are storage positions, not grid rows; the record IDs are kept to check
        // membership after sorting.
        file.records.RecordAt(index).SetSelected(true);
        chosen.insert(file.records.RecordAt(index).RecID());
    }
    // The current cell is on a named field, yet the selection wins: the tooltip at the end is the
    // selection hint, not a value hint.
    setCurrentCell(1, kNameField);

    window.action(CommandId::Filter)->trigger();
    ASSERT_EQ(shownRows(), 3);
    // Two clicks on the same header: the first sorts ascending, the second descending, as the
    // header test shows.
    clickHeader(kNameField);
    clickHeader(kNameField);

    ASSERT_EQ(shownRows(), 3);
    QStringList names;
    for (int row = 1; row <= 3; ++row) {
        const TGegevens& rec = file.records.RecordAt(file.records.RowToIndex(row));
        EXPECT_TRUE(chosen.contains(rec.RecID()));
        names << rec.PrintStr(kNameField);
    }
    QStringList descending = names;
    // std::greater gives the descending order the second click should have produced.
    std::sort(descending.begin(), descending.end(), std::greater<>());
    EXPECT_EQ(names, descending);
    EXPECT_EQ(window.action(CommandId::Filter)->toolTip(), filter::hintSelection());
}

// On column 0, which has no field, Filter has no value to take, so it opens the filter editor; the
// handler edits the first row to Plaats = NIJMEGEN and accepts.
TEST_F(SearchUiTest, filter_button_on_a_cell_without_field_asks_for_a_condition)
{
    window.start({sample, {}, {}});
    AddressFile& file = *window.file();
    RecordGrid* grid = window.grid();
    grid->view()->setCurrentIndex(grid->model()->index(0, 0)); // the selection column
    bool asked = false;
    // Registered before trigger(), because the editor runs modally and trigger() returns only
    // after the handler has closed it.
    whenModal([&asked](QWidget* dialog) {
        auto* editor = qobject_cast<TEditFilter*>(dialog);
        ASSERT_NE(editor, nullptr);
        asked = true;
        // A copy of the editor rows; changes take effect only after setRows.
        std::vector<filter::FilterRow> rows = editor->rows();
        EXPECT_EQ(editor->headingText(),
                  QStringLiteral("Filter voor veld \"Bewerkt op\" is waar als:"));
        // The value is given in capitals, yet the expected count below is the number of records
        // spelled Nijmegen, so the match is expected to ignore case.
        rows[0].field = kPlaatsField;
        rows[0].value = QStringLiteral("NIJMEGEN");
        editor->setRows(rows);
        // The heading names the field chosen in the first row.
        EXPECT_EQ(editor->headingText(),
                  QStringLiteral("Filter voor veld \"Plaats\" is waar als:"));
        // tryAccept validates the rows and closes the dialog on success; it returns false for a
        // bad condition, as the filter-editor test shows.
        EXPECT_TRUE(editor->tryAccept());
    });

    window.action(CommandId::Filter)->trigger();

    EXPECT_TRUE(asked);
    EXPECT_EQ(window.action(CommandId::Filter)->toolTip(),
              QStringLiteral("Filter (Plaats) = NIJMEGEN"));
    EXPECT_EQ(shownRows(), int(columnValues(file, kPlaatsField).count(QStringLiteral("Nijmegen"))));
    EXPECT_TRUE(window.action(CommandId::Filter)->isChecked());
    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral(" [filter actief]")));
}

// Builds a file with three index entries shown as tabs: entry 0 on field 0, and entries 1 and 2 on
// Plaats with the values NIJMEGEN and ZZZ*, which matches nothing in the sample. Each entry adds
// an index item and its option text under InX with the same entry number.
TEST_F(SearchUiTest, index_tabs_filter_and_a_tab_without_hits_keeps_the_filter)
{
    const QString path = variant(QStringLiteral("Index.LX3"), [](AddressFile& file) {
        file.index.options = 1; // tabs above the list
        const struct
        {
            int entry;
            int field;
            const char* option;
        } entries[] = {{0, 0, " * \t*"},
                       {1, kPlaatsField, "Nijmegen\tNIJMEGEN\t"},
                       {2, kPlaatsField, "Niets\tZZZ*\t"}};
        for (const auto& e : entries) {
            IndexItem item;
            // The byte and the integer are written at fixed item offsets; the entry number must
            // match the InX key number set below.
            item.setU8(0, quint8(e.field));
            item.setI32(8, e.entry);
            file.index.items.push_back(item);
            file.options.SetData(QStringLiteral("InX"), e.entry, QString::fromUtf8(e.option));
        }
    });
    window.start({path, {}, {}});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The tab bar is looked up as a child of the grid; three tabs means one per index entry.
    auto* tabs = window.grid()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    // Clicks the centre of a tab's rectangle, so the tab bar's own mouse handling switches tabs.
    const auto clickTab = [tabs](int tab) {
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(tab).center());
    };
    // Count of Nijmegen among all rows, taken before any tab filters.
    const int nijmegen =
        int(columnValues(*window.file(), kPlaatsField).count(QStringLiteral("Nijmegen")));

    clickTab(1);
    EXPECT_EQ(shownRows(), nijmegen);
    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral(" [filter actief]")));

    // A search that found nothing while the filter hid records makes the tab blink.
    ShowMessageCode(window.messageAsker(), int(MessageCode::NotFound), {}, true);
    // processEvents lets the window react to the message before the timer is checked.
    QCoreApplication::processEvents();
    auto* flasher = window.findChild<QTimer*>(QStringLiteral("flashTimer"));
    ASSERT_NE(flasher, nullptr);
    EXPECT_TRUE(flasher->isActive());
    bool red = false;
    // Polls every 50 ms for up to 1500 ms until tab 1 turns red, because the colour changes on the
    // timer rather than at once.
    for (int waited = 0; waited < 1500 && !red; waited += 50) {
        QTest::qWait(50);
        red = tabs->tabTextColor(1) == QColor(Qt::red);
    }
    EXPECT_TRUE(red);

    // Tab 2 finds nothing, so the previous filter stays: the row count is still the Nijmegen
    // count, and status panel 4 reports that no item was found.
    clickTab(2);
    EXPECT_EQ(shownRows(), nijmegen);
    EXPECT_EQ(window.statusText(4), QStringLiteral("Geen item gevonden"));

    // Tab 0 shows everything, and the caption drops the filter mark, leaving the file's base name.
    clickTab(0);
    EXPECT_EQ(shownRows(), 50);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Index"));
}

// Automatic sort is set in the file itself: on the name field, after opening and after an edit,
// descending. Opening must sort without marking a change, while an edit of that field sorts again
// and marks one.
TEST_F(SearchUiTest, automatic_sort_after_opening_and_after_an_edit_of_its_field)
{
    const QString path = variant(QStringLiteral("Auto.LX3"), [](AddressFile& file) {
        // Stored in the saved variant, so the settings are read back when the window opens it.
        sortkey::setAutoSortField(file, kNameField);
        // ORed into the existing option word, so its other bits keep their values.
        sortkey::setOptionWord(file, sortkey::optionWord(file) | sortkey::SortAfterOpen |
                                         sortkey::SortAfterEdit | sortkey::AutoSortDescending);
    });

    window.start({path, {}, {}});

    ASSERT_NE(window.file(), nullptr);
    AddressFile& file = *window.file();
    EXPECT_TRUE(inOrder(file, kNameField, false));
    EXPECT_EQ(window.grid()->gridModel()->sortMarker().field, kNameField);
    EXPECT_FALSE(window.grid()->gridModel()->sortMarker().ascending);
    // After the opening sort the first row is current.
    EXPECT_EQ(window.grid()->currentRow(), 1);
    // Sorting the file as it was opened is no change to save.
    EXPECT_FALSE(window.changes().hasUnsaved());

    // The first record renamed to sort last: the sort follows it there.
    window.grid()->setCurrentRow(1);
    // Index 1 holds the first record in descending order; its ID is followed through the re-sort.
    const qint32 id = file.records.RecordAt(1).RecID();
    ASSERT_TRUE(file.records.RecordAt(1).SetVeldStr(kNameField, QStringLiteral("Aa, Aart")));
    // The signal is emitted by hand in place of a grid edit; processEvents runs any handling it
    // queued.
    Q_EMIT window.grid()->recordEdited(1, kNameField);
    QCoreApplication::processEvents();

    EXPECT_TRUE(inOrder(file, kNameField, false));
    // In descending order the renamed record must be last, at index count()-1, and must still be
    // current.
    EXPECT_EQ(file.records.RecordAt(file.records.count() - 1).RecID(), id);
    EXPECT_EQ(file.records.RecordAt(window.grid()->currentIndex()).RecID(), id);
    EXPECT_TRUE(window.changes().hasUnsaved());
}

// The Sort command opens the sort form on the current column's field; the handler picks Plaats in
// the list and presses the descending button.
TEST_F(SearchUiTest, sort_command_sorts_on_the_field_and_direction_of_the_form)
{
    window.start({sample, {}, {}});
    setCurrentCell(1, kNameField);
    whenModal([](QWidget* dialog) {
        auto* form = qobject_cast<TSortForm*>(dialog);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Sorteren"));
        EXPECT_EQ(form->entry(), kNameField); // the field of the current column
        // List rows are chosen by field number here, so row kPlaatsField stands for the Plaats
        // field.
        form->findChild<QListWidget*>()->setCurrentRow(kPlaatsField);
        // withText finds the button by its caption, including the & mnemonic.
        withText<QPushButton>(dialog, "A&flopend")->click();
    });

    window.action(CommandId::Sort)->trigger();

    EXPECT_TRUE(inOrder(*window.file(), kPlaatsField, false));
    EXPECT_EQ(window.grid()->gridModel()->sortMarker().field, kPlaatsField);
}

// Builds the form on one loaded file for each case and checks the field and the selection check
// box after prepare(). The 0x1000 bit on the input leaves entry() at the plain field. The cases
// expect the box checked with that bit and unchecked without it, and enabled only when records are
// selected.
TEST_F(SearchUiTest, sort_form_result_and_selection_toggle)
{
    LoadResult loaded = LoadAddressFile(sample);
    ASSERT_TRUE(loaded.ok());
    const struct
    {
        const char* name;
        bool selected;
        int in;
        bool checked;
        bool enabled;
    } cases[] = {
        {"toggle_pressed_with_selection", true, kPlaatsField | 0x1000, true, true},
        {"no_selection", false, kPlaatsField | 0x1000, true, false},
        {"toggle_up", true, kPlaatsField, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form per case, so no check state carries over between cases.
        TSortForm form(*loaded.file, c.selected);
        form.prepare(c.in);
        EXPECT_EQ(form.entry(), kPlaatsField);
        auto* selection = form.findChild<QCheckBox*>();
        ASSERT_NE(selection, nullptr);
        EXPECT_EQ(selection->isChecked(), c.checked);
        EXPECT_EQ(selection->isEnabled(), c.enabled);
    }
}

// Settings for Plaats: follow-up fields are stored in the field's composition in row order, and a
// row set to 0 in the middle is dropped, so the rows below move up.
TEST_F(SearchUiTest, sort_settings_store_follow_ups_and_close_gaps)
{
    LoadResult loaded = LoadAddressFile(sample);
    ASSERT_TRUE(loaded.ok());
    AddressFile& file = *loaded.file;
    TSetSort2 dialog(file, [](int) { return 1; });
    dialog.prepare(kPlaatsField);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sorteer instellingen"));
    EXPECT_EQ(dialog.fieldBox(0)->currentIndex(), kPlaatsField);
    // Row 1 is visible from the start and row 2 stays hidden until row 1 is used; isVisibleTo
    // checks against the dialog because the dialog itself is never shown.
    EXPECT_TRUE(dialog.fieldBox(1)->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.fieldBox(2)->isVisibleTo(&dialog)); // shown when the row above is used

    dialog.fieldBox(1)->setCurrentIndex(kNameField);
    // Field 3 with reverse set becomes the second follow-up.
    dialog.fieldBox(2)->setCurrentIndex(3);
    dialog.reverseBox(2)->setChecked(true);
    ASSERT_TRUE(dialog.store());
    const sortkey::Composition stored = sortkey::composition(file.fields.at(kPlaatsField));
    ASSERT_EQ(stored.followUps.size(), 2u);
    EXPECT_EQ(stored.followUps[0].field, kNameField);
    EXPECT_EQ(stored.followUps[1].field, 3);
    EXPECT_TRUE(stored.followUps[1].reverse);

    // "<Geen>" in the middle: the row below moves up with its reverse box.
    dialog.fieldBox(1)->setCurrentIndex(0);
    // Stored again after row 1 is cleared: field 3 and its reverse flag move up to the first
    // follow-up, and box 1 itself now shows field 3.
    ASSERT_TRUE(dialog.store());
    const sortkey::Composition closed = sortkey::composition(file.fields.at(kPlaatsField));
    ASSERT_EQ(closed.followUps.size(), 1u);
    EXPECT_EQ(closed.followUps[0].field, 3);
    EXPECT_TRUE(closed.followUps[0].reverse);
    EXPECT_EQ(dialog.fieldBox(1)->currentIndex(), 3);
}

// Starts from the default option word with no automatic sort field, then changes case sensitivity,
// accent handling, the ignored characters and the automatic sort, and checks the bits and the
// field written by store().
TEST_F(SearchUiTest, sort_settings_write_option_word_ignored_characters_and_automatic_sort)
{
    LoadResult loaded = LoadAddressFile(sample);
    ASSERT_TRUE(loaded.ok());
    AddressFile& file = *loaded.file;
    sortkey::setOptionWord(file, sortkey::kDefaultOptionWord);
    TSetSort2 dialog(file, [](int) { return 1; });
    dialog.prepare(kNameField);
    auto box = [&dialog](const char* text) { return withText<QCheckBox>(&dialog, text); };
    ASSERT_NE(box("&Hoofdletter gevoelig"), nullptr);
    EXPECT_FALSE(box("&Hoofdletter gevoelig")->isChecked());
    EXPECT_TRUE(box("&Leeg veld = Laatste")->isChecked());
    EXPECT_TRUE(box("Spec karakter")->isChecked()); // bit 0x80 clear: accents folded
    // Without an automatic sort field its boxes cannot be used.
    EXPECT_FALSE(box("Sorteer na openen &bestand")->isEnabled());

    // The Spec karakter box is checked while accents are folded, so clearing it should set
    // KeepAccents.
    box("&Hoofdletter gevoelig")->setChecked(true);
    box("Spec karakter")->setChecked(false);
    auto* ignored = dialog.findChild<QLineEdit*>();
    ASSERT_NE(ignored, nullptr);
    ignored->clear(); // an empty list switches ignoring off
    // The automatic sort field box has no name to find it by: it is the combo box with
    // fieldCount()+2 entries that is none of the four sort-field rows.
    const QList<QComboBox*> combos = dialog.findChildren<QComboBox*>();
    QComboBox* autoField = nullptr;
    for (QComboBox* c : combos)
        if (c->count() == file.fieldCount() + 2 && c != dialog.fieldBox(0) &&
            c != dialog.fieldBox(1) && c != dialog.fieldBox(2) && c != dialog.fieldBox(3))
            autoField = c;
    ASSERT_NE(autoField, nullptr);
    autoField->setCurrentIndex(autoField->count() - 1); // «Record ID»
    // Choosing an automatic sort field enables its box, which was disabled before.
    ASSERT_TRUE(box("Sorteer na openen &bestand")->isEnabled());
    box("Sorteer na openen &bestand")->setChecked(true);
    ASSERT_TRUE(dialog.store());

    const quint16 word = sortkey::optionWord(file);
    EXPECT_TRUE(word & sortkey::CaseSensitive);
    EXPECT_TRUE(word & sortkey::KeepAccents);
    EXPECT_FALSE(word & sortkey::IgnoreCharacters);
    EXPECT_TRUE(word & sortkey::SortAfterOpen);
    // Choosing the last entry stores kAutoSortRecordId as the field.
    EXPECT_EQ(sortkey::autoSortField(file), sortkey::kAutoSortRecordId);
}

// Extra options for Plaats: the dialog shows a sample value and the part an option cuts from it,
// and its arrows move through the records by way of the callback.
TEST_F(SearchUiTest, extra_options_dialog_previews_the_part_of_the_sample)
{
    LoadResult loaded = LoadAddressFile(sample);
    ASSERT_TRUE(loaded.ok());
    AddressFile& file = *loaded.file;
    int index = 1;
    // The callback adds its step to index and returns the new value, so a step of 1 from 1 gives
    // 2.
    TSortExtra dialog(file, kPlaatsField, false, [&index](int step) { return index += step; });
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Opties voor: ") + file.fieldName(kPlaatsField));
    const QString first = dialog.sampleText();
    EXPECT_FALSE(first.isEmpty());

    sortkey::ExtraOption option;
    option.flags = sortkey::ExtraOption::UseLength;
    option.start = 2;
    option.length = 3;
    dialog.setOption(option);
    // start counts from 1, so start 2 with length 3 is the 0-based mid(1, 3); for a value ABCDEF
    // the part is BCD.
    EXPECT_EQ(dialog.selectedPart(), first.mid(1, 3));
    // option() must read back exactly what setOption gave.
    EXPECT_EQ(dialog.option(), option);

    // "Tel van achter naar voren" runs to the last character.
    withText<QCheckBox>(&dialog, "Tel van achter naar voren")->setChecked(true);
    // Counting from the back clears UseLength and takes the part from the end: start 2 gives the
    // last two characters, EF in the example above.
    EXPECT_FALSE(dialog.option().flags & sortkey::ExtraOption::UseLength);
    EXPECT_EQ(dialog.selectedPart(), first.right(2));

    // The arrows step through the records.
    auto* down = dialog.findChildren<QToolButton*>().at(1);
    down->click();
    EXPECT_EQ(index, 2);
}

// The editor parses a condition into rows, rebuilds it on accept, and refuses unbalanced brackets
// or quotes.
TEST_F(SearchUiTest, filter_editor_refuses_bad_conditions_in_dutch_and_builds_good_ones)
{
    LoadResult loaded = LoadAddressFile(sample);
    ASSERT_TRUE(loaded.ok());
    const AddressFile& file = *loaded.file;
    TEditFilter editor(file, kPlaatsField);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Filter instellen"));

    // Two conditions separated by ;, the second with & before its field code; each becomes one
    // row.
    editor.setCondition(QStringLiteral("NIJMEGEN;&{V2}>B"));
    EXPECT_EQ(editor.shownRows(), 2);
    ASSERT_TRUE(editor.tryAccept());
    // Rebuilt with the "&" of another field's row after its field code.
    EXPECT_EQ(editor.condition(), QStringLiteral("NIJMEGEN;{V2}&>B"));

    std::vector<filter::FilterRow> rows = editor.rows();
    rows[0].open = true; // never closed
    editor.setRows(rows);
    // Refused with the bracket message; errorText holds the reason shown to the user.
    EXPECT_FALSE(editor.tryAccept());
    EXPECT_EQ(editor.errorText(), filter::FilterEditor::bracketsMessage());

    rows[0].open = false;
    rows[1].value = QStringLiteral("\"B"); // a quote that is never closed
    editor.setRows(rows);
    EXPECT_FALSE(editor.tryAccept());
    // For the quote case only a non-empty error is required.
    EXPECT_FALSE(editor.errorText().isEmpty());

    // "Eind" on the first row drops the second one.
    rows[1].value = QStringLiteral("B");
    editor.setRows(rows);
    withText<QRadioButton>(&editor, "Eind")->click();
    EXPECT_EQ(editor.shownRows(), 1);
    ASSERT_TRUE(editor.tryAccept());
    // The rebuilt condition holds only the first row's value.
    EXPECT_EQ(editor.condition(), QStringLiteral("NIJMEGEN"));
}

} // namespace

TEST_F(SearchUiTest, deferred_commands_sort_toggle_and_switch_the_filter)
{
    window.start({sample, {}, {}});
    AddressFile& file = *window.file();
    // Commands posted to the window run only when its posted events are delivered; run() delivers
    // them at once, so the effect can be checked on the next line.
    const auto run = [&](DeferredCommand code, int argument) {
        window.postCommand(code, argument);
        QCoreApplication::sendPostedEvents(&window);
    };

    const int column = window.grid()->gridModel()->columns().columnOf(kPlaatsField);
    // SortOnColumn takes a grid column, not a field number; the first sort is ascending.
    run(DeferredCommand::SortOnColumn, column);
    EXPECT_TRUE(inOrder(file, kPlaatsField, true));
    // A second sort on the same column reverses it to descending.
    run(DeferredCommand::SortOnColumnPlain, column);
    EXPECT_TRUE(inOrder(file, kPlaatsField, false));

    window.grid()->setCurrentRow(3);
    const int index = window.grid()->currentIndex();
    // Toggles the mark of the current record; status panel 3 counts the marked records.
    run(DeferredCommand::ToggleRowSelection, 0);
    EXPECT_TRUE(file.records.RecordAt(index).GetSelected());
    EXPECT_EQ(window.statusText(3), QStringLiteral("Geselecteerd : 1"));
    // Clears every mark, including the one just set.
    run(DeferredCommand::ClearSelection, 0);
    EXPECT_FALSE(file.records.RecordAt(index).GetSelected());

    setCurrentCell(1, kPlaatsField);
    // Filters on row 1's Plaats value, so the filter is on before the deferred filter commands
    // run.
    window.action(CommandId::Filter)->trigger();
    ASSERT_TRUE(file.filter.isOn());
    const int narrowed = shownRows();
    // The question is answered with its default, "Nee": the filter stays.
    run(DeferredCommand::AskFilterOff, 0);
    EXPECT_TRUE(file.filter.isOn());
    EXPECT_EQ(asker.asked.constLast().text,
              QStringLiteral("Een filter is actief.\rFilter uitschakelen ?"));
    // Argument 0 reapplies the filter and keeps the same narrowed rows; argument 1 switches it off
    // and shows all 50.
    run(DeferredCommand::ReapplyFilter, 0);
    EXPECT_TRUE(file.filter.isOn());
    EXPECT_EQ(shownRows(), narrowed);
    run(DeferredCommand::ReapplyFilter, 1);
    EXPECT_FALSE(file.filter.isOn());
    EXPECT_EQ(shownRows(), 50);
    // The sorts changed the record order: the caption carries the change mark.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Voorbeeld*"));
}

// The edit screen's request to filter on a field value acts like the Filter button on that value:
// the same rows, a checked button and the caption mark.
TEST_F(SearchUiTest, edit_screen_filter_item_filters_on_the_fields_value)
{
    window.start({sample, {}, {}});
    AddressFile& file = *window.file();
    const QStringList places = columnValues(file, kPlaatsField);
    // Opening the edit screen creates a TNewEdit child of the window, found below by type.
    window.action(CommandId::Edit)->trigger();
    auto* screen = window.findChild<TNewEdit*>();
    ASSERT_NE(screen, nullptr);

    Q_EMIT screen->filterOnValueRequested(kPlaatsField, QStringLiteral("Nijmegen"));

    EXPECT_TRUE(file.filter.isOn());
    EXPECT_EQ(shownRows(), places.count(QStringLiteral("Nijmegen")));
    EXPECT_TRUE(window.action(CommandId::Filter)->isChecked());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Voorbeeld [filter actief]"));
    // Closed at the end of the test while the window still exists.
    screen->close();
}
