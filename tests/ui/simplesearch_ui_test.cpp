/*
 * GoogleTest UI tests for the simple search window (TMemoZoek), driven through the main window
 * (TSDIAppForm) on a private copy of a sample address file. Each fixture copies the sample into a
 * fresh temporary directory and starts the window on it. The tests open the modal search window
 * with whenModal callbacks, which must be queued before the action that opens it, because that
 * action only returns once the dialog closes. placesOf works out the expected hits on its own from
 * the file's records. The tests compare these hits with the result text, the grid cursor, the
 * selection marks, the status bar and the filter state.
 */
#include "ui/mainwindow.h"

#include "core/addressfile.h"
#include "core/messageasker.h"
#include "storage/programsettings.h"
#include "ui/newedit.h"
#include "ui/recordgrid.h"
#include "ui/recordgridmodel.h"
#include "ui/simplesearchdialog.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include "uitestsupport.h"

#include <functional>
#include <ostream>

namespace {

using uitest::whenModal;
using uitest::withText;

// Field number and field type codes as the file's field list uses them; placesOf skips fields of
// the two types, and whole_words_in_chosen_fields edits kNameField.
constexpr int kNameField = 2;
constexpr int kMemoType = 10;
constexpr int kPictureType = 11;

/// One (row, field) place where a text occurs, as the search visits them.
struct Place
{
    // Grid row counted from 1, as placesOf walks them; RowToIndex turns it into the record index
    // used by RecordAt.
    int row;
    int field;
};

class SimpleSearchWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Each test gets a fresh temporary directory, so edits such as those in
        // whole_words_in_chosen_fields never reach the sample itself.
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(LUMIDEX_SAMPLE_FILE), sample));
        window.start({sample, {}, {}});
        ASSERT_NE(window.file(), nullptr);
    }

    /// Opens the window with the main window's command, lets `drive` work in it and closes
    /// it when `drive` left it open.
    void inSearchWindow(const std::function<void(TMemoZoek&)>& drive)
    {
        // Stays false if no modal dialog came up; whenModal then reports "no dialog" and
        // EXPECT_TRUE(ran) fails too.
        bool ran = false;
        // Queued first: trigger() below runs the window's modal loop, and the zero-delay timer
        // fires inside that loop once the dialog is active.
        whenModal([&](QWidget* dialog) {
            ran = true;
            auto* search = qobject_cast<TMemoZoek*>(dialog);
            if (!search) {
                ADD_FAILURE() << "not the search window";
                dialog->close();
                return;
            }
            drive(*search);
            // Without this, trigger() would never return; tests that close the window themselves,
            // e.g. with Escape or a filter, skip it.
            if (search->isVisible())
                search->reject();
        });
        QAction* open = window.action(CommandId::SimpleSearch);
        ASSERT_TRUE(open->isEnabled());
        open->trigger();
        EXPECT_TRUE(ran);
    }

    /// The options dialog opened from `search`, changed by `change` and closed with OK.
    static void setOptions(TMemoZoek& search, const std::function<void(QWidget*)>& change)
    {
        // The dialog is only known as a QWidget here, so its accept slot is called by name.
        whenModal([change](QWidget* dialog) {
            change(dialog);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        // editOptions returns only after the options dialog is accepted, so callers can check
        // search().options right after setOptions.
        search.editOptions();
    }

    static void run(TMemoZoek& search, const QString& text, SimpleSearchMode mode)
    {
        // The first QLineEdit child is taken as the search text; the same lookup is used for key
        // clicks elsewhere.
        search.findChild<QLineEdit*>()->setText(text);
        search.commandAction(mode)->trigger();
    }

    /// Every place the all-fields search visits for `text` (case-insensitive), in grid order.
    std::vector<Place> placesOf(const QString& text) const
    {
        const AddressFile& file = *window.file();
        std::vector<Place> places;
        // Walks grid rows in display order and every field 1..fieldCount, so one record with the
        // text in two fields gives two Places with the same row, each a separate F3 stop.
        for (int row = 1; row <= file.records.LastRow(); ++row) {
            const TGegevens& rec = file.records.RecordAt(file.records.RowToIndex(row));
            for (int f = 1; f <= file.fieldCount(); ++f) {
                const int type = file.fields.at(f).type();
                if (type != kMemoType && type != kPictureType &&
                    rec.PrintStr(f).contains(text, Qt::CaseInsensitive))
                    places.push_back({row, f});
            }
        }
        return places;
    }

    // Counts distinct rows: places (3,2), (3,5), (7,2) give 2 records.
    static int recordsIn(const std::vector<Place>& places)
    {
        QSet<int> rows;
        for (const Place& p : places)
            rows.insert(p.row);
        return int(rows.size());
    }

    int currentField() const
    {
        // The view column is mapped back to a field number through the model's column layout,
        // since grid columns need not follow field order.
        const QModelIndex cell = window.grid()->view()->currentIndex();
        return window.grid()->gridModel()->columns().fieldOf(cell.column());
    }

    // Declaration order matters: dir is built before sample and settings take paths in it, and
    // settings and asker before window uses them; window is destroyed before dir removes the
    // files.
    QTemporaryDir dir;
    QString sample = dir.filePath(QStringLiteral("Voorbeeld.LX3"));
    TMyReg settings{dir.filePath(QStringLiteral("lumidex.ini"))};
    ScriptedAsker asker;
    TSDIAppForm window{settings, &asker};
};

TEST_F(SimpleSearchWindowTest, search_reports_each_hit_and_volgende_ends_with_niet_meer_gevonden)
{
    const QString text = QStringLiteral("nijmegen");
    const std::vector<Place> places = placesOf(text);
    // At least two places, so F3 has at least one further hit to step to.
    ASSERT_GE(places.size(), 2u);
    const AddressFile& file = *window.file();

    inSearchWindow([&](TMemoZoek& search) {
        run(search, text, SimpleSearchMode::Search);
        const Place first = places.front();
        const TGegevens& rec = file.records.RecordAt(file.records.RowToIndex(first.row));
        const QStringList lines = search.resultText().split(u'\n');
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[0], QStringLiteral("Gevonden in regel: %1").arg(first.row));
        EXPECT_EQ(lines[1], QStringLiteral("Rec ID: %1").arg(rec.RecID()));
        EXPECT_EQ(lines[2], QStringLiteral("Veld: ") + file.plainFieldName(first.field));
        // The search text is lowercase, but the fourth line shows the stored text, so the match
        // ignores case.
        EXPECT_TRUE(lines[3].contains(QStringLiteral("Nijmegen"))) << lines[3].toStdString();
        EXPECT_EQ(window.grid()->currentRow(), first.row);
        // The current field is only checked when the hit's field has a grid column.
        if (window.grid()->gridModel()->columns().columnOf(first.field) > 0) {
            EXPECT_EQ(currentField(), first.field);
        }
        EXPECT_TRUE(search.warningText().isEmpty());

        // F3 visits every further place once, then reports the end.
        QLineEdit* edit = search.findChild<QLineEdit*>();
        // Starts at 1 because the initial search already reached places[0].
        for (size_t i = 1; i < places.size(); ++i) {
            SCOPED_TRACE(i);
            QTest::keyClick(edit, Qt::Key_F3);
            EXPECT_TRUE(search.resultText().startsWith(
                QStringLiteral("Gevonden in regel: %1\n").arg(places[i].row)));
            EXPECT_EQ(window.grid()->currentRow(), places[i].row);
        }
        QTest::keyClick(edit, Qt::Key_F3);
        // After the last hit the text differs from the no-hit-at-all case checked further down
        // ("Niet gevonden!").
        EXPECT_EQ(search.resultText(), QStringLiteral("Niet (meer) gevonden!"));

        // Enter searches from the top again.
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(search.isVisible());
        EXPECT_TRUE(search.resultText().startsWith(
            QStringLiteral("Gevonden in regel: %1\n").arg(first.row)));

        run(search, QStringLiteral("qqxqq-nergens"), SimpleSearchMode::Search);
        EXPECT_EQ(search.resultText(), QStringLiteral("Niet gevonden!"));

        // Escape closes the window itself, so inSearchWindow skips its reject.
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_FALSE(search.isVisible());
    });
    // Searching moves the grid only; marks and data stay.
    EXPECT_FALSE(window.changes().hasUnsaved());
    EXPECT_FALSE(window.file()->filter.isOn());
}

