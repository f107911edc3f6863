/*
 * Exercises the record grid and its item model on the sample address file and on small files built
 * in code. RecordGridModel is checked for how it maps rows to records, fields to columns, the
 * filter and the totals row, with QAbstractItemModelTester reporting through a scoped message
 * handler. GridColumns is checked on its own for how field definitions and header and settings
 * bytes become columns. The RecordGrid tests drive the view with simulated keys and mouse clicks,
 * then read the file back: widths and column order written into field definitions, quick search
 * moving the current record, logic cells toggled through a RecordEditor, and selection marks. Each
 * test builds its own file; the only state tests share is ModelWarnings' static message list.
 */
#include "ui/recordgrid.h"

#include "core/addressfile.h"
#include "edit/recordedit.h"
#include "edit/selectioncommands.h"
#include "edit/undolist.h"
#include "recordtestfile.h"
#include "storage/addressfilereader.h"
#include "ui/recordgridmodel.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives gtest a std::string so that equality checks print both sides as readable text.
std::string str(const QString& s)
{
    return s.toStdString();
}

// Loads the file at the path compiled in as LUMIDEX_SAMPLE_FILE. A failed load records a non-fatal
// failure with the loader's message and still returns whatever pointer the result holds, so
// callers follow up with ASSERT_TRUE.
std::unique_ptr<AddressFile> loadSample()
{
    LoadResult loaded = LoadAddressFile(QString::fromUtf8(LUMIDEX_SAMPLE_FILE));
    EXPECT_TRUE(loaded.ok()) << str(loaded.message);
    return std::move(loaded.file);
}

/// Collects what QAbstractItemModelTester reports; a correct model reports nothing.
class ModelWarnings
{
public:
    // Clears messages left by an earlier instance, then installs the handler and keeps the
    // previous one so the destructor can restore it. The list is static, so two live instances
    // would share it.
    ModelWarnings()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&ModelWarnings::handle);
    }
    ~ModelWarnings() { qInstallMessageHandler(m_previous); }
    const QStringList& messages() const { return s_messages; }

private:
    // Keeps only messages whose category starts with qt.modeltest, where the tester logs in
    // Warning mode. Every other message is dropped and is not passed on to the previous handler.
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        if (context.category && QByteArray(context.category).startsWith("qt.modeltest"))
            s_messages << text;
    }
    // Static so that the plain function handle, which a QtMessageHandler must be, can reach it;
    // inline allows the definition inside the class.
    static inline QStringList s_messages;
    // Restored by the destructor so that later tests get back normal Qt logging.
    QtMessageHandler m_previous;
};

// Warning mode turns model violations into log messages instead of aborting. The model is the
// tester's parent, so the tester is deleted with the model and callers can ignore the returned
// pointer.
QAbstractItemModelTester* testModel(QAbstractItemModel* model)
{
    return new QAbstractItemModelTester(
        model, QAbstractItemModelTester::FailureReportingMode::Warning, model);
}

// A small file of our own: field 1 text, field 2 logic ("Klikbox"), field 3 read-only switch,
// field 4 a number, all shown in the grid in that order.
std::unique_ptr<AddressFile> logicFile(int records)
{
    auto file = makeTestFile({0, 5, 99, 26}, records);
    // Field f gets grid column f, so columns 1 to 4 after the selection column show fields 1 to 4.
    for (int f = 1; f <= file->fields.count(); ++f)
        file->fields.at(f).setU8(FieldDef::GridColumnOff, quint8(f));
    // Record i gets the text "Naam i" in field 1; record 3, for example, reads "Naam 3".
    for (int i = 1; i <= records; ++i)
        file->records.RecordAt(i).SetVeldStr(1, QStringLiteral("Naam %1").arg(i));
    // Clears kChanged left by the writes above, so tests that check the flag later see only their
    // own edits.
    for (int i = 1; i < file->records.count(); ++i)
        file->records.RecordAt(i).attr &= ~TGegevens::kChanged;
    return file;
}

// Marks the listed record numbers as passing and switches the filter on with a matching count.
// Earlier pass marks are not cleared. An empty list leaves the filter on with a count of zero.
void filterOn(AddressFile& file, const std::vector<int>& shown)
{
    for (int i : shown)
        file.records.RecordAt(i).attr |= TGegevens::kFilterPass;
    file.filter.FilterAttr = TFilterAttr::kOn;
    file.filter.FilterCount = int(shown.size());
}

