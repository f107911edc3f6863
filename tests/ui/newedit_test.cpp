/*
 * Exercises TNewEdit, the edit screen, through a Screen fixture. The fixture joins an AddressFile
 * to a RecordGrid, an UndoList, a ScriptedAsker that hands out queued answers and records every
 * request, and a RecordEditor. Tests open the screen in edit mode (bewerk true) or as the query
 * form (false) on the grid's current row. They then type into field line edits, press keys, run
 * commands or trigger menu actions. Results are checked in the file's records, the grid, the
 * asker's recorded requests, the undo list and the screen's signals. Record 0 is the query record
 * that holds criteria; data records start at 1.
 */
#include "ui/newedit.h"

#include "core/addressfile.h"
#include "core/messageasker.h"
#include "edit/recordedit.h"
#include "edit/undolist.h"
#include "recordtestfile.h"
#include "storage/addressfilereader.h"
#include "storage/programsettings.h"
#include "ui/recordgrid.h"
#include "ui/recordgridmodel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

std::string str(const QString& s)
{
    // gtest prints std::string values readably in failure messages, so QStrings are compared
    // through this helper.
    return s.toStdString();
}

/// A file, its grid, edit path, undo list and scripted answers, and the edit screen over them.
struct Screen
{
    // The grid gets the file before the editor and the screen are built over it. Members are
    // destroyed in reverse order, so the file outlives every object that points to it.
    explicit Screen(std::unique_ptr<AddressFile> f) : file(std::move(f))
    {
        grid.setFile(file.get());
        grid.resize(600, 400);
        editor = std::make_unique<RecordEditor>(*file, undo, &asker);
        edit.setContext(file.get(), editor.get(), &asker, &grid);
    }
    // Closes the screen while the file, grid and editor it refers to still exist.
    ~Screen() { edit.close(); }

    // The grid row is set first because the screen opens on the grid's current record, as
    // shownIndex checks show.
    void open(bool bewerk, int row = 1)
    {
        grid.setCurrentRow(row);
        edit.Open(bewerk);
        (void)QTest::qWaitForWindowExposed(&edit);
    }
    /// The line edit of a field's control (the control itself or inside it).
    QLineEdit* lineEdit(int field) const
    {
        TMyComponent* c = edit.FindControl(field);
        // FindControl gives null for a field with no control on the screen.
        if (!c || !c->instance())
            return nullptr;
        if (auto* le = qobject_cast<QLineEdit*>(c->instance()))
            return le;
        // Composite controls, such as a date field with its calendar button, hold their line edit
        // as a child.
        return c->instance()->findChild<QLineEdit*>();
    }
    void type(int field, const QString& text)
    {
        QLineEdit* le = lineEdit(field);
        ASSERT_TRUE(le) << "no line edit for field " << field;
        // Selecting everything first makes the typed text replace the shown value instead of
        // adding to it.
        edit.FocusVeld(field);
        le->setFocus();
        le->selectAll();
        QTest::keyClicks(le, text);
    }
    QString gridText(int row, int field) const
    {
        const int column = grid.gridModel()->columns().columnOf(field);
        // The grid model counts rows from 0, while data records count from 1, hence row - 1.
        return grid.gridModel()->index(row - 1, column).data().toString();
    }

    std::unique_ptr<AddressFile> file;
    RecordGrid grid;
    UndoList undo;
    ScriptedAsker asker;
    std::unique_ptr<RecordEditor> editor;
    TNewEdit edit;
};

std::unique_ptr<AddressFile> loadSample()
{
    // A failed load gives a null file, which every test catches with ASSERT_TRUE(s.file).
    LoadResult loaded = LoadAddressFile(QString::fromUtf8(LUMIDEX_SAMPLE_FILE));
    EXPECT_TRUE(loaded.ok()) << str(loaded.message);
    return std::move(loaded.file);
}

// Field numbers in the sample file, each noted with its caption and kind.
constexpr int kName = 2;  // "Naam :", Standaard
constexpr int kBorn = 3;  // "Geb. Datum", Datum
constexpr int kPlace = 6; // "Plaats :", Standaard

MessageAnswer yes()
{
    // Yes, unticked, with no choice item.
    return {MessageResult::Yes, false, -1};
}

bool askedFor(const ScriptedAsker& asker, const QString& text)
{
    // Matches any earlier request whose text contains the given words.
    for (const MessageRequest& r : asker.asked())
        if (r.text.contains(text))
            return true;
    return false;
}

QAction* menuItem(const QMenu* menu, const char* text)
{
    // Exact text match, including any '&'; returns null when the menu has no such item.
    for (QAction* a : menu->actions())
        if (a->text() == QString::fromUtf8(text))
            return a;
    return nullptr;
}

} // namespace