TEST_F(SimpleSearchWindowTest, select_marks_the_matches_and_an_additional_selection_adds)
{
    const std::vector<Place> nijmegen = placesOf(QStringLiteral("Nijmegen"));
    const std::vector<Place> arnhem = placesOf(QStringLiteral("Arnhem"));
    const int first = recordsIn(nijmegen);
    ASSERT_GT(first, 0);
    ASSERT_GT(recordsIn(arnhem), 0);
    const AddressFile& file = *window.file();

    inSearchWindow([&](TMemoZoek& search) {
        run(search, QStringLiteral("Nijmegen"), SimpleSearchMode::Select);
        // The count is of records, not of places; a record matching in two fields is selected
        // once.
        EXPECT_EQ(search.resultText(), QStringLiteral("%1 record(s) geselecteerd.").arg(first));
        EXPECT_EQ(window.statusText(3), QStringLiteral("Geselecteerd : %1").arg(first));
        for (const Place& p : nijmegen)
            EXPECT_TRUE(file.records.RecordAt(file.records.RowToIndex(p.row)).GetSelected());
        // The window stays open for the next command.
        EXPECT_TRUE(search.isVisible());

        setOptions(search, [](QWidget* options) {
            withText<QRadioButton>(options, "Aan&vullende selectie")->click();
        });
        // The options dialog's radio button switches the next selection from replacing the marks
        // to adding to them.
        EXPECT_FALSE(search.search().options.newSelection());
        QSet<int> both;
        for (const Place& p : nijmegen)
            both.insert(p.row);
        int added = 0;
        // Only rows not already marked count as added. For example, Nijmegen rows {2,5} and Arnhem
        // rows {5,8,9} give added 2 and a total of 4.
        for (const Place& p : arnhem) {
            if (!both.contains(p.row))
                ++added;
            both.insert(p.row);
        }
        run(search, QStringLiteral("Arnhem"), SimpleSearchMode::Select);
        EXPECT_EQ(search.resultText(), QStringLiteral("%1 toegevoegd.").arg(added));
        EXPECT_EQ(window.statusText(3), QStringLiteral("Geselecteerd : %1").arg(both.size()));

        // Repeating the same additional selection finds only rows already marked.
        run(search, QStringLiteral("Arnhem"), SimpleSearchMode::Select);
        EXPECT_EQ(search.resultText(), QStringLiteral("Geen nieuwe toegevoegd."));
    });
}