// Checks the sample's known content: 50 records, and columns that, before the record-ID column is
// shown, hold field c at column c, so column 2 is the name field.
TEST(RecordGridModel, SampleShowsEveryRecordAndFieldColumn)
{
    auto file = loadSample();
    ASSERT_TRUE(file);
    ModelWarnings warnings;
    RecordGridModel model;
    testModel(&model);
    model.setFile(file.get());

    ASSERT_EQ(model.rowCount(), 50);
    ASSERT_EQ(model.columnCount(), 10) << "selection column and the nine fields";
    EXPECT_EQ(str(model.headerData(2, Qt::Horizontal).toString()), "Naam :");
    EXPECT_EQ(str(model.index(1, 2).data().toString()), "Meijer, Lucas");
    EXPECT_EQ(str(model.index(6, 9).data().toString()), "Nieuwsbrief per post\nGeen e-mail")
        << "a two-line field with word wrap keeps its lines";
    // WrapRole tells the delegate that field 9 is drawn over several lines.
    EXPECT_TRUE(model.index(6, 9).data(RecordGridModel::WrapRole).toBool());
    EXPECT_EQ(str(model.index(49, 2).data().toString()), "Bakker, Sophie den");

    // Without word wrap the lines are joined; the record-ID column comes first when shown.
    FieldDef& remark = file->fields.at(9);
    // Clears bit 0x08 of field 9's flags1 to turn its word wrap off, and sets display byte 0x40 to
    // show the record-ID column.
    remark.setU8(FieldDef::Flags1Off, remark.flags1() & ~0x08);
    file->header.setU8(AddressFileHeader::DisplayOff, 0x40);
    // The model keeps its own column table, so it must reload to see the new field and header
    // bytes. After the reload every field moves one column to the right, which puts field 9 at
    // column 10.
    model.reload();
    EXPECT_EQ(str(model.index(6, 10).data().toString()), "Nieuwsbrief per post Geen e-mail");
    ASSERT_EQ(model.columnCount(), 11);
    EXPECT_EQ(str(model.headerData(1, Qt::Horizontal).toString()), "«Record ID»");
    EXPECT_EQ(model.index(3, 1).data().toInt(), 3);
    EXPECT_EQ(model.columns().fieldOf(2), 1);
    // Two frozen columns: the selection column and the record-ID column.
    EXPECT_EQ(model.columns().frozen(), 2);
    EXPECT_TRUE(warnings.messages().isEmpty()) << str(warnings.messages().join(u'\n'));
}

TEST(RecordGridModel, ColumnTableFollowsTheFieldDefinitions)
{
    struct Case
    {
        const char* name;
        std::vector<int> gridColumns; // byte 16 of fields 1..4
        quint8 display;               // header byte 100
        quint8 searchByte;            // settings byte 0 (0x20: row numbers)
        std::vector<int> fields;      // the field of each column after the selection column
        // Columns kept fixed at the left, counting the selection column.
        int frozen;
        // First column the quick search treats as data; in the row_numbers_are_not_searched case
        // it moves past the record-ID column.
        int firstData;
    };
    // Worked example, in_column_order: grid columns {3, 1, 0, 2} put field 2 first and field 4
    // second, then field 1; field 3 has 0 and is hidden, giving {2, 4, 1}. With display 0x80 | n
    // the cases expect n frozen fields plus the selection column, but frozen_all_is_ignored
    // freezes nothing when n would cover every shown field.
    const std::vector<Case> cases = {
        {"in_column_order", {3, 1, 0, 2}, 0x00, 0x00, {2, 4, 1}, 1, 1},
        {"record_id_first", {1, 2, 3, 4}, 0x40, 0x00, {0, 1, 2, 3, 4}, 2, 1},
        {"row_numbers_are_not_searched", {1, 2, 3, 4}, 0x40, 0x20, {0, 1, 2, 3, 4}, 2, 2},
        {"two_frozen_fields", {1, 2, 3, 4}, 0x80 | 2, 0x00, {1, 2, 3, 4}, 3, 1},
        {"frozen_beside_record_id", {1, 2, 3, 4}, 0xC0 | 1, 0x00, {0, 1, 2, 3, 4}, 3, 1},
        {"frozen_all_is_ignored", {1, 2, 0, 0}, 0x80 | 2, 0x00, {1, 2}, 1, 1},
    };
    for (const Case& c : cases) {
        auto file = logicFile(1);
        for (int f = 1; f <= 4; ++f)
            file->fields.at(f).setU8(FieldDef::GridColumnOff, quint8(c.gridColumns[size_t(f - 1)]));
        file->header.setU8(AddressFileHeader::DisplayOff, c.display);
        file->settings.setU8(0, c.searchByte);
        GridColumns columns;
        columns.build(file.get());
        // One column per listed field, plus the selection column at 0.
        ASSERT_EQ(columns.count(), int(c.fields.size()) + 1) << c.name;
        EXPECT_EQ(columns.fieldOf(0), GridColumn::kSelectionField) << c.name;
        for (size_t i = 0; i < c.fields.size(); ++i)
            EXPECT_EQ(columns.fieldOf(int(i) + 1), c.fields[i]) << c.name << " column " << i + 1;
        EXPECT_EQ(columns.frozen(), c.frozen) << c.name;
        EXPECT_EQ(columns.firstData(), c.firstData) << c.name;
    }
}