TEST(NewEdit, ChangedValueIsStoredWhenLeavingAndTheGridShowsIt)
{
    Screen s(loadSample());
    ASSERT_TRUE(s.file);
    QSignalSpy changed(&s.edit, &TNewEdit::fileChanged);
    s.open(true, 1);
    ASSERT_TRUE(s.edit.isVisible());
    EXPECT_EQ(str(s.edit.windowTitle()), "Bewerken");
    EXPECT_FALSE(s.edit.isModal());
    EXPECT_EQ(s.edit.shownIndex(), s.grid.currentIndex());

    // Typing alone does not store the value; it is stored when the control is left.
    s.type(kName, QStringLiteral("Boer, Gijsbert"));
    // Leave the control for the next one, then go to the next record.
    s.edit.FocusVeld(4);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &s.edit,
                    Qt::Key_PageDown);

    EXPECT_EQ(str(s.file->records.RecordAt(1).PrintStr(kName)), "Boer, Gijsbert");
    EXPECT_EQ(str(s.gridText(1, kName)), "Boer, Gijsbert");
    EXPECT_EQ(s.grid.currentRow(), 2);
    EXPECT_EQ(s.edit.shownIndex(), 2);
    ASSERT_TRUE(s.lineEdit(kName));
    // The screen now shows record 2 of the sample file.
    EXPECT_EQ(str(s.lineEdit(kName)->text()), "Meijer, Lucas") << "the screen follows the grid";
    EXPECT_GE(changed.count(), 1);

    // Ctrl+PgUp and Ctrl+PgDn go to the first and the last record.
    QTest::keyClick(s.lineEdit(kName), Qt::Key_PageDown, Qt::ControlModifier);
    // The sample file holds 50 records, so Ctrl+PgDn reaches row 50.
    EXPECT_EQ(s.grid.currentRow(), 50);
    QTest::keyClick(s.lineEdit(kName), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(s.grid.currentRow(), 1);
}

TEST(NewEdit, InvalidDateIsRefusedWithItsMessageAndTheOldValueReturns)
{
    Screen s(loadSample());
    ASSERT_TRUE(s.file);
    s.open(true, 1);
    const QString before = s.file->records.RecordAt(1).PrintStr(kBorn);
    QLineEdit* date = s.lineEdit(kBorn);
    ASSERT_TRUE(date);
    const QString shown = date->text();

    // 31 February is not a valid date.
    s.type(kBorn, QStringLiteral("31022020"));
    // EindEdit(true) commits the typed value. The date is refused with a message, and both the
    // record and the control keep the old value.
    s.edit.EindEdit(true);

    EXPECT_TRUE(askedFor(s.asker, QStringLiteral("Ongeldige datum!")));
    EXPECT_EQ(str(s.file->records.RecordAt(1).PrintStr(kBorn)), str(before));
    EXPECT_EQ(str(date->text()), str(shown));
}

TEST(NewEdit, CtrlZAnsweredYesRestoresTheOldValue)
{
    Screen s(loadSample());
    ASSERT_TRUE(s.file);
    s.open(true, 1);
    s.type(kName, QStringLiteral("Anders"));
    s.edit.EindEdit(true);
    ASSERT_EQ(str(s.file->records.RecordAt(1).PrintStr(kName)), "Anders");

    // The answer is queued before the key because Ctrl+Z asks for confirmation first.
    s.asker.push(yes());
    QTest::keyClick(s.lineEdit(kName), Qt::Key_Z, Qt::ControlModifier);

    ASSERT_FALSE(s.asker.asked().isEmpty());
    EXPECT_EQ(str(s.asker.asked().front().title), "Bewerking ongedaan maken");
    // The sample value before the edit.
    EXPECT_EQ(str(s.file->records.RecordAt(1).PrintStr(kName)), "Boer, Gijs");
    EXPECT_EQ(str(s.lineEdit(kName)->text()), "Boer, Gijs");
}

