/*
 * Drives the main window through its exchange features (clipboard copy and paste of records, the
 * edit screen's copy and paste, find-and-replace over a selection, record linking and field
 * splitting) by triggering actions and answering the modal dialogs they open. Each fixture test
 * starts from a 200-record file built by makeFile. QuietAsker logs every question and answers Yes,
 * so tests can check the wording afterwards. Because the dialogs are modal, whenDialog must be
 * scheduled before the action is triggered: its timer fires inside the dialog's own event loop.
 * The last-but-one test checks the confirmation dialog on its own, without a window.
 */
#include "ui/mainwindow.h"

#include "core/addressfile.h"
#include "core/messageasker.h"
#include "edit/undolist.h"
#include "recordtestfile.h"
#include "storage/addressfilewriter.h"
#include "storage/programsettings.h"
#include "ui/editcontrols.h"
#include "ui/exchangedialogs.h"
#include "ui/linkdialog.h"
#include "ui/newedit.h"
#include "ui/recordgrid.h"
#include "ui/recordgridmodel.h"
#include "uitestsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using uitest::withText;

// Message asker that keeps every request in `asked` and answers each one with Yes, so no question
// ever waits for a user and every question the code asks is taken as agreed.
class QuietAsker final : public MessageAsker
{
public:
    MessageAnswer ask(const MessageRequest& request) override
    {
        // Stored before answering, so after an action returns a test can read the most recent
        // question with asked.last().
        asked.append(request);
        return {MessageResult::Yes, false, -1};
    }
    QList<MessageRequest> asked;
};

// Runs `drive` on the modal dialog titled `title` once it is up (it may open after others).
void whenDialog(const QString& title, std::function<void(QWidget*)> drive, int tries = 200)
{
    // A queued timer also runs inside the event loop that a modal exec() starts, so it fires while
    // the triggering action is still blocked. Each miss schedules a new timer with one try fewer;
    // with the default 200 tries at 5 ms each, the wait lasts at least about one second before it
    // gives up.
    QTimer::singleShot(5, [title, drive = std::move(drive), tries]() mutable {
        QWidget* dialog = QApplication::activeModalWidget();
        // When some other modal dialog is active, or none yet, the check fails and a try is spent,
        // so a dialog that opens second is still found.
        if (dialog && dialog->windowTitle() == title) {
            drive(dialog);
            return;
        }
        // ADD_FAILURE is used because this code runs in a timer callback, where a fatal assertion
        // could only return from the lambda and not stop the test.
        if (tries <= 0) {
            ADD_FAILURE() << "no dialog " << title.toStdString();
            return;
        }
        // `drive` is moved into the next attempt, so the callback is carried forward rather than
        // copied for each try.
        whenDialog(title, std::move(drive), tries - 1);
    });
}

// Name, street, town with keys 1..3 and `records` records "Naam n", "Straat n", "Plaats".
QString makeFile(const QTemporaryDir& dir, const QString& name, int records, qint32 fileId)
{
    // Starts from a test file with three field definitions and `records` records; the loop then
    // gives field i key i, grid column i and its name, so field number, key and column order all
    // match.
    auto f = makeTestFile({0, 0, 0}, records);
    f->header.setFileId(fileId);
    const char* names[] = {"Naam", "Straat", "Plaats"};
    for (int i = 1; i <= 3; ++i) {
        f->fields.at(i).setKey(i);
        f->fields.at(i).setU8(FieldDef::GridColumnOff, quint8(i));
        f->setFieldName(i, QString::fromUtf8(names[i - 1]));
    }
    // Keys 1 to 3 are now taken, so the next key is set to 4.
    f->settings.setNextFieldKey(4);
    for (int r = 1; r <= records; ++r) {
        TGegevens& rec = f->records.RecordAt(r);
        // Each record gets a distinct name and street numbered by its row, e.g. record 5 holds
        // "Naam 5" and "Kerkstraat 5", while every record shares "Delft"; the tests below rely on
        // these exact values.
        rec.SetVeldStr(1, QStringLiteral("Naam %1").arg(r));
        rec.SetVeldStr(2, QStringLiteral("Kerkstraat %1").arg(r));
        rec.SetVeldStr(3, QStringLiteral("Delft"));
    }
    const QString path = dir.filePath(name);
    // EXPECT rather than ASSERT, since a gtest fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(SaveAddressFile(*f, path, SaveOptions{}).ok);
    return path;
}