TEST(RecordGrid, ColumnWidthsKeepAUsersWidthAndMeasureTheRest)
{
    auto file = makeTestFile({0, 5, 0, 26}, 3);
    for (int f = 1; f <= 4; ++f)
        file->fields.at(f).setU8(FieldDef::GridColumnOff, quint8(f));
    FieldDef& fixed = file->fields.at(1);
    // Field 1 is fixed at 120, a width the grid must keep as it is.
    fixed.setU8(FieldDef::ColumnFlagsOff, 0x01); // set by the user
    fixed.setU16(FieldDef::ColumnWidthOff, 120);
    FieldDef& tooSmall = file->fields.at(2);
    tooSmall.setU8(FieldDef::ColumnFlagsOff, 0x01); // "fixed" at a width too small to count
    tooSmall.setU16(FieldDef::ColumnWidthOff, 7);
    file->setFieldName(3, QString()); // no caption, and no values either
    RecordGrid grid;
    grid.setFile(file.get());
    QTableView* view = grid.view();

    // A fixed width at or above the usable size is taken unchanged.
    EXPECT_EQ(view->columnWidth(1), 120);
    // A fixed width of 7 is too small to count, so the column is measured instead, and the
    // measured width is stored back into the field.
    EXPECT_GT(view->columnWidth(2), 7);
    EXPECT_EQ(tooSmall.u16(FieldDef::ColumnWidthOff), view->columnWidth(2)) << "written back";
    EXPECT_GE(view->columnWidth(3), 30) << "an empty column is 30 pixels plus its margin";
    EXPECT_LE(view->columnWidth(3), 40);

    // A width the user drags becomes a fixed width of the field.
    view->setColumnWidth(4, 150);
    // Column 4 shows field 4, so the width set on that column is expected in field 4, together
    // with the fixed bit 0x01.
    const FieldDef& number = file->fields.at(4);
    EXPECT_TRUE(number.u8(FieldDef::ColumnFlagsOff) & 0x01);
    EXPECT_EQ(number.u16(FieldDef::ColumnWidthOff), 150);
}

TEST(RecordGrid, DraggingAColumnRenumbersTheFieldsGridColumns)
{
    // logicFile already gives fields 1 to 4 grid columns 1 to 4.
    auto file = logicFile(2);
    RecordGrid grid;
    grid.setFile(file.get());
    QHeaderView* header = grid.view()->horizontalHeader();
    QSignalSpy moved(&grid, &RecordGrid::columnsMoved);

    header->moveSection(1, 3); // the text field goes behind the read-only switch
    // Runs pending events so that anything the grid defers after a move has happened before the
    // checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(moved.size(), 1) << "the layout of the file changed";
    std::vector<int> gridColumns;
    for (int f = 1; f <= 4; ++f)
        gridColumns.push_back(file->fields.at(f).u8(FieldDef::GridColumnOff));
    // Trace: moving visual section 1 to position 3 gives the order 0, 2, 3, 1, 4. Fields 2, 3, 1
    // and 4 then hold grid columns 1 to 4, so field 1 gets 3, field 2 gets 1 and field 3 gets 2.
    EXPECT_EQ(gridColumns, (std::vector<int>{3, 1, 2, 4}));
    const GridColumns& columns = grid.gridModel()->columns();
    EXPECT_EQ(columns.fieldOf(1), 2);
    EXPECT_EQ(columns.fieldOf(3), 1);
    // Visual index 3 equals logical index 3, so the header holds no reordering of its own.
    EXPECT_EQ(header->visualIndex(3), 3)
        << "the model has the new order, the header none of its own";

    // Moving the selection column is undone; field 1 keeps grid column 3 and columnsMoved is not
    // emitted again.
    header->moveSection(0, 2); // the selection column stays where it is
    QCoreApplication::processEvents();
    EXPECT_EQ(header->visualIndex(0), 0);
    EXPECT_EQ(file->fields.at(1).u8(FieldDef::GridColumnOff), 3);
    EXPECT_EQ(moved.size(), 1) << "nothing moved";
}