TEST(NewEdit, TabPagesComeFromTheTabListAndPlacementLists)
{
    struct Case
    {
        const char* name;
        const char* tabList;    // "sTBB" 0
        const char* placement1; // "TSC" 1 (nullptr: none)
        int pages;
        bool freeFieldOnFirstPage; // field 2, listed nowhere
    };
    const Case cases[] = {
        {"one_tab_name_is_no_pages", "0;1", nullptr, 0, false},
        {"two_pages", "0;1;2", nullptr, 2, true},
        {"first_page_with_placement_list", "0;1;2", "2\t1\t10;10;", 2, false},
    };
    for (const Case& c : cases) {
        // Three fields and one record. The options set below define the tab pages for each case.
        auto file = makeTestFile({0, 0, 0}, 1);
        file->options.SetData(QStringLiteral("sTBB"), 0, QString::fromUtf8(c.tabList));
        // Only the part before ';' becomes the page caption, as the caption check below shows.
        file->options.SetData(QStringLiteral("TBB"), 1, QStringLiteral("Adres;Het adres\t0\t"));
        file->options.SetData(QStringLiteral("TBB"), 2, QStringLiteral("Overig\t0\t"));
        if (c.placement1)
            file->options.SetData(QStringLiteral("TSC"), 1, QString::fromUtf8(c.placement1));
        const qint32 key3 = file->fields.at(3).key();
        // The page 2 list names field 3 by its key rather than its number, so field 3 must end up
        // on page 2.
        file->options.SetData(QStringLiteral("TSC"), 2, QStringLiteral("2\t%1\t10;40;").arg(key3));
        // Gives field 3 a value so that its page counts as holding data.
        file->records.RecordAt(1).SetVeldStr(3, QStringLiteral("iets"));
        Screen s(std::move(file));
        s.open(true, 1);
        EXPECT_EQ(s.edit.pageCount(), c.pages) << c.name;
        // A single tab name gives no pages, so there are no pages to inspect.
        if (c.pages == 0)
            continue;
        QWidget* firstPage = s.edit.ActiveScrollBox(0)->widget();
        QWidget* secondPage = s.edit.ActiveScrollBox(1)->widget();
        TMyComponent* free = s.edit.FindControl(2);
        TMyComponent* listed = s.edit.FindControl(3);
        ASSERT_TRUE(free && free->instance() && listed && listed->instance()) << c.name;
        EXPECT_EQ(firstPage->isAncestorOf(free->instance()), c.freeFieldOnFirstPage) << c.name;
        EXPECT_TRUE(secondPage->isAncestorOf(listed->instance())) << c.name;
        // A page that holds data gets a marker character after its caption.
        EXPECT_EQ(str(s.edit.pageCaption(1)), "Overig\uA71D") << "page 2 holds data";
        EXPECT_EQ(str(s.edit.pageCaption(0)), "Adres");
    }
}

TEST(NewEdit, UnplacedFieldGoesBelowTheLowestControlOnTheGrid)
{
    auto file = makeTestFile({0, 0}, 1);
    // Field 1 is placed at (200, 43). Field 2 has no position and must be put somewhere by the
    // screen.
    file->fields.at(1).setU16(FieldDef::PosXOff, 200);
    file->fields.at(1).setU16(FieldDef::PosYOff, 43);
    Screen s(std::move(file));
    s.open(true, 1);
    TMyComponent* placed = s.edit.FindControl(1);
    TMyComponent* free = s.edit.FindControl(2);
    ASSERT_TRUE(placed && placed->instance() && free && free->instance());
    const QRect lowest = placed->instance()->geometry();
    EXPECT_EQ(lowest.topLeft(), QPoint(200, 43));
    // Unplaced fields go to x 125, at a y that is a multiple of 5 below the bottom of the lowest
    // control.
    EXPECT_EQ(free->instance()->x(), 125);
    EXPECT_EQ(free->instance()->y() % 5, 0);
    EXPECT_GT(free->instance()->y(), lowest.bottom());
}

TEST(NewEdit, DeletingAsksAndTheOnlyRecordIsClearedInstead)
{
    {
        auto file = makeTestFile({0}, 1);
        file->records.RecordAt(1).SetVeldStr(1, QStringLiteral("enige"));
        Screen s(std::move(file));
        s.open(true, 1);
        s.asker.push(yes());
        // With only one record, the delete command asks to clear the record instead. The record
        // stays, empty, and the screen stays open.
        s.edit.runCommand(TNewEdit::Command::DeleteRecord, true);
        ASSERT_EQ(s.asker.asked().size(), 1);
        EXPECT_EQ(str(s.asker.asked().front().title), "Maak record leeg");
        EXPECT_EQ(str(s.asker.asked().front().text), "Record leeg maken ?");
        EXPECT_EQ(s.file->records.recordCount(), 1);
        EXPECT_TRUE(s.file->records.RecordAt(1).PrintStr(1).isEmpty());
        EXPECT_TRUE(s.edit.isVisible());
    }
    {
        auto file = makeTestFile({0}, 2);
        file->records.RecordAt(1).SetVeldStr(1, QStringLiteral("eerste"));
        file->records.RecordAt(2).SetVeldStr(1, QStringLiteral("tweede"));
        Screen s(std::move(file));
        QSignalSpy records(&s.edit, &TNewEdit::recordsChanged);
        s.open(true, 1);
        s.asker.push({MessageResult::No, false, -1});
        s.edit.runCommand(TNewEdit::Command::DeleteRecord, true);
        // Answering No leaves the record count and the shown record as they were.
        EXPECT_EQ(s.file->records.recordCount(), 2) << "No keeps the record";
        s.asker.push(yes());
        s.edit.runCommand(TNewEdit::Command::DeleteRecord, true);
        ASSERT_EQ(s.asker.asked().size(), 2);
        EXPECT_EQ(str(s.asker.asked().back().title), "Verwijder record");
        EXPECT_EQ(str(s.asker.asked().back().text), "Dit record verwijderen ?");
        ASSERT_EQ(s.file->records.recordCount(), 1);
        // recordsChanged fires only for the delete that happened.
        EXPECT_EQ(records.count(), 1);
        // After record 1 is deleted, the screen shows the record that took its place.
        EXPECT_EQ(str(s.file->records.RecordAt(s.edit.shownIndex()).PrintStr(1)), "tweede");
        ASSERT_TRUE(s.lineEdit(1));
        EXPECT_EQ(str(s.lineEdit(1)->text()), "tweede");
    }
}