// Each test gets a fresh temporary directory with its own settings file and a window whose
// questions go to `asker`. Members are built in declaration order, so `dir` exists before the
// settings path is formed, and `settings` and `asker` exist before `window`, which takes both.
class ExchangeUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // 200 records leave room for the replace test, which selects records 1 to 100 and then
        // checks that record 101 is left untouched.
        ASSERT_TRUE(window.OpenFile(makeFile(dir, QStringLiteral("a.LX3"), 200, 0x0A)));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Takes a 1-based record number and a field number: row - 1 gives the model row and columnOf
    // gives the field's grid column, so cell(w, 4, 1) reads model row 3 in the column of field 1.
    QString cell(TSDIAppForm& w, int row, int field) const
    {
        RecordGridModel* model = w.grid()->gridModel();
        return model->cellText(row - 1, model->columns().columnOf(field));
    }

    QTemporaryDir dir;
    TMyReg settings{dir.filePath(QStringLiteral("lumidex.ini"))};
    QuietAsker asker;
    TSDIAppForm window{settings, &asker};
};

} // namespace

TEST_F(ExchangeUiTest, records_travel_between_two_files_through_the_clipboard)
{
    AddressFile& a = *window.file();
    // With records 2 and 5 selected, the copy dialog is expected to offer "Kopi&eer selectie"
    // already checked.
    a.records.RecordAt(2).SetSelected(true);
    a.records.RecordAt(5).SetSelected(true);
    // Scheduled before the trigger, because the trigger blocks until the modal dialog closes.
    whenDialog(QStringLiteral("Record(s) naar klembord kopiëren"), [](QWidget* d) {
        EXPECT_TRUE(withText<QCheckBox>(d, "Kopi&eer selectie")->isChecked());
        withText<QRadioButton>(d, "Lumidex &record")->setChecked(true);
        withText<QPushButton>(d, "&Ok")->click();
    });
    window.action(CommandId::CopyRecord)->trigger();
    // Choosing the record format puts text with this leading marker on the clipboard, unlike the
    // plain text a cell copy gives at the end of this test.
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("#lX3$?")));

    // The second window has its own settings and asker, so its paste question is logged apart from
    // the first window's questions.
    TMyReg otherSettings{dir.filePath(QStringLiteral("ander.ini"))};
    QuietAsker otherAsker;
    TSDIAppForm other{otherSettings, &otherAsker};
    ASSERT_TRUE(other.OpenFile(makeFile(dir, QStringLiteral("b.LX3"), 3, 0x0B)));
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    other.grid()->setCurrentRow(1);
    // Ctrl+V pastes the two copied records as new records after the three already there: 3 + 2 =
    // 5, so "Naam 2" lands in row 4 and "Naam 5" in row 5.
    QTest::keyClick(other.grid()->view(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(other.file()->records.recordCount(), 5);
    // The paste asks first; QuietAsker's Yes is what lets the records be added.
    ASSERT_FALSE(otherAsker.asked.isEmpty());
    EXPECT_EQ(otherAsker.asked.last().text,
              QStringLiteral("Gegevens van klembord in nieuwe records plakken ?"));
    EXPECT_EQ(cell(other, 4, 1), QStringLiteral("Naam 2"));
    EXPECT_EQ(cell(other, 5, 1), QStringLiteral("Naam 5"));
    EXPECT_TRUE(other.changes().hasUnsaved());
    // Ctrl+C on a cell still copies that cell's text.
    other.grid()->setCurrentField(1, 2);
    QTest::keyClick(other.grid()->view(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Kerkstraat 1"));
}

TEST_F(ExchangeUiTest, the_edit_screen_copies_and_pastes_the_record_it_shows_as_typed)
{
    // Gives every record an ID equal to its row before the edit screen opens on record 3.
    for (int i = 1; i <= window.file()->records.LastRow(); ++i)
        window.file()->records.RecordAt(i).setRecID(i);
    window.grid()->setCurrentRow(3);
    window.action(CommandId::Edit)->trigger();
    auto* screen = window.findChild<TNewEdit*>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
    QAction* copy = screen->action(TNewEdit::Command::CopyRecord);
    QAction* paste = screen->action(TNewEdit::Command::PasteRecord);
    ASSERT_TRUE(copy && paste);
    EXPECT_TRUE(copy->isVisible());
    EXPECT_EQ(copy->toolTip(), QStringLiteral("Record Kopiëren naar klembord"));
    EXPECT_TRUE(screen->action(TNewEdit::Command::OpenLink)->isVisible());
    EXPECT_TRUE(screen->action(TNewEdit::Command::LinkRecords)->isVisible());

    // FindControl(1) is the screen's control for field 1; instance() is expected to be the line
    // edit that shows the name.
    auto* name = qobject_cast<QLineEdit*>(screen->FindControl(1)->instance());
    ASSERT_NE(name, nullptr);
    name->setFocus();
    name->selectAll();
    // Typing replaces the selected "Naam 3" without leaving the field, so the copy below must take
    // the value still being typed.
    QTest::keyClicks(name, QStringLiteral("Getypt"));
    whenDialog(QStringLiteral("Record(s) naar klembord kopiëren"), [](QWidget* d) {
        withText<QRadioButton>(d, "Lumidex &record")->setChecked(true);
        withText<QPushButton>(d, "&Ok")->click();
    });
    copy->trigger();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Getypt")))
        << "the value being typed is stored before the copy";

    // One record pastes into the record shown, and the grid and the screen stay on it.
    window.grid()->setCurrentRow(5);
    // Pasting one record while record 5 is current overwrites that record instead of appending, so
    // the count stays the same.
    const int before = window.file()->records.recordCount();
    paste->trigger();
    EXPECT_EQ(window.file()->records.recordCount(), before);
    EXPECT_EQ(window.grid()->currentRow(), 5);
    EXPECT_EQ(window.file()->records.RecordAt(5).VeldStr(1).toText(), QStringLiteral("Getypt"));
    EXPECT_EQ(name->text(), QStringLiteral("Getypt")) << "the screen shows the pasted values";

    // The file's tool-bar options hide the Internet and link buttons.
    screen->close();
    // Bits 0x02 and 0x08 of settings byte 20 are set between closing and reopening the screen;
    // afterwards only the two link buttons are expected to be hidden.
    window.file()->settings.setU8(20, 0x02 | 0x08);
    window.action(CommandId::Edit)->trigger();
    // The same `screen` pointer is used again, so the reopened screen is expected to be the same
    // widget.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
    EXPECT_FALSE(screen->action(TNewEdit::Command::OpenLink)->isVisible());
    EXPECT_FALSE(screen->action(TNewEdit::Command::LinkRecords)->isVisible());
    EXPECT_TRUE(copy->isVisible());
}

TEST_F(ExchangeUiTest, replace_over_the_selection_with_yes_to_all_repaints_once)
{
    AddressFile& a = *window.file();
    // Records 1 to 100 are selected, which is why the dialog is expected to preselect the
    // "&Selectie" scope.
    for (int i = 1; i <= 100; ++i)
        a.records.RecordAt(i).SetSelected(true);
    window.grid()->setCurrentField(1, 2);
    // Counts every dataChanged signal from the grid model, so a replace that repaints per record
    // would go well over the limit checked below.
    int repaints = 0;
    QObject::connect(window.grid()->gridModel(), &QAbstractItemModel::dataChanged,
                     [&repaints] { ++repaints; });
    whenDialog(QStringLiteral("Veld bewerkingen"), [](QWidget* d) {
        auto* fields = d->findChild<QComboBox*>(QStringLiteral("fields"));
        fields->setCurrentIndex(fields->findText(QStringLiteral("Straat")));
        EXPECT_TRUE(withText<QRadioButton>(d, "&Selectie")->isChecked());
        // "straat" appears in every street, so "Kerkstraat 1" becomes "Kerkstr. 1"; the nested
        // confirmation shows that new text for the first record.
        d->findChild<QLineEdit*>(QStringLiteral("find"))->setText(QStringLiteral("straat"));
        d->findChild<QLineEdit*>(QStringLiteral("replacement"))->setText(QStringLiteral("str."));
        // Scheduled from inside the first dialog's callback, before OK is clicked, because the
        // confirmation opens only after OK. "Ja, All&es" answers for all remaining records, so no
        // further question follows.
        whenDialog(QStringLiteral("Zoek & vervang"), [](QWidget* c) {
            EXPECT_EQ(c->findChild<QLabel*>(QStringLiteral("newText"))->text(),
                      QStringLiteral("Kerkstr. 1"));
            withText<QPushButton>(c, "Ja, All&es")->click();
        });
        withText<QPushButton>(d, "&Ok")->click();
    });
    window.action(CommandId::FieldOperations)->trigger();
    EXPECT_EQ(cell(window, 1, 2), QStringLiteral("Kerkstr. 1"));
    EXPECT_EQ(cell(window, 100, 2), QStringLiteral("Kerkstr. 100"));
    // Record 101 is not selected and keeps its street.
    EXPECT_EQ(cell(window, 101, 2), QStringLiteral("Kerkstraat 101"));
    // One row shown with the question, one repaint of everything at the end.
    EXPECT_LE(repaints, 3);
    // Undo being enabled shows that the replacement was recorded as an undoable change.
    EXPECT_TRUE(window.action(CommandId::Undo)->isEnabled());
}

TEST_F(ExchangeUiTest, link_dialog_links_a_record_and_the_grid_shows_the_masters_values)
{
    AddressFile& a = *window.file();
    // Record 1 gets a different town, so master values can be told apart from the "Delft" every
    // other record holds.
    a.records.RecordAt(1).SetVeldStr(3, QStringLiteral("Leiden"));
    window.grid()->setCurrentRow(1);
    whenDialog(QStringLiteral("Koppel records"), [](QWidget* d) {
        auto* fields = d->findChild<QListWidget*>(QStringLiteral("linkFields"));
        // Items follow field order: item 0 is Naam, so items 1 and 2 pick the street and town
        // fields to take from the master.
        fields->item(1)->setCheckState(Qt::Checked);      // Straat
        fields->item(2)->setCheckState(Qt::Checked);      // Plaats
        EXPECT_EQ(d->findChild<QSpinBox*>()->value(), 1); // the next record is offered
        // One click makes one link, which the count label reports as "1 Links".
        withText<QPushButton>(d, "Koppel")->click();
        EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("count"))->text(),
                  QStringLiteral("1 Links"));
        withText<QPushButton>(d, "&Ok")->click();
    });
    window.action(CommandId::LinkRecords)->trigger();
    // Record 2 keeps its own name but shows record 1's street and town, while unlinked record 3
    // still shows "Delft".
    EXPECT_EQ(cell(window, 2, 1), QStringLiteral("Naam 2"));
    EXPECT_EQ(cell(window, 2, 2), QStringLiteral("Kerkstraat 1"));
    EXPECT_EQ(cell(window, 2, 3), QStringLiteral("Leiden"));
    EXPECT_EQ(cell(window, 3, 3), QStringLiteral("Delft"));

    // The linked-records filter shows the record linked to the master.
    window.grid()->setCurrentRow(1);
    // With master record 1 current, the filter is expected to leave exactly one record, the linked
    // record 2.
    window.action(CommandId::ShowLinked)->trigger();
    EXPECT_TRUE(window.file()->filter.isOn());
    EXPECT_EQ(window.grid()->gridModel()->recordRowCount(), 1);
}

TEST(ExchangeDialogs, confirmation_dialog_shows_the_change)
{
    // Built on its own, with no window, to test prepare() and confirm() directly.
    TBevestigDialog d({});
    ConfirmRequest r;
    r.kind = ConfirmKind::Clear;
    r.caption = TBevestig::caption(ConfirmKind::Clear);
    r.fieldName = QStringLiteral("Naam");
    r.currentText = QStringLiteral("oud");
    r.newText = QStringLiteral("  <>  WISSEN ?  <>");
    // showIn false is expected to hide the "In :" label.
    r.showIn = false;
    d.prepare(r);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Andere bewerkingen"));
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("field"))->text(), QStringLiteral("Naam"));
    EXPECT_FALSE(withText<QLabel>(&d, "In :")->isVisibleTo(&d));
    // A zero-delay timer runs inside confirm()'s event loop and clicks "&Nee", so confirm()
    // returns No without user input.
    QTimer::singleShot(0, [&d] { withText<QPushButton>(&d, "&Nee")->click(); });
    EXPECT_EQ(d.confirm(r), ConfirmAnswer::No);
}