TEST(RecordGrid, FilterSwitchedOnAndOffKeepsTheModelConsistent)
{
    auto file = loadSample();
    ASSERT_TRUE(file);
    ModelWarnings warnings;
    RecordGrid grid;
    testModel(grid.model());
    // The widget is sized and shown so that grab() below paints real cells.
    grid.resize(800, 400);
    grid.setFile(file.get());
    grid.show();

    // With records 3, 10, 20 and 50 passing, row r shows the r-th of them: row 0 is record 3, and
    // row 3 is record 50.
    filterOn(*file, {3, 10, 20, 50});
    grid.reload();
    const RecordGridModel* model = grid.gridModel();
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->indexOfRow(0), 3);
    EXPECT_EQ(model->indexOfRow(3), 50);
    EXPECT_EQ(model->indexOfRow(1), 10) << "walking back from the end";
    EXPECT_EQ(model->rowOfIndex(20), 2);
    // rowOfIndex is the inverse mapping; record 4 did not pass the filter, so it has no row.
    EXPECT_EQ(model->rowOfIndex(4), -1) << "a hidden record has no row";
    EXPECT_EQ(str(model->index(1, 2).data().toString()), "Gerritsen, Hendrik van den");
    grid.grab(); // paints every visible cell through the mapping

    // Clearing FilterAttr switches the filter off, and row r maps back to record r + 1.
    file->filter.FilterAttr = 0;
    grid.reload();
    EXPECT_EQ(model->rowCount(), 50);
    EXPECT_EQ(model->indexOfRow(1), 2);

    // A filter that lets nothing pass still shows one empty row.
    filterOn(*file, {});
    grid.reload();
    EXPECT_EQ(model->rowCount(), 1);
    // That row maps to no record, so the grid has no current record either.
    EXPECT_EQ(model->indexOfRow(0), -1);
    EXPECT_EQ(grid.currentIndex(), -1);
    grid.grab();
    // The tester has watched every reload above; no message means the row changes were reported
    // consistently.
    EXPECT_TRUE(warnings.messages().isEmpty()) << str(warnings.messages().join(u'\n'));
}

TEST(RecordGridModel, TotalsRowAndRowsOutsideTheListShowNoRecord)
{
    struct Case
    {
        const char* name;
        int records;
        bool filter;
        int rows;
    };
    // Expected rows: 5 records plus the totals row give 6. Records 2 and 4 passing the filter give
    // 3. scratch_record_only expects one row besides totals even with no records.
    const std::vector<Case> cases = {
        {"records_and_totals", 5, false, 6},
        {"filtered_and_totals", 5, true, 3},
        {"scratch_record_only", 0, false, 2},
    };
    for (const Case& c : cases) {
        auto file = logicFile(c.records);
        FieldDef& number = file->fields.at(4);
        number.setU8(FieldDef::Flags18Off, 0x01); // "Bereken totaal"
        if (c.filter)
            filterOn(*file, {2, 4});
        ModelWarnings warnings;
        RecordGridModel model;
        testModel(&model);
        // The provider answers "T" followed by the field number, so the totals cell shows which
        // field was asked, e.g. "T4" for field 4.
        model.setTotalsProvider([](int field) { return QStringLiteral("T%1").arg(field); });
        model.setFile(file.get());

        ASSERT_TRUE(model.columns().hasTotals()) << c.name;
        ASSERT_EQ(model.rowCount(), c.rows) << c.name;
        const int totals = model.rowCount() - 1;
        EXPECT_TRUE(model.isTotalsRow(totals)) << c.name;
        // The totals row, the row after it and row -1 all map to no record.
        EXPECT_EQ(model.indexOfRow(totals), -1) << c.name;
        EXPECT_EQ(model.indexOfRow(totals + 1), -1) << c.name;
        EXPECT_EQ(model.indexOfRow(-1), -1) << c.name;
        EXPECT_EQ(str(model.index(totals, 4).data().toString()), "T4") << c.name;
        // Field 1 has no total, so its totals cell stays empty.
        EXPECT_EQ(str(model.index(totals, 1).data().toString()), "") << c.name;
        // The totals row is not a record, so a check-state edit on it is refused.
        EXPECT_FALSE(model.setData(model.index(totals, 2), Qt::Checked, Qt::CheckStateRole))
            << c.name;
        if (c.records > 0) {
            // The last data row shows the last record that passes: record 4 under the filter,
            // otherwise the final record.
            const int lastShown = c.filter ? 4 : c.records;
            EXPECT_EQ(model.indexOfRow(totals - 1), lastShown) << c.name;
            // Showing the rows must not mark the record as changed.
            EXPECT_FALSE(file->records.RecordAt(lastShown).attr & TGegevens::kChanged) << c.name;
        }
        EXPECT_TRUE(warnings.messages().isEmpty())
            << c.name << str(warnings.messages().join(u'\n'));
    }
}