TEST_F(SimpleSearchWindowTest, filter_narrows_the_grid_sets_the_caption_and_warns_next_time)
{
    const int matching = recordsIn(placesOf(QStringLiteral("Nijmegen")));
    ASSERT_GT(matching, 0);
    // There must be records outside the filter, or the narrowing below could not be seen.
    ASSERT_GT(window.file()->records.recordCount(), matching);

    inSearchWindow([&](TMemoZoek& search) {
        QTest::keyClicks(search.findChild<QLineEdit*>(), QStringLiteral("Nijmegen"));
        QTest::keyClick(search.findChild<QLineEdit*>(), Qt::Key_F9);
        // Not kept open: the filter closes the window.
        EXPECT_FALSE(search.isVisible());
        // The result is still readable after the filter closed the window, because the dialog
        // object outlives its modal run.
        EXPECT_EQ(search.resultText(), QStringLiteral("Gevonden in %1 record(s).").arg(matching));
    });
    EXPECT_EQ(window.grid()->gridModel()->recordRowCount(), matching);
    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral(" [filter actief]")))
        << window.windowTitle().toStdString();
    EXPECT_TRUE(window.action(CommandId::Filter)->isChecked());

    // The next search sees only the filtered records and says so; the text was kept.
    inSearchWindow([&](TMemoZoek& search) {
        EXPECT_EQ(search.findChild<QLineEdit*>()->text(), QStringLiteral("Nijmegen"));
        run(search, QStringLiteral("Arnhem"), SimpleSearchMode::Search);
        EXPECT_EQ(search.resultText(), QStringLiteral("Niet gevonden!"));
        EXPECT_EQ(search.warningText(),
                  QStringLiteral("Niet alle records doorzocht! Filter actief!"));

        // Kept open, a filter without a match leaves the filter as it was.
        setOptions(search, [](QWidget* options) {
            withText<QCheckBox>(options, "Sluit scherm als filter wordt geactiveerd")->click();
        });
        run(search, QStringLiteral("qqxqq-nergens"), SimpleSearchMode::Filter);
        EXPECT_TRUE(search.isVisible());
        EXPECT_EQ(search.resultText(), QStringLiteral("Gevonden in 0 record(s)."));
    });
    // The no-match filter left the earlier Nijmegen filter in place.
    EXPECT_EQ(window.grid()->gridModel()->recordRowCount(), matching);
    EXPECT_TRUE(window.file()->filter.isOn());
}