TEST(NewEdit, NewRecordAndNextAtTheEndAddRecords)
{
    auto file = makeTestFile({0}, 2);
    file->records.RecordAt(1).SetVeldStr(1, QStringLiteral("eerste"));
    Screen s(std::move(file));
    QSignalSpy records(&s.edit, &TNewEdit::recordsChanged);
    s.open(true, 2);

    // The last record is empty: "Volgend record" adds nothing even with the option on.
    TNewEdit::Options options;
    options.newRecordAfterLast = true;
    s.edit.setOptions(options);
    s.edit.runCommand(TNewEdit::Command::NextRecord);
    EXPECT_EQ(s.file->records.recordCount(), 2);

    s.type(1, QStringLiteral("tweede"));
    // Once the last record holds a value, next adds record 3 and both the screen and the grid move
    // to it.
    s.edit.runCommand(TNewEdit::Command::NextRecord);
    ASSERT_EQ(s.file->records.recordCount(), 3);
    EXPECT_EQ(s.edit.shownIndex(), 3);
    EXPECT_EQ(s.grid.currentRow(), 3);
    EXPECT_EQ(str(s.file->records.RecordAt(2).PrintStr(1)), "tweede");

    // F2 adds one more, whatever the last one holds.
    QTest::keyClick(s.lineEdit(1), Qt::Key_F2);
    EXPECT_EQ(s.file->records.recordCount(), 4);
    EXPECT_EQ(s.grid.currentRow(), 4);
    EXPECT_EQ(records.count(), 2);
}

TEST(NewEdit, QueryFormIsModalWithItsOwnToolBar)
{
    Screen s(loadSample());
    ASSERT_TRUE(s.file);
    s.open(false);
    // The query form is modal and shows record 0. The navigation and editing actions are hidden,
    // and the query actions are shown in their place.
    EXPECT_TRUE(s.edit.isModal());
    EXPECT_FALSE(s.edit.isEditMode());
    EXPECT_EQ(str(s.edit.windowTitle()), "Selecteren / Zoeken");
    EXPECT_EQ(s.edit.shownIndex(), 0) << "the query record";
    for (auto c : {TNewEdit::Command::NewRecord, TNewEdit::Command::DeleteRecord,
                   TNewEdit::Command::ClearRecord, TNewEdit::Command::Undo,
                   TNewEdit::Command::FirstRecord, TNewEdit::Command::NextRecord})
        EXPECT_FALSE(s.edit.action(c)->isVisible()) << int(c);
    EXPECT_TRUE(s.edit.action(TNewEdit::Command::QuerySelect)->isVisible());
    EXPECT_EQ(str(s.edit.action(TNewEdit::Command::QuerySelect)->text()), "Select");
    EXPECT_EQ(str(s.edit.action(TNewEdit::Command::QuerySearchOn)->toolTip()),
              "Verder zoeken (F3)");

    s.edit.close();
    // Reopening in edit mode switches the action set back and drops modality.
    s.open(true);
    EXPECT_FALSE(s.edit.isModal());
    EXPECT_TRUE(s.edit.action(TNewEdit::Command::NewRecord)->isVisible());
    EXPECT_FALSE(s.edit.action(TNewEdit::Command::QuerySelect)->isVisible());
}

TEST(NewEdit, TypedCriterionAndSelectMarkTheMatchingRecords)
{
    Screen s(loadSample());
    ASSERT_TRUE(s.file);
    QSignalSpy selection(&s.edit, &TNewEdit::selectionChanged);
    s.open(false);
    // The criterion is typed into the query record's place field.
    s.type(kPlace, QStringLiteral("Nijmegen"));
    s.edit.action(TNewEdit::Command::QuerySelect)->trigger();

    int selected = 0;
    // Starts at 1 to skip the query record. Only records whose place equals the criterion exactly
    // are marked.
    for (int i = 1; i < s.file->records.count(); ++i) {
        const TGegevens& rec = s.file->records.RecordAt(i);
        const bool match = rec.PrintStr(kPlace) == QLatin1String("Nijmegen");
        EXPECT_EQ(rec.GetSelected(), match) << i;
        selected += match;
    }
    EXPECT_GT(selected, 3);
    // selectionChanged fires once for the one Select that had a criterion.
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(str(s.file->records.RecordAt(0).PrintStr(kPlace)), "Nijmegen")
        << "the criterion stays in the query record";

    // F2 clears the criteria; Select then does nothing.
    QTest::keyClick(s.lineEdit(kPlace), Qt::Key_F2);
    EXPECT_TRUE(s.file->records.RecordAt(0).PrintStr(kPlace).isEmpty());
    s.edit.action(TNewEdit::Command::QuerySelect)->trigger();
    EXPECT_EQ(selection.count(), 1);
}