TEST(RecordGrid, TypingSearchesAndShowsTheText)
{
    struct Case
    {
        const char* name;
        quint8 searchByte; // settings byte 0: the columns
        quint8 gridByte;   // settings byte 1: bit 0x01 ignores case
        QString typed;
        qint32 currentId; // the record current afterwards
        QString status;
    };
    // The status shows "Zoek: " with the typed text and an underscore, in capitals when case is
    // ignored. When a later key fails, the not-found text follows.
    const std::vector<Case> cases = {
        {"all_columns_ignoring_case", 0x01, 0x01, "mei", 1, "Zoek: MEI_"},
        {"all_columns_finds_a_later_column", 0x01, 0x01, "UTRECHT", 2, "Zoek: UTRECHT_"},
        {"stored_column_is_the_first", 0x00, 0x00, "15-08", 2, "Zoek: 15-08_"},
        {"case_matters", 0x01, 0x00, "MEIJER", 1, "*** NIET GEVONDEN ***"},
        {"nothing_found_stays", 0x01, 0x01, "Q", 0, "*** NIET GEVONDEN ***"},
    };
    for (const Case& c : cases) {
        auto file = loadSample();
        ASSERT_TRUE(file);
        file->settings.setU8(0, c.searchByte);
        file->settings.setU8(1, c.gridByte);
        RecordGrid grid;
        grid.setFile(file.get());
        QSignalSpy status(&grid, &RecordGrid::statusTextChanged);

        QTest::keyClicks(grid.view(), c.typed);
        ASSERT_FALSE(status.isEmpty()) << c.name;
        // The first status comes after the first key: "mei" first shows "Zoek: M_", capitalised
        // because the case setting ignores case.
        const QString first = (c.gridByte & 0x01) ? c.typed.left(1).toUpper() : c.typed.left(1);
        EXPECT_EQ(str(status.first().at(0).toString()), str("Zoek: " + first + "_")) << c.name;
        EXPECT_EQ(str(status.last().at(0).toString()), str(c.status)) << c.name;
        const int index = grid.currentIndex();
        ASSERT_GE(index, 1) << c.name;
        EXPECT_EQ(file->records.RecordAt(index).RecID(), c.currentId) << c.name;

        // Escape empties the search text and leaves only the prefix in the status.
        QTest::keyClick(grid.view(), Qt::Key_Escape);
        EXPECT_EQ(str(status.last().at(0).toString()), "Zoek:") << c.name;
        EXPECT_TRUE(grid.quickSearchText().isEmpty()) << c.name;
    }
}

TEST(RecordGrid, SearchThatFailsUnderAFilterOffersToSwitchItOff)
{
    struct Case
    {
        const char* name;
        quint8 searchByte; // settings byte 0: all columns, 0x40 = do not offer
        bool answer;
        bool asked;
        bool filterOn; // afterwards
        qint32 currentId;
        QString status;
    };
    const std::vector<Case> cases = {
        {"switched_off_and_found", 0x01, true, true, false, 0, "Zoek: B_"},
        {"kept_on", 0x01, false, true, true, 2, "*** NIET GEVONDEN ***"},
        {"not_offered", 0x41, true, false, true, 2, "*** NIET GEVONDEN ***"},
    };
    for (const Case& c : cases) {
        auto file = loadSample();
        ASSERT_TRUE(file);
        file->settings.setU8(0, c.searchByte);
        file->settings.setU8(1, 0x01);
        // Only record 3 passes, so the first key cannot match under the filter.
        filterOn(*file, {3}); // "Haan, Yara in 't": nothing in it starts with a B
        RecordGrid grid;
        grid.setFile(file.get());
        QStringList asked;
        // The asker replaces the dialog. It records the title and text it was shown and answers
        // with the case's value.
        grid.setFilterOffAsker([&](const QString& title, const QString& text) {
            asked << title << text;
            return c.answer;
        });
        QSignalSpy status(&grid, &RecordGrid::statusTextChanged);

        QTest::keyClicks(grid.view(), "b");
        if (c.asked) {
            ASSERT_EQ(asked.size(), 2) << c.name;
            EXPECT_EQ(str(asked[0]), "Filter uitschakelen") << c.name;
            EXPECT_EQ(str(asked[1]),
                      "\"B\" niet gevonden!\rVerder zoeken en\rFilter uitschakelen ?")
                << c.name;
        } else {
            EXPECT_TRUE(asked.isEmpty()) << c.name;
        }
        EXPECT_EQ(file->filter.isOn(), c.filterOn) << c.name;
        // With the filter still on, only the single passing record gives a row; switched off, all
        // 50 return.
        EXPECT_EQ(grid.model()->rowCount(), c.filterOn ? 1 : 50) << c.name;
        EXPECT_EQ(file->records.RecordAt(grid.currentIndex()).RecID(), c.currentId) << c.name;
        EXPECT_EQ(str(status.last().at(0).toString()), str(c.status)) << c.name;
    }
}