TEST_F(SimpleSearchWindowTest, whole_words_in_chosen_fields)
{
    AddressFile& file = *window.file();
    ASSERT_GE(file.records.LastRow(), 3);
    const auto setName = [&](int row, const char* name) {
        ASSERT_TRUE(file.records.RecordAt(file.records.RowToIndex(row))
                        .SetVeldStr(kNameField, QString::fromUtf8(name)));
    };
    // "Johan" holds "an" only inside a word, while rows 2 and 3 hold it as a word of its own.
    setName(1, "Johan");
    setName(2, "Jan an Piet");
    setName(3, "an");
    // The grid is reloaded so the edited names are what the search sees.
    window.grid()->reload();
    // The rows whose name holds "an" as a word of its own.
    std::vector<int> words;
    for (int row = 1; row <= file.records.LastRow(); ++row) {
        const QString name =
            file.records.RecordAt(file.records.RowToIndex(row)).PrintStr(kNameField);
        // Splits the uppercased name on runs of non-word characters: "Jan an Piet" gives JAN, AN,
        // PIET and matches, "JOHAN" does not.
        if (name.toUpper().split(QRegularExpression(QStringLiteral("[^\\w]+"))).contains(u"AN"))
            words.push_back(row);
    }
    ASSERT_EQ(words.front(), 2);

    inSearchWindow([&](TMemoZoek& search) {
        setOptions(search, [](QWidget* options) {
            QCheckBox* whole = withText<QCheckBox>(options, "He&le woorden");
            QCheckBox* jokers = withText<QCheckBox>(options, "&Jokers ? en * toestaan");
            // Wildcards are ticked first so that ticking whole words afterwards shows that it
            // clears them.
            jokers->setChecked(true);
            whole->setChecked(true);
            // The two exclude each other.
            EXPECT_FALSE(jokers->isChecked());
        });
        EXPECT_TRUE(search.search().options.wholeWords());
        EXPECT_FALSE(search.search().options.wildcards());

        // With "all fields" off, only the ticked field boxes are searched; each box carries its
        // field number in the "field" property.
        withText<QCheckBox>(&search, "Zoek in alle velden")->setChecked(false);
        withText<QPushButton>(&search, "Deselecteer alle velden")->click();
        QCheckBox* nameBox = nullptr;
        for (QCheckBox* c : search.findChildren<QCheckBox*>())
            if (c->property("field").toInt() == kNameField)
                nameBox = c;
        ASSERT_NE(nameBox, nullptr);
        EXPECT_EQ(nameBox->text(), file.plainFieldName(kNameField));
        EXPECT_FALSE(nameBox->isChecked());
        nameBox->setChecked(true);

        run(search, QStringLiteral("an"), SimpleSearchMode::Select);
        EXPECT_EQ(search.resultText(),
                  QStringLiteral("%1 record(s) geselecteerd.").arg(words.size()));
        EXPECT_FALSE(file.records.RecordAt(file.records.RowToIndex(1)).GetSelected());
        EXPECT_TRUE(file.records.RecordAt(file.records.RowToIndex(2)).GetSelected());

        run(search, QStringLiteral("an"), SimpleSearchMode::Search);
        EXPECT_TRUE(search.resultText().startsWith(QStringLiteral("Gevonden in regel: 2\n")));

        // No field chosen: nothing runs and nothing changes.
        withText<QPushButton>(&search, "Deselecteer alle velden")->click();
        run(search, QStringLiteral("Johan"), SimpleSearchMode::Search);
        EXPECT_TRUE(search.resultText().startsWith(QStringLiteral("Gevonden in regel: 2\n")));
    });
}

TEST_F(SimpleSearchWindowTest, query_form_button_opens_the_same_window)
{
    // This first run only leaves text in the window, so the second run can show that it is the
    // same window.
    inSearchWindow([](TMemoZoek& search) {
        search.findChild<QLineEdit*>()->setText(QStringLiteral("Nijmegen"));
    });
    // The query form is not modal; it is found afterwards as a child of the main window.
    window.action(CommandId::QuerySelect)->trigger();
    auto* form = window.findChild<TNewEdit*>();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->isVisible());
    QAction* button = nullptr;
    // The form's toolbar button is picked out by its tooltip text.
    for (QAction* a : form->findChild<QToolBar*>()->actions())
        if (a->toolTip() == QStringLiteral("Eenvoudig Zoeken/Selecteren (F8)"))
            button = a;
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());

    const int matching = recordsIn(placesOf(QStringLiteral("Nijmegen")));
    bool opened = false;
    whenModal([&](QWidget* dialog) {
        auto* search = qobject_cast<TMemoZoek*>(dialog);
        ASSERT_NE(search, nullptr);
        opened = true;
        // One window for both: the text typed before is still there.
        EXPECT_EQ(search->findChild<QLineEdit*>()->text(), QStringLiteral("Nijmegen"));
        search->commandAction(SimpleSearchMode::Select)->trigger();
        search->reject();
    });
    button->trigger();
    EXPECT_TRUE(opened);
    // The Select command run from the form's window marked the Nijmegen records in the main file.
    EXPECT_EQ(window.statusText(3), QStringLiteral("Geselecteerd : %1").arg(matching));
    form->close();
}

} // namespace