TEST(NewEdit, WindowSizeSurvivesClosingAndOpening)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A settings file in a temporary folder keeps the size between Screens without touching real
    // settings.
    TMyReg settings(dir.filePath(QStringLiteral("lumidex.ini")));
    {
        Screen s(makeTestFile({0, 0}, 2));
        s.edit.setProgramSettings(&settings);
        s.open(true, 1);
        s.edit.resize(633, 377);
        s.edit.close();
        s.open(true, 2);
        // The size is kept when the screen is closed and reopened within one Screen.
        EXPECT_EQ(s.edit.size(), QSize(633, 377)) << "kept for the next opening";
        // The fit to the controls still works over a restored size.
        s.edit.runCommand(TNewEdit::Command::FitWindow);
        // FitWindow resizes to the controls even after a restored size.
        EXPECT_NE(s.edit.size(), QSize(633, 377));
        s.edit.resize(611, 355);
    }
    {
        // A new run of the program: the size comes from the settings.
        Screen s(makeTestFile({0, 0}, 2));
        s.edit.setProgramSettings(&settings);
        s.open(true, 1);
        // A fresh Screen reads the size from the settings file.
        EXPECT_EQ(s.edit.size(), QSize(611, 355));
    }
    {
        // A size kept at twice this screen's pixels per inch comes back at half the size.
        const int dpi = Screen(makeTestFile({0}, 1)).edit.logicalDpiY();
        settings.SchrijfString(QStringLiteral("EditSize"),
                               QStringLiteral("%1;%2;%3").arg(1200).arg(800).arg(dpi * 2));
        Screen s(makeTestFile({0, 0}, 2));
        s.edit.setProgramSettings(&settings);
        s.open(true, 1);
        // The stored 1200 × 800 at twice this DPI is scaled by DPI / (2 × DPI) = ½, giving 600 ×
        // 400.
        EXPECT_EQ(s.edit.size(), QSize(600, 400));
    }
}

TEST(NewEdit, CaseItemsChangeTheSelectionOrTheWholeTextAndCommitWithUndo)
{
    struct Case
    {
        const char* name;
        const char* stored;
        int selStart; // -1: no selection
        int selLength;
        const char* item;
        const char* result;
    };
    // Case items change only the selection when there is one, otherwise the whole text. Word case
    // capitalises the start of each word, including after '-' but not after an apostrophe, and
    // leaves a word that starts with a digit as it is.
    const Case cases[] = {
        {"upper_selection", "jan de vries", 4, 2, "Hoofdletters a>A", "jan DE vries"},
        {"lower_whole_text", "JAN DE VRIES", -1, 0, "Kleine letters A>a", "jan de vries"},
        {"words_whole_text", "jAN BERG-o'neill 2de", -1, 0, "Woorden Met Hoofdletter",
         "Jan Berg-O'neill 2de"},
        {"words_selection", "jan de vries", 7, 5, "Woorden Met Hoofdletter", "jan de Vries"},
    };
    for (const Case& c : cases) {
        // Field 1 is a plain text field. Field 2 is the field that forces its case, checked after
        // the loop.
        auto file = makeTestFile({0, 15}, 1);
        file->records.RecordAt(1).SetVeldStr(1, QString::fromUtf8(c.stored));
        Screen s(std::move(file));
        QSignalSpy changed(&s.edit, &TNewEdit::fileChanged);
        s.open(true, 1);
        QLineEdit* le = s.lineEdit(1);
        ASSERT_TRUE(le) << c.name;
        if (c.selStart >= 0)
            le->setSelection(c.selStart, c.selLength);
        // Builds the menu for field 1 without showing it.
        s.edit.SetPopupMenu(1, 2);
        QAction* item = menuItem(s.edit.popupMenu(), c.item);
        ASSERT_TRUE(item) << c.name;
        item->trigger();
        EXPECT_EQ(str(le->text()), c.result) << c.name;
        EXPECT_EQ(str(s.file->records.RecordAt(1).PrintStr(1)), c.result) << c.name;
        // The change is committed through the editor, so it lands in the undo list and emits
        // fileChanged exactly once.
        EXPECT_FALSE(s.undo.isEmpty()) << c.name << ": the change is in the undo list";
        EXPECT_EQ(changed.count(), 1) << c.name;
        if (c.selStart >= 0) {
            EXPECT_EQ(le->selectionStart(), c.selStart) << c.name << ": the selection stays";
            EXPECT_EQ(int(le->selectedText().size()), c.selLength) << c.name;
        }
    }

    // A field that forces its case offers no case items, unless the mode asks for them anyway;
    // the right mouse button brings the menu up for the field under it.
    Screen s(makeTestFile({0, 15}, 1));
    s.open(true, 1);
    s.edit.SetPopupMenu(2, 2);
    EXPECT_FALSE(menuItem(s.edit.popupMenu(), "Hoofdletters a>A"));
    EXPECT_FALSE(menuItem(s.edit.popupMenu(), "Woorden Met Hoofdletter"));
    EXPECT_TRUE(menuItem(s.edit.popupMenu(), "Plakken"));
    // With this mode the case items are offered even for field 2.
    s.edit.SetPopupMenu(2, 4);
    EXPECT_TRUE(menuItem(s.edit.popupMenu(), "Kleine letters A>a"));
    QLineEdit* first = s.lineEdit(1);
    ASSERT_TRUE(first);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3),
                            first->mapToGlobal(QPoint(3, 3)));
    // A context-menu event on field 1 shows the menu built for that field, so its case items are
    // back.
    QApplication::sendEvent(first, &event);
    ASSERT_TRUE(s.edit.popupMenu()->isVisible());
    EXPECT_TRUE(menuItem(s.edit.popupMenu(), "Hoofdletters a>A"));
    s.edit.popupMenu()->close();
}