TEST(RecordGrid, SixteenthCharacterStartsANewSearchFromTheTop)
{
    auto file = loadSample();
    ASSERT_TRUE(file);
    file->settings.setU8(0, 0x01);
    file->settings.setU8(1, 0x01);
    RecordGrid grid;
    grid.setFile(file.get());
    // These 15 characters fill the search text and land on record ID 17.
    QTest::keyClicks(grid.view(), "ZWART, MAARTEN ");
    ASSERT_EQ(file->records.RecordAt(grid.currentIndex()).RecID(), 17);
    EXPECT_EQ(grid.quickSearchText().size(), 15);
    // A 16th key does not extend the text. It starts a new search with just "M" from the top,
    // which lands on record ID 1.
    QTest::keyClicks(grid.view(), "m");
    EXPECT_EQ(str(grid.quickSearchText()), "M");
    EXPECT_EQ(file->records.RecordAt(grid.currentIndex()).RecID(), 1)
        << "Meijer, the first M from the top";
}

TEST(RecordGrid, CommandLineSearchLooksInTheFieldsColumn)
{
    auto file = loadSample();
    ASSERT_TRUE(file);
    RecordGrid grid;
    grid.setFile(file.get());
    QSignalSpy status(&grid, &RecordGrid::statusTextChanged);
    // The second argument is the field whose column is searched; field 6 holds "Utrecht" for
    // record ID 2.
    ASSERT_TRUE(grid.quickSearch(QStringLiteral("Utrecht"), 6));
    EXPECT_EQ(file->records.RecordAt(grid.currentIndex()).RecID(), 2);
    // The sample's quick search ignores case: the text is shown in capitals.
    EXPECT_EQ(str(status.first().at(0).toString()), "Zoek: UTRECHT_");
    // The same text is not found when the search looks in field 2's column.
    EXPECT_FALSE(grid.quickSearch(QStringLiteral("Utrecht"), 2)) << "not in the name column";
}

TEST(RecordGrid, SpaceTogglesALogicCellThroughTheEditPath)
{
    struct Case
    {
        const char* name;
        quint8 gridByte; // settings byte 1
        int protection;  // header flags
        bool readOnlyRecord;
        int column; // 2 = the logic field, 3 = the read-only switch
        bool stores;
    };
    const std::vector<Case> cases = {
        {"logic_field", 0x00, 0, false, 2, true},
        {"no_grid_editing", 0x10, 0, false, 2, false},
        {"space_does_not_edit", 0x08, 0, false, 2, false},
        {"file_read_only", 0x00, 2, false, 2, false},
        {"record_read_only", 0x00, 0, true, 2, false},
        {"read_only_switch_itself", 0x00, 0, true, 3, true},
    };
    for (const Case& c : cases) {
        auto file = logicFile(3);
        file->settings.setU8(1, c.gridByte);
        file->settings.setU8(24, 0x04); // logic fields as check boxes
        // Protection bits are ORed into the header flags; the file_read_only case uses 2.
        file->header.setFlags(file->header.flags() | quint32(c.protection));
        TGegevens& rec = file->records.RecordAt(2);
        // Setting the read-only switch (field 3) to "J" makes record 2 read-only; kChanged is
        // cleared so the later checks see only the grid's edit.
        if (c.readOnlyRecord) {
            rec.SetVeldStr(3, QStringLiteral("J"));
            rec.attr &= ~TGegevens::kChanged;
        }
        const int field = c.column;
        const qint64 before = rec.VeldStr(field).toInteger();
        UndoList undo;
        // The grid stores its edits through this editor and its undo list, not by writing to the
        // record itself.
        RecordEditor editor(*file, undo, nullptr);
        RecordGrid grid;
        grid.setFile(file.get());
        grid.setEditor(&editor);
        // Row 1 of the unfiltered grid is record 2, and column c shows field c.
        grid.view()->setCurrentIndex(grid.model()->index(1, c.column));
        QSignalSpy edited(grid.gridModel(), &RecordGridModel::recordEdited);

        QTest::keyClick(grid.view(), Qt::Key_Space);
        if (!c.stores) {
            EXPECT_EQ(rec.VeldStr(field).toInteger(), before) << c.name;
            EXPECT_FALSE(rec.attr & TGegevens::kChanged) << c.name;
            EXPECT_TRUE(edited.isEmpty()) << c.name;
            continue;
        }
        const qint64 first = rec.VeldStr(field).toInteger();
        // The stored value is expected to alternate between 129 and 128: 129 unless it already was
        // 129.
        EXPECT_EQ(first, before == 129 ? 128 : 129) << c.name;
        EXPECT_TRUE(rec.attr & TGegevens::kChanged) << c.name;
        ASSERT_EQ(edited.size(), 1) << c.name;
        // recordEdited carries the record number and the field that changed.
        EXPECT_EQ(edited.first().at(0).toInt(), 2) << c.name;
        EXPECT_EQ(edited.first().at(1).toInt(), field) << c.name;
        EXPECT_EQ(grid.model()->index(1, c.column).data(Qt::CheckStateRole).toInt(),
                  first == 129 ? Qt::Checked : Qt::Unchecked)
            << c.name;

        QTest::keyClick(grid.view(), Qt::Key_Space);
        // A second Space toggles the value back.
        EXPECT_EQ(rec.VeldStr(field).toInteger(), first == 129 ? 128 : 129) << c.name;
        // Record 1 keeps the value 0 it started with.
        EXPECT_EQ(file->records.RecordAt(1).VeldStr(field).toInteger(), 0)
            << c.name << ": other records keep their value";
    }
}