TEST_F(ExchangeUiTest, selected_cells_copy_row_by_row_and_an_edit_links_automatically)
{
    AddressFile& a = *window.file();
    // Three cells are selected: field 2 and field 1 of record 1, and field 1 of record 2.
    a.records.RecordAt(1).SelectCel(2);
    a.records.RecordAt(1).SelectCel(1);
    a.records.RecordAt(2).SelectCel(1);
    window.grid()->setCurrentField(1, 1);
    QTest::keyClick(window.grid()->view(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_FALSE(asker.asked.isEmpty());
    EXPECT_EQ(asker.asked.last().text, QStringLiteral("Geselecteerde Cellen kopiëren ?"));
    // The copy asks first, then writes one selected cell per CRLF-separated line, record 1's cells
    // before record 2's; here record 1's street comes before its name.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Kerkstraat 1\r\nNaam 1\r\nNaam 2"));

    // Record 1 is the master of everyone in its town.
    a.records.RecordAt(1).SetVeldStr(3, QStringLiteral("Leiden"));
    // Fields in linkKeys (the street) are shown from the master, and fields in autoKeys (the town)
    // decide which records get linked automatically.
    LinkDefinition d;
    d.linkKeys = {2};
    d.autoKeys = {3};
    LinkedRecords(a).SetMasterData(1, d, {});
    // reload() refreshes the grid after the link data was changed outside the dialog.
    window.grid()->reload(); // as the link dialog leaves it
    RecordGridModel* model = window.grid()->gridModel();
    // Model row 4 is record 5; typing "leiden" in lower case into its town is expected to link it
    // to the master whose town is "Leiden".
    ASSERT_TRUE(
        model->setData(model->index(4, model->columns().columnOf(3)), QStringLiteral("leiden")));
    EXPECT_EQ(LinkedRecords(a).masterOf(5), a.records.RecordAt(1).RecID());
    // Once linked, record 5 shows the master's street instead of its own "Kerkstraat 5".
    EXPECT_EQ(cell(window, 5, 2), QStringLiteral("Kerkstraat 1"));
}

TEST_F(ExchangeUiTest, split_moves_the_house_number_into_another_field)
{
    window.grid()->setCurrentField(1, 2);
    whenDialog(QStringLiteral("Velden splitsen / samenvoegen / Tekst invoegen"), [](QWidget* d) {
        auto* target = d->findChild<QComboBox*>(QStringLiteral("target"));
        // The moved text goes to the town field.
        target->setCurrentIndex(target->findText(QStringLiteral("Plaats")));
        withText<QRadioButton>(d, "&Zoek tekst")->setChecked(true);
        const QList<QLineEdit*> edits = d->findChildren<QLineEdit*>();
        // The start text box follows the source and insert boxes.
        edits[2]->setText(QStringLiteral(" "));
        // Move instead of copy, and only for the current record, which is why record 2 keeps
        // "Kerkstraat 2".
        withText<QRadioButton>(d, "&Verplaatsen")->setChecked(true);
        withText<QRadioButton>(d, "H&uidig record")->setChecked(true);
        whenDialog(QStringLiteral("Velden splitsen / samenvoegen"),
                   [](QWidget* c) { withText<QPushButton>(c, "Ja, All&es")->click(); });
        withText<QPushButton>(d, "&Ok")->click();
    });
    window.action(CommandId::SplitFields)->trigger();
    // The source keeps "Kerkstraat", and the split-off number is added to the town, giving "Delft
    // 1 ".
    EXPECT_EQ(cell(window, 1, 2), QStringLiteral("Kerkstraat"));
    EXPECT_EQ(cell(window, 1, 3), QStringLiteral("Delft  1 "));
    EXPECT_EQ(cell(window, 2, 2), QStringLiteral("Kerkstraat 2"));
}