TEST(NewEdit, FilterItemAsksToFilterOnTheFieldValue)
{
    auto file = makeTestFile({0}, 1);
    file->records.RecordAt(1).SetVeldStr(1, QStringLiteral("Arnhem"));
    Screen s(std::move(file));
    QSignalSpy filter(&s.edit, &TNewEdit::filterOnValueRequested);
    s.open(true, 1);
    s.type(1, QStringLiteral("Ede"));
    // The menu is built while "Ede" is still being typed.
    s.edit.SetPopupMenu(1, 2);
    QAction* item = menuItem(s.edit.popupMenu(), "Filter");
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    ASSERT_EQ(filter.count(), 1);
    EXPECT_EQ(filter.at(0).at(0).toInt(), 1);
    // The signal carries the field number and the committed value, not the stored "Arnhem".
    EXPECT_EQ(str(filter.at(0).at(1).toString()), "Ede") << "the typed value is committed first";
    s.edit.SetPopupMenu(1, 2 | 0x80);
    // With the 0x80 bit added to the mode, the Filter item is still listed but disabled.
    EXPECT_FALSE(menuItem(s.edit.popupMenu(), "Filter")->isEnabled());
}

TEST(NewEdit, F6GoesToTheMasterRecordAndCtrlF7ToTheFieldsGridCell)
{
    auto file = makeTestFile({0, 0}, 3);
    // Both fields get grid columns, so Ctrl+F7 has a cell to go to.
    for (int f = 1; f <= 2; ++f)
        file->fields.at(f).setU8(FieldDef::GridColumnOff, quint8(f));
    file->fields.at(2).setU8(FieldDef::Flags3Off, FieldDef::kMasterBit);
    TGegevens& master = file->records.RecordAt(1);
    master.attr |= TGegevens::kIsMaster;
    master.SetVeldStr(1, QStringLiteral("hoofd"));
    // Links record 3 to record 1 through the master field, field 2.
    file->records.RecordAt(3).SetMasterRec(master.RecID(), 2);
    Screen s(std::move(file));
    s.open(true, 2);

    // A record without a master stays where it is.
    QTest::keyClick(s.lineEdit(1), Qt::Key_F6);
    EXPECT_EQ(s.edit.shownIndex(), 2);

    s.grid.setCurrentRow(3);
    ASSERT_EQ(s.edit.shownIndex(), 3);
    s.type(1, QStringLiteral("gekoppeld"));
    // F6 commits the typed value on record 3 and then moves both the screen and the grid to the
    // master, record 1.
    QTest::keyClick(s.lineEdit(1), Qt::Key_F6);
    EXPECT_EQ(s.edit.shownIndex(), 1);
    EXPECT_EQ(s.grid.currentRow(), 1);
    EXPECT_EQ(str(s.lineEdit(1)->text()), "hoofd");
    EXPECT_EQ(str(s.file->records.RecordAt(3).PrintStr(1)), "gekoppeld")
        << "the typed value was committed before moving";

    s.edit.FocusVeld(2);
    // Ctrl+F7 moves the grid's current cell to the shown record (row 0 for record 1) in field 2's
    // column.
    QTest::keyClick(s.lineEdit(2), Qt::Key_F7, Qt::ControlModifier);
    const QModelIndex cell = s.grid.view()->currentIndex();
    ASSERT_GT(s.grid.gridModel()->columns().columnOf(2), 0);
    EXPECT_EQ(cell.row(), 0);
    EXPECT_EQ(cell.column(), s.grid.gridModel()->columns().columnOf(2));
}