TEST(RecordGrid, SelectionColumnClickAndHeaderClick)
{
    auto file = logicFile(4);
    RecordGrid grid;
    grid.resize(600, 300);
    grid.setFile(file.get());
    grid.show();
    QTableView* view = grid.view();
    // The frozen columns are a separate widget over the left of the view, with a header of its
    // own; clicks on the selection column must go to it.
    QWidget* frozen = grid.findChild<QWidget*>(QStringLiteral("frozenColumns"));
    ASSERT_NE(frozen, nullptr);
    const int headerHeight = view->horizontalHeader()->height();
    QSignalSpy sort(&grid, &RecordGrid::sortRequested);

    // The selection column is seen, and clicked, on the frozen columns over the view.
    const auto clickSelection = [&](int row, Qt::KeyboardModifiers mods = {}) {
        // The point is the middle of the selection cell of the given row. The header height is
        // added because the frozen widget's header sits above its rows.
        const QPoint p(view->columnWidth(0) / 2,
                       headerHeight + view->rowViewportPosition(row) + view->rowHeight(row) / 2);
        QTest::mouseClick(frozen, Qt::LeftButton, mods, p);
    };
    const auto clickHeader = [&](QWidget* on, int column) {
        QHeaderView* h = view->horizontalHeader();
        const QPoint p(h->sectionViewportPosition(column) + h->sectionSize(column) / 2,
                       headerHeight / 2);
        // A click on the view goes to its header's viewport. On the frozen widget the same
        // coordinates are used, since its header is at its top.
        QTest::mouseClick(on == view ? h->viewport() : on, Qt::LeftButton, {}, p);
    };
    // Row 0 is record 1; marking it shows "*" in its selection cell.
    clickSelection(0);
    EXPECT_TRUE(file->records.RecordAt(1).GetSelected());
    EXPECT_EQ(str(grid.model()->index(0, 0).data().toString()), "*");
    // Shift extends from the last clicked row, 0, to row 2, so records 1 to 3 are marked and
    // record 4 is not.
    clickSelection(2, Qt::ShiftModifier);
    EXPECT_TRUE(file->records.RecordAt(2).GetSelected()) << "the range from the last click";
    EXPECT_TRUE(file->records.RecordAt(3).GetSelected());
    EXPECT_FALSE(file->records.RecordAt(4).GetSelected());

    // A header click asks for a sort on that column: first ascending (true), then, once
    // setSortMarker has recorded ascending, descending.
    clickHeader(view, 1);
    ASSERT_EQ(sort.size(), 1);
    EXPECT_EQ(sort.last().at(0).toInt(), 1);
    EXPECT_TRUE(sort.last().at(1).toBool());
    grid.setSortMarker(1, true);
    clickHeader(view, 1);
    ASSERT_EQ(sort.size(), 2);
    EXPECT_FALSE(sort.last().at(1).toBool()) << "ascending becomes descending";

    // The top-left cell is on the frozen widget; clicking it changes the selection and never
    // sorts.
    clickHeader(frozen, 0); // the top-left cell clears a selection...
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(file->records.RecordAt(i).GetSelected());
    clickHeader(frozen, 0); // ...and selects all when there is none
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(file->records.RecordAt(i).GetSelected());
    EXPECT_EQ(sort.size(), 2) << "the selection column does not sort";
}

TEST(RecordGrid, MarkingARecordEndsACellSelectionAndACellEndsTheRecords)
{
    auto file = logicFile(4);
    RecordGrid grid;
    grid.resize(600, 300);
    grid.setFile(file.get());
    grid.show();
    QTableView* view = grid.view();
    QWidget* frozen = grid.findChild<QWidget*>(QStringLiteral("frozenColumns"));
    ASSERT_NE(frozen, nullptr);
    const int headerHeight = view->horizontalHeader()->height();
    // Ctrl+F7 on row 1, column 1 starts a cell selection of one cell.
    const auto startCells = [&] {
        view->setCurrentIndex(grid.model()->index(1, 1));
        QTest::keyClick(view, Qt::Key_F7, Qt::ControlModifier);
        ASSERT_EQ(selectioncommands::CelCount(*file), 1);
    };
    // Three ways to mark a record while a cell selection exists; after each, the cell count reads
    // -1 and one record is marked.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"f7", [&] { QTest::keyClick(view, Qt::Key_F7); }},
        {"shift_down", [&] { QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier); }},
        {"ctrl_click_in_the_selection_column",
         [&] {
             const QPoint p(view->columnWidth(0) / 2,
                            headerHeight + view->rowViewportPosition(1) + view->rowHeight(1) / 2);
             QTest::mouseClick(frozen, Qt::LeftButton, Qt::ControlModifier, p);
         }},
    };
    for (const auto& [name, markRecord] : ways) {
        // Each way starts from an empty selection, so each sees only its own marks.
        selectioncommands::clearSelection(*file);
        startCells();
        markRecord();
        EXPECT_EQ(selectioncommands::CelCount(*file), -1) << name;
        EXPECT_EQ(selectioncommands::SelCount(*file), 1) << name;
    }
    // And the other way round: the first selected cell drops the marked records.
    startCells();
    EXPECT_EQ(selectioncommands::SelCount(*file), -1);
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(file->records.RecordAt(i).GetSelected()) << i;
}

} // namespace

TEST(RecordGrid, TypingInTheSampleSearchesTheColumnOfTheCursor)
{
    auto file = loadSample();
    ASSERT_TRUE(file);
    // The low three bits of settings byte 0 pick the columns searched; the sample uses 2.
    EXPECT_EQ(file->settings.u8(0) & 0x07, 2) << "the quick search looks in the current column";
    constexpr int kName = 2;
    constexpr int kPlace = 6;
    for (const int field : {kName, kPlace}) {
        RecordGrid grid;
        grid.setFile(file.get());
        const int column = grid.gridModel()->columns().columnOf(field);
        grid.view()->setCurrentIndex(grid.gridModel()->index(0, column));
        // The value of a record further down, typed in small letters.
        const QString wanted = file->records.RecordAt(7).PrintStr(field);
        const QString typed = wanted.left(6).toLower();

        QTest::keyClicks(grid.view(), typed);

        // The search moves the current row but keeps the cursor's column.
        EXPECT_EQ(grid.view()->currentIndex().column(), column) << field;
        ASSERT_GE(grid.currentIndex(), 1) << field;
        EXPECT_TRUE(file->records.RecordAt(grid.currentIndex())
                        .PrintStr(field)
                        .startsWith(typed, Qt::CaseInsensitive))
            << field;
        // The search starts from the top, so it may stop at an earlier record with the same start;
        // it never goes past record 7.
        EXPECT_LE(grid.currentRow(), 7) << field;
    }
}

TEST(RecordGrid, FilterAndReloadKeepTheColumnWidthsAndF12MeasuresAgain)
{
    auto file = loadSample();
    ASSERT_TRUE(file);
    RecordGrid grid;
    grid.setFile(file.get());
    QTableView* view = grid.view();
    const auto widths = [&] {
        std::vector<int> w;
        for (int c = 0; c < grid.gridModel()->columnCount(); ++c)
            w.push_back(view->columnWidth(c));
        return w;
    };
    // Widths as measured on opening, one per model column, used as the baseline for every later
    // check.
    const std::vector<int> opened = widths();

    filterOn(*file, {3});
    grid.reload();
    // Switching the filter on or off keeps the widths measured on opening.
    EXPECT_EQ(widths(), opened) << "filter on";
    file->filter.FilterAttr = 0;
    grid.reload();
    EXPECT_EQ(widths(), opened) << "filter off";

    // A name much longer than the others: only a full recomputation takes it in.
    constexpr int kName = 2;
    const int column = grid.gridModel()->columns().columnOf(kName);
    // A name of 38 W characters is far wider than the others; a plain reload keeps the old width.
    file->records.RecordAt(1).SetVeldStr(kName, QString(38, u'W'));
    grid.reload();
    EXPECT_EQ(view->columnWidth(column), opened[size_t(column)]);
    QSignalSpy busy(&grid, &RecordGrid::busyTextChanged);
    // F12 measures every column again, reporting a busy text while it works and an empty one when
    // it is done.
    QTest::keyClick(view, Qt::Key_F12);
    EXPECT_GT(view->columnWidth(column), opened[size_t(column)]);
    ASSERT_EQ(busy.size(), 2) << "the status text while it measures, then none";
    EXPECT_EQ(busy.at(0).at(0).toString(), QStringLiteral("Lijst: Cel H×B Berekenen…"));
    EXPECT_TRUE(busy.at(1).at(0).toString().isEmpty());
}