TEST(NewEdit, F11CopiesTheFormToTheClipboard)
{
    Screen s(makeTestFile({0}, 1));
    s.open(true, 1);
    QApplication::clipboard()->clear();
    // Answers Yes with radio 0, the first choice, which copies to the clipboard.
    s.asker.push({MessageResult::Yes, false, 0});
    QTest::keyClick(s.lineEdit(1), Qt::Key_F11);
    ASSERT_EQ(s.asker.asked().size(), 1);
    const MessageRequest& asked = s.asker.asked().front();
    EXPECT_EQ(str(asked.choiceCaption), "Schermafdruk");
    EXPECT_EQ(asked.choices,
              QStringList({QStringLiteral("Naar klembord"), QStringLiteral("Naar printer")}));
    const QImage image = QApplication::clipboard()->image();
    ASSERT_FALSE(image.isNull());
    // The image's bottom-right pixel must be white.
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), QColor(Qt::white));

    // Cancel copies nothing.
    QApplication::clipboard()->clear();
    // A Cancel answer leaves the cleared clipboard empty.
    s.asker.push({MessageResult::Cancel, false, 0});
    QTest::keyClick(s.lineEdit(1), Qt::Key_F11);
    EXPECT_TRUE(QApplication::clipboard()->image().isNull());
}

TEST(NewEdit, ClosingTheQueryFormGivesTheProgramBackItsInput)
{
    Screen s(loadSample());
    ASSERT_TRUE(s.file);
    // Escape and close() are both tried, on the same screen one after the other.
    const std::pair<const char*, std::function<void()>> closers[] = {
        {"escape", [&] { QTest::keyClick(&s.edit, Qt::Key_Escape); }},
        {"close_button", [&] { s.edit.close(); }},
    };
    for (const auto& [name, closeIt] : closers) {
        s.open(false);
        ASSERT_TRUE(s.edit.isVisible()) << name;
        // The query form is the application's modal window while it is shown.
        ASSERT_NE(QGuiApplication::modalWindow(), nullptr) << name;

        closeIt();
        // Lets the close and hide events run before modality is checked.
        QTest::qWait(20);

        EXPECT_FALSE(s.edit.isVisible()) << name;
        // A window still counted as modal would block every other window.
        EXPECT_EQ(QGuiApplication::modalWindow(), nullptr) << name;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << name;
    }
    // The same screen edits again, without a modal block.
    s.open(true);
    EXPECT_FALSE(s.edit.isModal());
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
}

TEST(NewEdit, InvalidDateKeepsTheFocusInTheFieldWithItsTextSelected)
{
    Screen s(loadSample());
    ASSERT_TRUE(s.file);
    s.open(true, 1);
    QLineEdit* date = s.lineEdit(kBorn);
    QLineEdit* place = s.lineEdit(kPlace);
    ASSERT_TRUE(date && place);
    const QString shown = date->text();

    s.type(kBorn, QStringLiteral("31022020"));
    // Leaving the field commits it: the date is refused.
    place->setFocus(Qt::TabFocusReason);
    QTest::qWait(20);

    EXPECT_TRUE(askedFor(s.asker, QStringLiteral("Ongeldige datum!")));
    EXPECT_EQ(str(date->text()), str(shown)) << "the stored value is shown again";
    EXPECT_EQ(QApplication::focusWidget(), date);
    // The whole text is selected, so typing again replaces it.
    EXPECT_EQ(str(date->selectedText()), str(date->text()));
    EXPECT_TRUE(s.edit.isVisible());
}

TEST(NewEdit, EscapeEndsTheTypingFirstAndThenClosesTheScreen)
{
    Screen s(loadSample());
    ASSERT_TRUE(s.file);
    s.open(true, 1);
    QLineEdit* name = s.lineEdit(kName);
    ASSERT_TRUE(name);

    s.type(kName, QStringLiteral("Nieuwe, Naam"));
    // The first Escape only ends the typing, and the typed value is stored.
    QTest::keyClick(name, Qt::Key_Escape);
    QTest::qWait(20);
    EXPECT_TRUE(s.edit.isVisible()) << "a value was being typed";
    EXPECT_EQ(str(s.file->records.RecordAt(1).PrintStr(kName)), "Nieuwe, Naam");
    EXPECT_EQ(QApplication::focusWidget(), name);

    // A second Escape, with nothing being typed, closes the screen.
    QTest::keyClick(name, Qt::Key_Escape);
    QTest::qWait(20);
    EXPECT_FALSE(s.edit.isVisible());
}

TEST(NewEdit, ScreenOpensOnItsScreenWhereverItWasLeft)
{
    Screen s(loadSample());
    ASSERT_TRUE(s.file);
    s.open(true, 1);
    ASSERT_NE(s.edit.screen(), nullptr);
    const QRect area = s.edit.screen()->availableGeometry();
    // One corner runs past the bottom right of the available area and the other starts above and
    // left of it. Both must be brought fully back inside when the screen reopens.
    for (const QPoint& left : {QPoint(area.right() - 40, area.bottom() - 30),
                               QPoint(area.left() - 300, area.top() - 200)}) {
        s.edit.close();
        s.edit.move(left); // where the window was left, partly off the screen
        s.open(true, 1);
        QTest::qWait(20);
        EXPECT_TRUE(area.contains(s.edit.frameGeometry()))
            << left.x() << "," << left.y() << " -> " << s.edit.frameGeometry().x() << ","
            << s.edit.frameGeometry().y();
    }
}

TEST(NewEdit, DateFieldKeepsTheRoomOfItsValueBesideTheCalendarButton)
{
    Screen s(loadSample());
    ASSERT_TRUE(s.file);
    for (const bool edit : {true, false}) {
        s.open(edit, 1);
        QLineEdit* date = s.lineEdit(kBorn);
        ASSERT_TRUE(date) << edit;
        const QFontMetrics fm(date->font());
        const int button = date->style()->pixelMetric(QStyle::PM_LineEditIconSize, nullptr, date);
        // The width must fit a date written with wide digits plus the calendar button's icon, both
        // on the edit screen and on the query form.
        EXPECT_GE(date->width(), fm.horizontalAdvance(QStringLiteral("88-88-88888")) + button)
            << (edit ? "edit screen" : "query form");
        s.edit.close();
    }
}

TEST(NewEdit, TheToolBarSwitchMakesTheRecordReadOnlyAndBack)
{
    {
        Screen plain(loadSample());
        plain.open(true);
        EXPECT_FALSE(plain.edit.action(TNewEdit::Command::RecordReadOnly)->isVisible())
            << "a file without the switch field";
    }
    // The fields made here give the file the read-only switch, so the action is shown.
    auto file = makeTestFile({0, 99}, 2);
    file->records.RecordAt(1).SetVeldStr(1, QStringLiteral("Eerste"));
    Screen s(std::move(file));
    s.open(true);
    QAction* toggle = s.edit.action(TNewEdit::Command::RecordReadOnly);
    ASSERT_TRUE(toggle->isVisible());
    EXPECT_FALSE(toggle->isChecked());
    ASSERT_NE(s.lineEdit(1), nullptr);
    EXPECT_FALSE(s.lineEdit(1)->isReadOnly());

    // The first trigger makes record 1 read-only in the editor and in its line edits, and the
    // second makes it editable again.
    toggle->trigger();
    EXPECT_TRUE(s.editor->isRecordReadOnly(1));
    EXPECT_TRUE(toggle->isChecked());
    ASSERT_NE(s.lineEdit(1), nullptr);
    EXPECT_TRUE(s.lineEdit(1)->isReadOnly());

    toggle->trigger();
    EXPECT_FALSE(s.editor->isRecordReadOnly(1));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(s.lineEdit(1)->isReadOnly());
}

TEST(NewEdit, CaptionClickAndMenuItemAskToOpenTheFieldsLink)
{
    auto file = makeTestFile({0, 0}, 1);
    // Field 1 holds a web address. Field 2 holds plain text that can't be opened.
    file->records.RecordAt(1).SetVeldStr(1, QStringLiteral("www.example.nl"));
    file->records.RecordAt(1).SetVeldStr(2, QStringLiteral("geen verwijzing"));
    Screen s(std::move(file));
    QSignalSpy open(&s.edit, &TNewEdit::openLinkRequested);
    s.open(true, 1);
    s.edit.SetPopupMenu(1, 2);
    QAction* item = menuItem(s.edit.popupMenu(), "Internet / Open Bestand");
    ASSERT_TRUE(item);
    item->trigger();
    ASSERT_EQ(open.count(), 1);
    // The signal carries the field number, a flag value and the field's text. The flag is 0x01
    // from the menu item and 0x00 from a right click on the caption.
    EXPECT_EQ(open.at(0).at(1).toInt(), 1);
    EXPECT_EQ(open.at(0).at(2).toInt(), 0x01);
    EXPECT_EQ(str(open.at(0).at(3).toString()), "www.example.nl");
    s.edit.SetPopupMenu(2, 2);
    // A field without a link gets no link item in its menu.
    EXPECT_FALSE(menuItem(s.edit.popupMenu(), "Internet / Open Bestand"));

    QLabel* caption = s.edit.FindControl(1)->caption();
    ASSERT_TRUE(caption);
    QTest::mouseClick(caption, Qt::RightButton);
    ASSERT_EQ(open.count(), 2);
    EXPECT_EQ(open.at(1).at(2).toInt(), 0x00); // the right button: through the dialog
    // A left click on the caption of a field with no link emits nothing.
    QTest::mouseClick(s.edit.FindControl(2)->caption(), Qt::LeftButton);
    EXPECT_EQ(open.count(), 2); // no link, no file field: nothing to open
}
