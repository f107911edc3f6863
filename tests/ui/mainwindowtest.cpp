/*
 * Drives the main window TSDIAppForm through starting, opening, saving, closing, file locks,
 * timers, protection, the edit screen, import and export. Each test works on a copy of the sample
 * file in a temporary folder. TestAsker answers every question from a script and records it, and
 * variant() loads the sample, changes it and saves it under a new name so each case starts from a
 * known file. Timer work is run by calling the timer slots by name through invokeTimer, not by
 * waiting. A second window, with its own settings and asker, shows how two windows share a file
 * through its lock file. Some free functions and the export dialog are tested on their own.
 */
#include "ui/mainwindow.h"

#include "core/addressfile.h"
#include "core/messagecatalogue.h"
#include "storage/addressfilereader.h"
#include "storage/addressfilewriter.h"
#include "storage/programsettings.h"
#include "storage/protection.h"
#include "ui/editcontrols.h"
#include "ui/exportdialog.h"
#include "ui/importdialog.h"
#include "ui/importmappingdialog.h"
#include "ui/newedit.h"
#include "ui/recordgrid.h"
#include "ui/recordgridmodel.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include "uitestsupport.h"

#include <functional>
#include <ostream>

namespace {

// The tests rely on the sample's layout: 50 records, the name in field 2 and the place in field 6.
const char* const kSample = LUMIDEX_SAMPLE_FILE;
constexpr int kPlaatsField = 6;
constexpr int kNameField = 2;

/// Answers the window's questions from a script (the default answer when it runs out) and
/// keeps what was asked. `during` runs while the next question is up, as a timer would fire
/// inside a modal dialog.
class TestAsker final : public MessageAsker
{
public:
    // Each call is recorded before it is answered. during is swapped out before it runs, so it
    // fires once, for the first question after it is set, and a question asked from inside it does
    // not run it again. When the script is empty, the request's own default answer is used. The
    // box tick and radio choice are the same for every answer.
    MessageAnswer ask(const MessageRequest& request) override
    {
        asked.append(request);
        if (during)
            std::exchange(during, {})();
        if (answers.isEmpty())
            return {request.defaultResult, tickCheckBox, radio};
        return {answers.takeFirst(), tickCheckBox, radio};
    }
    // Keeps only the low 16 bits of each code, so the lists compare against plain MessageCode
    // values.
    QList<int> codes() const
    {
        QList<int> out;
        for (const MessageRequest& r : asked)
            out << (r.code & 0xFFFF);
        return out;
    }

    QList<MessageResult> answers;
    std::function<void()> during;
    QList<MessageRequest> asked;
    bool tickCheckBox = false;
    int radio = -1; // the choice taken in choice mode
};

// A file that cannot be read gives an empty array, so "unchanged" checks still work when a file is
// missing.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Calls the named slot as if its timer had fired. The ASSERT only leaves this helper, so the
// calling test goes on after a failed call.
void invokeTimer(TSDIAppForm& window, const char* slot)
{
    ASSERT_TRUE(QMetaObject::invokeMethod(&window, slot)) << slot;
}

// completeBaseName drops only the last suffix. For example, dir/Auto.LX3 gives dir/Auto.BAK and
// a.b.LX3 gives a.b.BAK.
QString backupOf(const QString& path)
{
    return QFileInfo(path).absolutePath() + u'/' + QFileInfo(path).completeBaseName() +
           QStringLiteral(".BAK");
}

// Member order matters: dir comes first because sample and settings are paths inside it, and
// window comes last because it uses settings and asker. The window is therefore destroyed before
// the things it points at.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Every test works on a copy, so the build's sample is never written.
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(kSample), sample));
    }

    /// The sample, changed by `change` and saved as `name` in the temporary folder.
    QString variant(const QString& name, const std::function<void(AddressFile&)>& change,
                    const FileCipher* cipher = nullptr) const
    {
        // On a load failure the test is marked failed and an empty path comes back. A cipher, when
        // given, makes the saved variant encrypted.
        LoadResult loaded = LoadAddressFile(sample);
        if (!loaded.ok()) {
            ADD_FAILURE() << loaded.message.toStdString();
            return {};
        }
        change(*loaded.file);
        const QString path = dir.filePath(name);
        SaveOptions options;
        options.cipher = cipher;
        const SaveResult saved = SaveAddressFile(*loaded.file, path, options);
        EXPECT_TRUE(saved.ok) << saved.message.toStdString();
        return path;
    }

    /// Changes the name of the first record in the open file, as an edit would.
    void editFirstRecord(TSDIAppForm& w, const QString& name = QStringLiteral("Aangepast, Anna"))
    {
        ASSERT_NE(w.file(), nullptr);
        ASSERT_TRUE(w.file()->records.RecordAt(1).SetVeldStr(kNameField, name));
        // The record is written directly, so markChanged tells the window about the change, as the
        // edit paths would. The save questions and hasUnsaved depend on that.
        w.markChanged(ChangeBits::kRecordData);
    }

    QTemporaryDir dir;
    QString sample = dir.filePath(QStringLiteral("Voorbeeld.LX3"));
    TMyReg settings{dir.filePath(QStringLiteral("lumidex.ini"))};
    TestAsker asker;
    TSDIAppForm window{settings, &asker};
};

// Opening through start() asks nothing. The panels show record number 1, an empty search and 0
// selected, the file joins the recent list, and a lock file is created beside it.
TEST_F(MainWindowTest, start_with_file_shows_it_in_caption_status_bar_and_grid)
{
    window.start({sample, {}, {}});

    EXPECT_TRUE(asker.asked.isEmpty());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Voorbeeld"));
    ASSERT_NE(window.file(), nullptr);
    EXPECT_EQ(window.file()->records.recordCount(), 50);
    ASSERT_NE(window.grid()->model(), nullptr);
    EXPECT_EQ(window.grid()->model()->rowCount(), 50);
    EXPECT_EQ(window.statusText(1), QStringLiteral("1"));
    EXPECT_EQ(window.statusText(2), QStringLiteral("Zoek:"));
    EXPECT_EQ(window.statusText(3), QStringLiteral("Geselecteerd : 0"));
    EXPECT_EQ(window.recentFiles(), QStringList{QFileInfo(sample).absoluteFilePath()});
    EXPECT_TRUE(window.action(CommandId::Save)->isEnabled());
    EXPECT_TRUE(QFile::exists(LockFile::lockPathFor(sample)));

    // Opening alone changes nothing that would have to be saved.
    invokeTimer(window, "postOpenTick");
    EXPECT_FALSE(window.changes().hasUnsaved());
}

// Without a file the caption is the program name, panel 1 shows its label, and only Open is
// enabled.
TEST_F(MainWindowTest, without_file_shows_program_name_and_offers_only_opening)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Lumidex"));
    EXPECT_EQ(window.statusText(1), QStringLiteral("RecNr"));
    EXPECT_EQ(window.statusText(2), QStringLiteral("Zoek:"));
    EXPECT_EQ(window.file(), nullptr);
    EXPECT_TRUE(window.action(CommandId::Open)->isEnabled());
    EXPECT_FALSE(window.action(CommandId::Save)->isEnabled());
    EXPECT_FALSE(window.action(CommandId::SaveAs)->isEnabled());

    // Menu hints go to the message panel, not over the whole status bar.
    QStatusTipEvent hint(QStringLiteral("Bewaar met &nieuwe naam\r\nof als txt"));
    QCoreApplication::sendEvent(&window, &hint);
    EXPECT_EQ(window.statusText(4), QStringLiteral("Bewaar met nieuwe naam of als txt"));
    EXPECT_EQ(window.statusText(2), QStringLiteral("Zoek:"));
}

// A missing start file is reported once with FileNotFound and its name. Then the StartActie
// setting decides what happens: 0 leaves the window empty, and 2 opens the last path, which is set
// to the sample here.
TEST_F(MainWindowTest, missing_start_file_is_reported_then_the_start_action_runs)
{
    struct Case
    {
        const char* name;
        int startAction;
        QString expectedCaption;
    };
    const Case cases[] = {
        {"no_start_action", 0, QStringLiteral("Lumidex")},
        {"open_last_file", 2, QStringLiteral("Voorbeeld")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own settings file and asker, so the start action and the questions of
        // one case do not leak into the other.
        TMyReg caseSettings(dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".ini")));
        caseSettings.SchrijfInteger(QString::fromLatin1(settingname::StartActie), c.startAction);
        caseSettings.SetLastPath(sample);
        TestAsker caseAsker;
        TSDIAppForm w(caseSettings, &caseAsker);

        w.start({dir.filePath(QStringLiteral("Weg.LX3")), {}, {}});

        ASSERT_EQ(caseAsker.codes(), QList<int>{int(MessageCode::FileNotFound)});
        EXPECT_TRUE(caseAsker.asked.at(0).text.contains(QStringLiteral("Weg.LX3")));
        EXPECT_EQ(w.windowTitle(), c.expectedCaption);
        EXPECT_EQ(w.file() != nullptr, c.startAction == 2);
    }
}

// The search from the start command is not applied by start() itself. It waits for the 250 ms
// post-open tick, and then the timer slows to 10 s for idle work.
TEST_F(MainWindowTest, start_search_filters_on_the_value_once_loading_is_done)
{
    window.start({sample, QStringLiteral("plaats"), QStringLiteral("Arnhem")});
    const auto* postOpen = window.findChild<QTimer*>(QStringLiteral("postOpenTimer"));
    ASSERT_TRUE(postOpen && postOpen->isActive());
    EXPECT_EQ(postOpen->interval(), 250);
    EXPECT_EQ(window.statusText(2), QStringLiteral("Zoek:"));
    EXPECT_FALSE(window.file()->filter.isOn());

    invokeTimer(window, "postOpenTick");

    // Only the records whose place starts with the value are shown.
    ASSERT_TRUE(window.file()->filter.isOn());
    const RecordGridModel* model = window.grid()->gridModel();
    ASSERT_GT(model->recordRowCount(), 0);
    EXPECT_LT(model->recordRowCount(), window.file()->records.recordCount());
    for (int row = 0; row < model->recordRowCount(); ++row)
        EXPECT_TRUE(window.file()
                        ->records.RecordAt(model->indexOfRow(row))
                        .PrintStr(kPlaatsField)
                        .startsWith(QStringLiteral("Arnhem")))
            << row;
    EXPECT_EQ(postOpen->interval(), 10000) << "later ticks do the idle work";
    EXPECT_TRUE(asker.asked.isEmpty());
}

// A search on a field name the file does not have is dropped. The search panel, the current row
// and the caption stay as they were after opening.
TEST_F(MainWindowTest, start_search_on_a_field_the_file_does_not_have_does_nothing)
{
    window.start({sample, QStringLiteral("Woonplaats"), QStringLiteral("Arnhem")});
    const int row = window.grid()->currentRow();

    invokeTimer(window, "postOpenTick");

    EXPECT_EQ(window.statusText(2), QStringLiteral("Zoek:"));
    EXPECT_EQ(window.grid()->currentRow(), row);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Voorbeeld"));
}

// Two stored entries make two visible recent commands, labelled "&N " plus the native path. The
// first entry is gone, so triggering it reports FileNotFound and opens nothing.
TEST_F(MainWindowTest, recent_file_commands_open_their_entry_or_report_it_gone)
{
    const QString gone = dir.filePath(QStringLiteral("Weg.LX3"));
    settings.setRecentFiles({gone, sample});
    TSDIAppForm w(settings, &asker);
    QAction* first = w.action(CommandId::Recent1);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(w.action(CommandId::Recent2)->isVisible());
    EXPECT_FALSE(w.action(CommandId::Recent3)->isVisible());
    EXPECT_EQ(first->text(), QStringLiteral("&1 ") + QDir::toNativeSeparators(gone));

    first->trigger();
    EXPECT_EQ(asker.codes(), QList<int>{int(MessageCode::FileNotFound)});
    EXPECT_EQ(w.file(), nullptr);

    // Opening the second entry moves it to the front: {sample, gone}. The missing entry stays in
    // the list, and closing writes the list back to the settings.
    w.action(CommandId::Recent2)->trigger();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Voorbeeld"));
    EXPECT_EQ(w.recentFiles(), (QStringList{sample, gone}));
    ASSERT_TRUE(w.close());
    EXPECT_EQ(settings.recentFiles(), (QStringList{sample, gone}));
}

// Rows count from 1, so on the 50-record sample the last row is 50, and panel 1 shows the same
// number.
TEST_F(MainWindowTest, first_and_last_record_buttons_move_the_current_row)
{
    ASSERT_TRUE(window.OpenFile(sample));
    window.action(CommandId::LastRecord)->trigger();
    EXPECT_EQ(window.grid()->currentRow(), 50);
    EXPECT_EQ(window.statusText(1), QStringLiteral("50"));
    window.action(CommandId::FirstRecord)->trigger();
    EXPECT_EQ(window.grid()->currentRow(), 1);
}

TEST(StartCommandTest, file_name_and_start_search_are_taken_apart)
{
    struct Case
    {
        const char* name;
        QStringList arguments;
        StartCommand expected;
    };
    const Case cases[] = {
        {"file_only", {"/data/Adressen.LX3"}, {"/data/Adressen.LX3", {}, {}}},
        {"blank_in_name_split_by_the_shell",
         {"/data/Mijn", "adressen.LX3"},
         {"/data/Mijn adressen.LX3", {}, {}}},
        {"blank_in_one_argument", {"/data/Mijn adressen.LX3"}, {"/data/Mijn adressen.LX3", {}, {}}},
        {"search_before_file",
         {"/F", "Plaats;Arnhem", "/data/A.LX3"},
         {"/data/A.LX3", "Plaats", "Arnhem"}},
        {"search_after_file",
         {"/data/A.LX3", "/F", "Plaats;Arnhem"},
         {"/data/A.LX3", "Plaats", "Arnhem"}},
        {"quoted_search_with_blank",
         {"/F", "Naam;Berg, Julia", "/data/A.LX3"},
         {"/data/A.LX3", "Naam", "Berg, Julia"}},
        {"search_without_value", {"/F", "Plaats", "/data/A.LX3"}, {"/data/A.LX3", "Plaats", {}}},
        {"folder_named_F", {"/data/F oo/A.LX3"}, {"/data/F oo/A.LX3", {}, {}}},
        {"file_url_from_the_desktop",
         {"file:///data/Mijn%20adressen.LX3"},
         {"/data/Mijn adressen.LX3", {}, {}}},
        {"file_url_with_search",
         {"/F", "Plaats;Arnhem", "file:///data/A.LX3"},
         {"/data/A.LX3", "Plaats", "Arnhem"}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StartCommand got = parseStartCommand(joinStartArguments(c.arguments));
        EXPECT_EQ(got.fileName, c.expected.fileName);
        EXPECT_EQ(got.searchField, c.expected.searchField);
        EXPECT_EQ(got.searchValue, c.expected.searchValue);
    }
}

// Checked against a 1280×800 desktop. The cases mark the edges: left −99 is applied but −100 is
// not. Left 1230 (only 50 pixels on screen), top 750, a width of 75 and a height of 75 are each
// kept. State 2 maximises whatever the rectangle is, and states 1 and 7 are kept.
TEST(WindowPlacementTest, stored_placement_is_used_only_when_it_fits_the_desktop)
{
    const QSize desktop(1280, 800);
    struct Case
    {
        const char* name;
        WindowPlacement stored; // top, left, height, width, state
        PlacementUse expected;
    };
    const Case cases[] = {
        {"normal", {10, 20, 400, 600, 0}, PlacementUse::Apply},
        {"left_at_minus_99", {10, -99, 400, 600, 0}, PlacementUse::Apply},
        {"left_at_minus_100", {10, -100, 400, 600, 0}, PlacementUse::Keep},
        {"left_off_the_right_edge", {10, 1230, 400, 600, 0}, PlacementUse::Keep},
        {"top_off_the_bottom_edge", {750, 20, 400, 600, 0}, PlacementUse::Keep},
        {"too_narrow", {10, 20, 400, 75, 0}, PlacementUse::Keep},
        {"too_low", {10, 20, 75, 600, 0}, PlacementUse::Keep},
        {"maximised", {-5000, -5000, 0, 0, 2}, PlacementUse::Maximise},
        {"minimised", {10, 20, 400, 600, 1}, PlacementUse::Keep},
        {"unknown_state", {10, 20, 400, 600, 7}, PlacementUse::Keep},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(placementUse(c.stored, desktop), c.expected) << c.name;
    }
}

// A stored size 500 by 800 pixels larger than the available screen area is shrunk and moved until
// the whole window fits inside that area.
TEST_F(MainWindowTest, a_placement_larger_than_the_screen_is_kept_on_the_screen)
{
    const QRect room = window.screen()->availableGeometry();
    settings.SchrijfWinState(
        {10, 20, room.height() + 500, room.width() + 800, WindowPlacement::Normal});
    window.restorePlacement();
    EXPECT_LE(window.width(), room.width());
    EXPECT_LE(window.height(), room.height());
    EXPECT_TRUE(room.contains(QRect(window.pos(), window.size())));
}

// Closing while minimised must not store the minimised geometry. The settings still hold exactly
// what was restored: 600 wide by 400 high.
TEST_F(MainWindowTest, closing_while_minimised_keeps_the_stored_placement)
{
    const WindowPlacement stored{10, 20, 400, 600, WindowPlacement::Normal};
    settings.SchrijfWinState(stored);
    window.restorePlacement();
    EXPECT_EQ(window.size(), QSize(600, 400));
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());

    ASSERT_TRUE(window.close());

    EXPECT_EQ(settings.LeesWinState(), stored);
}

// The second file is the sample cut down to 3 records. Cancel at the unsaved-changes question
// keeps the edited first file, with a * in its caption.
TEST_F(MainWindowTest, another_file_replaces_the_first_unless_the_save_question_is_cancelled)
{
    const QString second = variant(QStringLiteral("Tweede.LX3"), [](AddressFile& f) {
        while (f.records.recordCount() > 3)
            f.records.removeAt(f.records.count() - 1);
    });
    ASSERT_TRUE(window.OpenFile(sample));
    editFirstRecord(window);

    asker.answers = {MessageResult::Cancel};
    EXPECT_FALSE(window.OpenFile(second));
    EXPECT_EQ(asker.codes(), QList<int>{int(MessageCode::UnsavedChanges)});
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Voorbeeld*")) << "unsaved changes";
    EXPECT_TRUE(window.changes().hasUnsaved());

    // No discards the change and opens the second file. Its path goes to the front of the recent
    // list and the first file's lock is removed.
    asker.answers = {MessageResult::No};
    ASSERT_TRUE(window.OpenFile(second));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tweede"));
    EXPECT_EQ(window.file()->records.recordCount(), 3);
    EXPECT_FALSE(window.changes().hasUnsaved());
    EXPECT_EQ(window.recentFiles(), (QStringList{second, QFileInfo(sample).absoluteFilePath()}));
    // The first file's lock went with it.
    EXPECT_FALSE(QFile::exists(LockFile::lockPathFor(sample)));
}

// makeFile creates, in the temporary folder, the file to open for the case; code is the one
// message that opening must give.
struct FailureCase
{
    const char* name;
    QString (*makeFile)(const QTemporaryDir& dir, const QString& sample);
    MessageCode code;
};

// Returns the path even if the write failed; the EXPECT only records that failure.
QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    QFile file(dir.filePath(QString::fromUtf8(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

// Captureless lambdas, so they convert to the plain function pointer in FailureCase. The cases are
// a missing name, 20 lines of text under an address-file extension, and the first half of the
// sample.
const FailureCase kFailures[] = {
    {"missing", [](const QTemporaryDir& dir, const QString&) { return dir.filePath("Weg.LX3"); },
     MessageCode::FileNotFound},
    {"text_with_address_extension",
     [](const QTemporaryDir& dir, const QString&) {
         return writeFile(dir, "Tekst.LX3",
                          QByteArray("Dit is geen adresbestand.\r\n").repeated(20));
     },
     MessageCode::CannotOpenFile},
    {"truncated",
     [](const QTemporaryDir& dir, const QString& sample) {
         const QByteArray bytes = bytesOf(sample);
         return writeFile(dir, "Half.LX3", bytes.left(bytes.size() / 2));
     },
     MessageCode::CannotOpenFile},
};

// Each failure is tried once with no file open and once with the sample open. Every time, one
// message with the case's code appears, and the open file (same object) and the caption stay as
// they were.
TEST_F(MainWindowTest, failed_open_reports_once_and_keeps_what_was_open)
{
    for (const bool withFile : {false, true}) {
        SCOPED_TRACE(withFile ? "with_file" : "without_file");
        if (withFile) {
            ASSERT_TRUE(window.OpenFile(sample));
        }
        const AddressFile* before = window.file();
        const QString caption = window.windowTitle();
        for (const FailureCase& c : kFailures) {
            SCOPED_TRACE(c.name);
            asker.asked.clear();

            EXPECT_FALSE(window.OpenFile(c.makeFile(dir, sample)));

            EXPECT_EQ(asker.codes(), QList<int>{int(c.code)});
            // Guards the text check: when the code check above has already failed there may be no
            // question at all.
            if (!asker.asked.isEmpty()) {
                // The reason is told once, in the words of the message.
                const QString text = asker.asked.constFirst().text;
                EXPECT_LE(text.count(QStringLiteral("bestand niet openen")), 1)
                    << text.toStdString();
            }
            EXPECT_EQ(window.file(), before);
            EXPECT_EQ(window.windowTitle(), caption);
        }
    }
}

// changed means a record is edited before closing, and answers is the script for the save
// question. closes is what close() must return, and saved is whether the file must be written with
// a backup.
struct CloseCase
{
    const char* name;
    bool changed;
    QList<MessageResult> answers;
    bool closes;
    bool saved;
};

// Each case opens its own variant in a new window. An unchanged file closes silently. No closes
// without writing or making a backup, and Cancel keeps the window and its lock. Yes writes the
// edit and keeps the previous bytes as the .BAK file.
TEST_F(MainWindowTest, closing_asks_to_save_changes_and_does_what_was_answered)
{
    const CloseCase cases[] = {
        {"unchanged", false, {}, true, false},
        {"no_discards", true, {MessageResult::No}, true, false},
        {"cancel_stays_open", true, {MessageResult::Cancel}, false, false},
        {"yes_saves", true, {MessageResult::Yes}, true, true},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            variant(QString::fromUtf8(c.name) + QStringLiteral(".LX3"), [](AddressFile&) {});
        const QByteArray before = bytesOf(path);
        TestAsker caseAsker;
        caseAsker.answers = c.answers;
        TSDIAppForm w(settings, &caseAsker);
        ASSERT_TRUE(w.OpenFile(path));
        if (c.changed)
            editFirstRecord(w);

        EXPECT_EQ(w.close(), c.closes);

        EXPECT_EQ(caseAsker.codes(),
                  c.changed ? QList<int>{int(MessageCode::UnsavedChanges)} : QList<int>{});
        if (!c.saved) {
            EXPECT_EQ(bytesOf(path), before);
            EXPECT_FALSE(QFile::exists(backupOf(path)));
        } else {
            EXPECT_EQ(bytesOf(backupOf(path)), before);
            LoadResult again = LoadAddressFile(path);
            ASSERT_TRUE(again.ok());
            EXPECT_EQ(again.file->records.RecordAt(1).PrintStr(kNameField),
                      QStringLiteral("Aangepast, Anna"));
        }
        // Only Cancel leaves the change unsaved, and the lock file outlives the call only when the
        // window stayed open.
        EXPECT_EQ(w.changes().hasUnsaved(), c.changed && !c.saved);
        EXPECT_EQ(QFile::exists(LockFile::lockPathFor(path)), !c.closes);
    }
}

// A second window on the held file opens it read-only after one FileInUseReadOnly message, with
// Save and Save As off. Its lockTimer retries every 5 × 60000 ms, which is five minutes.
TEST_F(MainWindowTest, second_window_on_a_held_file_is_read_only_until_the_lock_comes_free)
{
    ASSERT_TRUE(window.OpenFile(sample));
    TMyReg otherSettings(dir.filePath(QStringLiteral("tweede.ini")));
    TestAsker otherAsker;
    TSDIAppForm other(otherSettings, &otherAsker);

    ASSERT_TRUE(other.OpenFile(sample));

    EXPECT_EQ(otherAsker.codes(), QList<int>{int(MessageCode::FileInUseReadOnly)});
    EXPECT_EQ(other.windowTitle(), QStringLiteral("Voorbeeld [alleen lezen]"));
    EXPECT_TRUE(other.isReadOnly());
    EXPECT_FALSE(other.action(CommandId::Save)->isEnabled());
    EXPECT_FALSE(other.action(CommandId::SaveAs)->isEnabled());
    const auto* lockTimer = other.findChild<QTimer*>(QStringLiteral("lockTimer"));
    ASSERT_NE(lockTimer, nullptr);
    EXPECT_TRUE(lockTimer->isActive());
    EXPECT_EQ(lockTimer->interval(), 5 * 60000);

    // The first window still holds the lock, so this retry changes nothing.
    invokeTimer(other, "lockRetryTick");
    EXPECT_TRUE(other.isReadOnly()) << "the first window still has the file";

    ASSERT_TRUE(window.close());
    // PrepareForCommand(0) marks a command as running. A retry inside it must not reload even
    // though the lock is now free, and ResumeTimers ends the command.
    other.PrepareForCommand(0);
    invokeTimer(other, "lockRetryTick");
    EXPECT_TRUE(other.isReadOnly()) << "no reload inside a running command";
    other.ResumeTimers();

    // Now the retry takes the lock: the window becomes writable, gets its plain caption back and
    // stops the timer, all without a second question.
    invokeTimer(other, "lockRetryTick");
    EXPECT_FALSE(other.isReadOnly());
    EXPECT_EQ(other.windowTitle(), QStringLiteral("Voorbeeld"));
    EXPECT_TRUE(other.action(CommandId::Save)->isEnabled());
    EXPECT_FALSE(lockTimer->isActive());
    EXPECT_EQ(otherAsker.asked.size(), 1);
}

// The file's auto-save setting starts a one-minute autoSaveTimer. While the save question for
// close is up, the auto-save, lock-retry and post-open slots are fired. None of them may run:
// after No, the file bytes are unchanged and no backup exists.
TEST_F(MainWindowTest, timers_firing_inside_the_save_question_do_not_run)
{
    const QString path = variant(QStringLiteral("Auto.LX3"), [](AddressFile& f) {
        f.header.setU8(AddressFileHeader::AutoSaveOff, 1); // every minute, without asking
    });
    ASSERT_TRUE(window.OpenFile(path));
    editFirstRecord(window);
    const auto* autoSave = window.findChild<QTimer*>(QStringLiteral("autoSaveTimer"));
    ASSERT_NE(autoSave, nullptr);
    EXPECT_TRUE(autoSave->isActive());
    EXPECT_EQ(autoSave->interval(), 60000);
    const QByteArray before = bytesOf(path);

    asker.answers = {MessageResult::No};
    asker.during = [&] {
        invokeTimer(window, "autoSaveTick");
        invokeTimer(window, "lockRetryTick");
        invokeTimer(window, "postOpenTick");
    };
    ASSERT_TRUE(window.close());

    EXPECT_EQ(asker.codes(), QList<int>{int(MessageCode::UnsavedChanges)});
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_FALSE(QFile::exists(backupOf(path)));
}

TEST_F(MainWindowTest, auto_save_tick_saves_or_asks_as_the_file_says)
{
    // setting is the file's auto-save byte, and asked lists the expected message codes. stillOn is
    // whether autoSaveTimer must still run after the tick.
    struct Case
    {
        const char* name;
        quint8 setting;
        QList<MessageResult> answers;
        QList<int> asked;
        bool saved;
        bool stillOn;
    };
    // 0x01 saves silently and stops the timer. The 0x81 cases ask first: Yes saves, No keeps the
    // change and the timer, and Cancel adds a second message and stops the timer. 0x00 never
    // saves.
    const Case cases[] = {
        {"saves", 0x01, {}, {}, true, false},
        {"asks_yes", 0x81, {MessageResult::Yes}, {519}, true, false},
        {"asks_no", 0x81, {MessageResult::No}, {519}, false, true},
        {"asks_cancel_switches_off", 0x81, {MessageResult::Cancel}, {519, 360}, false, false},
        {"zero_minutes_never", 0x00, {}, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            variant(QString::fromUtf8(c.name) + QStringLiteral(".LX3"), [&](AddressFile& f) {
                f.header.setU8(AddressFileHeader::AutoSaveOff, c.setting);
            });
        TestAsker caseAsker;
        caseAsker.answers = c.answers;
        TSDIAppForm w(settings, &caseAsker);
        ASSERT_TRUE(w.OpenFile(path));
        editFirstRecord(w);
        const QByteArray before = bytesOf(path);

        invokeTimer(w, "autoSaveTick");

        EXPECT_EQ(caseAsker.codes(), c.asked);
        EXPECT_EQ(bytesOf(path) != before, c.saved);
        EXPECT_EQ(w.changes().hasUnsaved(), !c.saved);
        EXPECT_EQ(w.findChild<QTimer*>(QStringLiteral("autoSaveTimer"))->isActive(), c.stillOn);
        // No answers the save question close() asks about the unsaved edit, so the next case
        // starts clean.
        caseAsker.answers = {MessageResult::No};
        w.close();
    }
}

// A command posted while another runs is not carried out when its event arrives. Only after
// ResumeTimers does the update result show in panel 4, starting with a no-break space (U+00A0). An
// unknown command code leaves the panel as it was.
TEST_F(MainWindowTest, deferred_commands_wait_until_the_running_command_is_over)
{
    const QString upToDate = QChar(0x00A0) + QStringLiteral("Lumidex is up-to-date");
    window.PrepareForCommand(0);
    window.postCommand(DeferredCommand::UpdateCheckResult, 130);
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(window.statusText(4), QString());

    window.ResumeTimers();
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(window.statusText(4), upToDate);

    window.postCommand(DeferredCommand(9999), 1); // unknown codes are ignored
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(window.statusText(4), upToDate);
}

// The reload replaces the file object. The current record is found again by its RecID, not its
// row, so the grid returns to the record it was on.
TEST_F(MainWindowTest, deferred_reload_reads_the_file_again_and_keeps_the_current_record)
{
    ASSERT_TRUE(window.OpenFile(sample));
    window.grid()->setCurrentRow(5);
    const int index = window.grid()->currentIndex();
    ASSERT_TRUE(window.file()->records.isRecord(index));
    const qint32 id = window.file()->records.RecordAt(index).RecID();
    const AddressFile* before = window.file();

    window.postCommand(DeferredCommand::Reload);
    QCoreApplication::sendPostedEvents(&window);

    EXPECT_NE(window.file(), before);
    EXPECT_EQ(window.file()->records.RecordAt(window.grid()->currentIndex()).RecID(), id);
}

TEST_F(MainWindowTest, dropping_one_file_opens_it_and_more_are_refused)
{
    // Builds one drag from the given paths and sends the enter event before the drop, as a real
    // drag does. processEvents lets any work the window queued from the drop run before the
    // checks.
    auto drop = [&](const QStringList& paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        // As a real drag does: the window is entered first, then the files are let go.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &drop);
        QCoreApplication::processEvents();
    };

    // Two files are refused with TooManyDroppedFiles and nothing opens. A single file then opens
    // without another question.
    drop({sample, sample});
    EXPECT_EQ(asker.codes(), QList<int>{int(MessageCode::TooManyDroppedFiles)});
    EXPECT_EQ(window.file(), nullptr);

    drop({sample});
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Voorbeeld"));
    EXPECT_EQ(asker.asked.size(), 1);
}

// An .LX4 file keeps its extension in the caption. Saving leaves it byte for byte alone and writes
// Oud.LX3 beside it, and that path becomes the window's file, the first recent entry and the
// holder of the lock.
TEST_F(MainWindowTest, saving_a_file_opened_as_lx4_writes_lx3_beside_it)
{
    const QString old = dir.filePath(QStringLiteral("Oud.LX4"));
    ASSERT_TRUE(QFile::copy(sample, old));
    const QByteArray before = bytesOf(old);
    ASSERT_TRUE(window.OpenFile(old));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Oud.LX4"));
    editFirstRecord(window);

    ASSERT_TRUE(window.SaveFile());

    const QString lx3 = dir.filePath(QStringLiteral("Oud.LX3"));
    EXPECT_EQ(window.filePath(), lx3);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Oud"));
    EXPECT_EQ(bytesOf(old), before);
    EXPECT_TRUE(LoadAddressFile(lx3).ok());
    EXPECT_EQ(window.recentFiles().value(0), lx3);
    EXPECT_TRUE(QFile::exists(LockFile::lockPathFor(lx3)));
}

// The automatic export runs after each save; when it fails the save still stands and the
// user is told in Dutch.
TEST_F(MainWindowTest, automatic_export_follows_a_save_and_its_failure_is_said_not_hidden)
{
    // Profile flag 2 makes each save also write Auto.csv beside the file. Export profile 9 then
    // points at a profile that does not exist. The save still stores the edit and clears the
    // change mark, and exactly one message names the failed export and says the file was saved.
    const QString path = variant(QStringLiteral("Auto.LX3"), [](AddressFile& f) {
        f.header.setU8(AddressFileHeader::ProfileFlagsOff, 2); // CSV
    });
    ASSERT_TRUE(window.OpenFile(path));
    editFirstRecord(window);
    ASSERT_TRUE(window.SaveFile());
    EXPECT_TRUE(asker.asked.isEmpty());
    EXPECT_TRUE(bytesOf(dir.filePath(QStringLiteral("Auto.csv"))).contains("Aangepast, Anna"));

    // A profile number the profile file does not hold.
    window.file()->header.setU8(AddressFileHeader::ExportProfileOff, 9);
    editFirstRecord(window, QStringLiteral("Weer, Wim"));
    ASSERT_TRUE(window.SaveFile());
    EXPECT_FALSE(window.changes().hasUnsaved());
    EXPECT_EQ(LoadAddressFile(path).file->records.RecordAt(1).PrintStr(kNameField),
              QStringLiteral("Weer, Wim"));
    ASSERT_EQ(asker.asked.size(), 1);
    EXPECT_TRUE(asker.asked[0].text.contains(QStringLiteral("automatische export")));
    EXPECT_TRUE(asker.asked[0].text.contains(QStringLiteral("bewaard")));
}

// radio selects the two-way save-as choice: −1 picks nothing and saves nothing. 0 makes a copy
// with a new file id and leaves the source untouched. 1 moves the file: same id, source gone, and
// its last saved bytes become the backup of the new name.
TEST_F(MainWindowTest, save_as_makes_a_copy_or_moves_the_file_as_chosen)
{
    const QByteArray before = bytesOf(sample);
    for (const int choice : {-1, 0, 1}) {
        SCOPED_TRACE(choice);
        // Each choice gets its own settings, window and source file, so locks and recent lists
        // from one pass do not touch the next.
        TMyReg own(dir.filePath(QStringLiteral("als%1.ini").arg(choice + 1)));
        TestAsker ownAsker;
        TSDIAppForm w(own, &ownAsker);
        const QString from = dir.filePath(QStringLiteral("Bron%1.LX3").arg(choice + 1));
        ASSERT_TRUE(QFile::copy(sample, from));
        ASSERT_TRUE(w.OpenFile(from));
        editFirstRecord(w);
        const qint64 fileId = w.file()->header.fileId();
        const QString copy = dir.filePath(QStringLiteral("Kopie%1").arg(choice + 1));
        const QString lx3 = copy + QStringLiteral(".LX3");
        ownAsker.radio = choice; // -1: nothing chosen, as with Annuleren

        // The name has no extension, so .LX3 is added; on success the path, caption, recent list
        // and lock all follow the new name.
        EXPECT_EQ(w.SaveFileAs(copy), choice >= 0);

        ASSERT_EQ(ownAsker.asked.size(), 1);
        EXPECT_EQ(ownAsker.asked.constFirst().choices.size(), 2);
        if (choice < 0) {
            EXPECT_EQ(w.filePath(), from);
            EXPECT_FALSE(QFile::exists(lx3));
            EXPECT_TRUE(w.changes().hasUnsaved());
            continue;
        }
        EXPECT_EQ(w.filePath(), lx3);
        EXPECT_EQ(w.windowTitle(), QString(QStringLiteral("Kopie%1").arg(choice + 1)));
        EXPECT_FALSE(w.changes().hasUnsaved());
        EXPECT_EQ(w.recentFiles().value(0), lx3);
        EXPECT_TRUE(QFile::exists(LockFile::lockPathFor(lx3)));
        EXPECT_FALSE(QFile::exists(LockFile::lockPathFor(from)));
        LoadResult saved = LoadAddressFile(lx3);
        ASSERT_TRUE(saved.ok());
        EXPECT_EQ(saved.file->records.RecordAt(1).PrintStr(kNameField),
                  QStringLiteral("Aangepast, Anna"));
        if (choice == 0) {
            // A copy: a file of its own, the original untouched.
            EXPECT_NE(saved.file->header.fileId(), fileId);
            EXPECT_EQ(bytesOf(from), before);
        } else {
            // Moved: the same file under the new name, its last saved state as the backup.
            EXPECT_EQ(saved.file->header.fileId(), fileId);
            EXPECT_FALSE(QFile::exists(from));
            EXPECT_EQ(bytesOf(backupOf(lx3)), before);
        }
    }
}

class EncryptedFileTest : public MainWindowTest
{
protected:
    // Saves Geheim.LX3 with mode 3 and encryption under a known password. The prompt hook hands
    // out the scripted passwords in order and counts the calls; an empty script answers nullopt,
    // which stands for a cancelled prompt.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        LoadResult loaded = LoadAddressFile(sample);
        ASSERT_TRUE(loaded.ok());
        ProtectionRequest request;
        request.mode = 3;
        request.encrypt = true;
        request.password = request.passwordAgain = QStringLiteral("geheim");
        // The cheapest key derivation the reader accepts.
        ProtectionOutcome protection =
            applyProtection(*loaded.file, request, PasswordVerifier::kMinIterations);
        ASSERT_TRUE(protection.applied);
        path = dir.filePath(QStringLiteral("Geheim.LX3"));
        SaveOptions options;
        options.cipher = protection.cipher.get();
        ASSERT_TRUE(SaveAddressFile(*loaded.file, path, options).ok);
        window.setPasswordPrompt([this](const QString&) {
            ++prompted;
            return passwords.isEmpty() ? std::nullopt : passwords.takeFirst();
        });
    }

    QString path;
    QList<std::optional<QString>> passwords;
    int prompted = 0;
};

// A wrong password gives WrongPassword and a second prompt; the right one opens all 50 records.
// Saving keeps the file encrypted: the edited name is not in the raw bytes but reads back with the
// password.
TEST_F(EncryptedFileTest, wrong_password_is_asked_again_and_the_file_saves_encrypted)
{
    passwords = {QStringLiteral("fout"), QStringLiteral("geheim")};

    ASSERT_TRUE(window.OpenFile(path));

    EXPECT_EQ(prompted, 2);
    EXPECT_EQ(asker.codes(), QList<int>{int(MessageCode::WrongPassword)});
    EXPECT_EQ(window.file()->records.recordCount(), 50);
    editFirstRecord(window);
    ASSERT_TRUE(window.SaveFile());

    EXPECT_FALSE(bytesOf(path).contains("Aangepast"));
    ReadOptions options;
    options.password = [] { return std::optional<QString>(QStringLiteral("geheim")); };
    LoadResult again = LoadAddressFile(path, options);
    ASSERT_TRUE(again.ok()) << again.message.toStdString();
    EXPECT_TRUE(again.file->header.isEncrypted());
    EXPECT_EQ(again.file->records.RecordAt(1).PrintStr(kNameField),
              QStringLiteral("Aangepast, Anna"));
}

// Cancelling the prompt returns false without any message, and the window stays empty with the
// program name as caption.
TEST_F(EncryptedFileTest, cancelled_password_opens_nothing_and_says_nothing)
{
    passwords = {std::nullopt};

    EXPECT_FALSE(window.OpenFile(path));

    EXPECT_EQ(prompted, 1);
    EXPECT_TRUE(asker.asked.isEmpty());
    EXPECT_EQ(window.file(), nullptr);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Lumidex"));
}

} // namespace

namespace {

// Makes the row current and runs the Edit command, then returns the window's first TNewEdit child,
// or null if none was made. It waits until the screen is exposed so that focus and key tests work
// on it.
TNewEdit* openEditScreen(TSDIAppForm& w, int row)
{
    w.grid()->setCurrentRow(row);
    w.action(CommandId::Edit)->trigger();
    auto* screen = w.findChild<TNewEdit*>();
    if (screen)
        (void)QTest::qWaitForWindowExposed(screen);
    return screen;
}

} // namespace

// In a read-only second window the edit screen's name control is read-only. Typed keys and
// EindEdit(true) change nothing, New and Delete are off, and the grid refuses to edit the cell.
// The record, the change mark and the caption stay as they were.
TEST_F(MainWindowTest, read_only_file_refuses_edits_on_the_edit_screen_and_in_the_grid)
{
    ASSERT_TRUE(window.OpenFile(sample));
    TMyReg otherSettings(dir.filePath(QStringLiteral("tweede.ini")));
    TestAsker otherAsker;
    TSDIAppForm other(otherSettings, &otherAsker);
    ASSERT_TRUE(other.OpenFile(sample));
    ASSERT_TRUE(other.isReadOnly());
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    const QString before = other.file()->records.RecordAt(1).PrintStr(kNameField);

    TNewEdit* screen = openEditScreen(other, 1);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->isVisible());
    TMyComponent* name = screen->FindControl(kNameField);
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->IsReadOnly());
    auto* line = qobject_cast<QLineEdit*>(name->instance());
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isReadOnly());
    line->setFocus();
    QTest::keyClicks(line, QStringLiteral("XYZ"));
    screen->EindEdit(true);
    EXPECT_FALSE(screen->action(TNewEdit::Command::NewRecord)->isEnabled());
    EXPECT_FALSE(screen->action(TNewEdit::Command::DeleteRecord)->isEnabled());
    screen->close();

    RecordGridModel* model = other.grid()->gridModel();
    const QModelIndex cell = model->index(0, model->columns().columnOf(kNameField));
    EXPECT_FALSE(model->canEdit(cell));

    EXPECT_EQ(other.file()->records.RecordAt(1).PrintStr(kNameField), before);
    EXPECT_FALSE(other.changes().hasUnsaved());
    EXPECT_EQ(other.windowTitle(), QStringLiteral("Voorbeeld [alleen lezen]"));
}

// Focus is first put on the place field. A new record, made with F2 on the screen or with the main
// menu command, must add one record, show the new current record, and move focus to the first
// field, the name control.
TEST_F(MainWindowTest, new_record_starts_in_the_first_field_of_the_open_edit_screen)
{
    ASSERT_TRUE(window.OpenFile(sample));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TNewEdit* screen = openEditScreen(window, 1);
    ASSERT_NE(screen, nullptr);
    QWidget* first = screen->FindControl(kNameField)->instance();
    QWidget* place = screen->FindControl(kPlaatsField)->instance();
    const int records = window.file()->records.recordCount();

    // F2 typed on the edit screen, and the command of the main window's menu.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"f2_on_the_screen", [&] { QTest::keyClick(place, Qt::Key_F2); }},
        {"menu_command", [&] { window.action(CommandId::NewRecord)->trigger(); }},
    };
    int added = 0;
    // added counts the records made so far, so the expected total grows by one per pass.
    for (const auto& [name, addRecord] : ways) {
        screen->FocusVeld(kPlaatsField);
        ASSERT_EQ(QApplication::focusWidget(), place) << name;

        addRecord();
        // The short wait lets queued focus and screen updates happen before the checks.
        QTest::qWait(20);

        EXPECT_EQ(window.file()->records.recordCount(), records + ++added) << name;
        EXPECT_EQ(screen->shownIndex(), window.grid()->currentIndex()) << name;
        EXPECT_EQ(QApplication::focusWidget(), first) << name;
    }
    screen->close();
}

// The New dialog is answered by whenModal handlers. With no file open, the same-fields choice is
// off and the basic layout is preselected, which gives 9 fields, 1 record and an unnamed, changed
// file.
TEST_F(MainWindowTest, new_file_offers_three_choices_and_bewaren_asks_for_its_name)
{
    EXPECT_TRUE(window.action(CommandId::New)->isEnabled());
    // Without an open file the basic layout is chosen; the same fields cannot be.
    uitest::whenModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Nieuw bestand"));
        EXPECT_FALSE(
            uitest::withText<QRadioButton>(dialog, "&Dezelfde velden definitie als huidig bestand")
                ->isEnabled());
        EXPECT_TRUE(
            uitest::withText<QRadioButton>(dialog, "&Basis voor een adressenbestand")->isChecked());
        static_cast<QDialog*>(dialog)->accept();
    });
    window.action(CommandId::New)->trigger();
    ASSERT_NE(window.file(), nullptr);
    EXPECT_EQ(window.file()->fieldCount(), 9);
    EXPECT_EQ(window.file()->records.recordCount(), 1);
    EXPECT_TRUE(window.filePath().isEmpty());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Nieuw bestand*"));
    EXPECT_TRUE(window.changes().hasUnsaved());
    EXPECT_EQ(window.file()->settings.sortOptions(), GeneralSettings::kDefaultSortOptions);

    // Saving an unnamed file opens a file dialog. The handler picks the name, and the caption,
    // path and panel 4 then show it.
    const QString named = dir.filePath(QStringLiteral("Adressen.LX3"));
    uitest::whenModal([named](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        files->selectFile(named);
        static_cast<QDialog*>(files)->accept(); // the file dialog's own accept
    });
    ASSERT_TRUE(window.SaveFile());
    EXPECT_TRUE(QFile::exists(named));
    EXPECT_EQ(window.filePath(), named);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Adressen"));
    EXPECT_FALSE(window.changes().hasUnsaved());
    EXPECT_EQ(window.statusText(4), QStringLiteral("Bewaard: Adressen.LX3"));

    // With a file open the same fields are offered first; Cancel keeps the file.
    uitest::whenModal([](QWidget* dialog) {
        EXPECT_TRUE(
            uitest::withText<QRadioButton>(dialog, "&Dezelfde velden definitie als huidig bestand")
                ->isChecked());
        static_cast<QDialog*>(dialog)->reject();
    });
    window.action(CommandId::New)->trigger();
    EXPECT_EQ(window.filePath(), named);
    uitest::whenModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->accept(); });
    window.action(CommandId::New)->trigger();
    EXPECT_TRUE(window.filePath().isEmpty());
    EXPECT_EQ(window.file()->fieldCount(), 9);
    EXPECT_EQ(window.file()->records.recordCount(), 1);
}

// Panel 5 shows "N records", or "shown van all" with a filter on. The Filter command filters on
// the current cell's place. The expected count comes from counting the records with that exact
// place, so it holds for any sample value.
TEST_F(MainWindowTest, status_bar_counts_the_records_and_the_filtered_ones)
{
    ASSERT_TRUE(window.OpenFile(sample));
    const AddressFile& file = *window.file();
    const int all = file.records.recordCount();
    EXPECT_EQ(window.statusText(5), QStringLiteral("%1 records").arg(all));

    // The filter button on the place of the first record.
    RecordGridModel* model = window.grid()->gridModel();
    window.grid()->view()->setCurrentIndex(
        model->index(0, model->columns().columnOf(kPlaatsField)));
    const QString place =
        file.records.RecordAt(window.grid()->currentIndex()).PrintStr(kPlaatsField);
    int same = 0;
    for (int i = 1; i <= all; ++i)
        same += file.records.RecordAt(i).PrintStr(kPlaatsField) == place ? 1 : 0;
    window.action(CommandId::Filter)->trigger();
    ASSERT_TRUE(file.filter.isOn());
    EXPECT_EQ(window.statusText(5), QStringLiteral("%1 van %2").arg(same).arg(all));
}

// The file's edit settings: what opening a file, a new record and a double-click do.
TEST_F(MainWindowTest, opening_starts_where_the_file_asks_and_opens_the_edit_screen_if_set)
{
    // openByte is written to settings byte 23 and storage to the header's storage flags. From the
    // cases: 0x20 opens the edit screen, and 0x04 or 0x08 start at the last shown row.
    struct Case
    {
        const char* name;
        quint8 openByte; // settings byte 23
        quint8 storage;  // header storage flags
        bool screen;
        bool lastRecord;
    };
    const Case cases[] = {
        {"plain", 0x00, 0x00, false, false},
        {"screen", 0x20, 0x00, true, false},
        {"last_record", 0x00, 0x04, false, true},
        {"last_record_and_screen", 0x20, 0x08, true, true},
    };
    for (const Case& c : cases) {
        const QString path =
            variant(QString::fromLatin1(c.name) + QStringLiteral(".LX3"), [&](AddressFile& f) {
                f.settings.setU8(23, c.openByte);
                f.header.setU8(AddressFileHeader::StorageFlagsOff, c.storage);
            });
        TMyReg own(dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".ini")));
        TestAsker ownAsker;
        TSDIAppForm w(own, &ownAsker);
        ASSERT_TRUE(w.OpenFile(path)) << c.name;
        // The start position and edit screen come from the post-open tick. A second tick must not
        // move the grid again.
        invokeTimer(w, "postOpenTick");
        auto* screen = w.findChild<TNewEdit*>();
        EXPECT_EQ(screen && screen->isVisible(), c.screen) << c.name;
        const int last = w.grid()->gridModel()->recordRowCount();
        EXPECT_EQ(w.grid()->currentRow(), c.lastRecord ? last : 1) << c.name;
        if (screen) {
            EXPECT_EQ(screen->shownIndex(), w.grid()->currentIndex()) << c.name;
            screen->close();
        }
        invokeTimer(w, "postOpenTick");
        EXPECT_EQ(w.grid()->currentRow(), c.lastRecord ? last : 1) << c.name << ": once only";
    }
}

// Opening a template, a damaged file with a backup, and a file in a folder that may not be
// written: each ends in its own post-open step.
TEST_F(MainWindowTest, a_template_opens_as_a_new_unnamed_file_and_says_so)
{
    // The records are replaced by one new record and the header flag 0x02000000 is set. The test
    // names such a file a template: it opens unnamed, without the flag, with a fresh nonzero file
    // id and no recent entry or lock, and it opens the edit screen and says it is new. The
    // template file is not written.
    const QString path = variant(QStringLiteral("Sjabloon.LX3"), [](AddressFile& f) {
        f.records.reset(f.recordSize());
        f.records.InitNewRecord(f.records.AddRecord(), true);
        f.header.setFlags(f.header.flags() | 0x02000000);
    });
    const QByteArray before = bytesOf(path);

    ASSERT_TRUE(window.OpenFile(path));
    ASSERT_NE(window.file(), nullptr);
    EXPECT_TRUE(window.filePath().isEmpty());
    EXPECT_FALSE(window.file()->header.hasFlag(0x02000000));
    EXPECT_NE(window.file()->header.fileId(), 0);
    EXPECT_TRUE(window.recentFiles().isEmpty()) << "the template is not a file of the user's";
    EXPECT_FALSE(QFile::exists(LockFile::lockPathFor(path)));
    invokeTimer(window, "postOpenTick");
    auto* screen = window.findChild<TNewEdit*>();
    EXPECT_TRUE(screen && screen->isVisible());
    ASSERT_FALSE(asker.asked.isEmpty());
    EXPECT_EQ(asker.asked.last().text,
              QStringLiteral("Dit is een nieuw Lumidex bestand gebaseerd op een sjabloon."));
    EXPECT_EQ(bytesOf(path), before);

    // A flagged file with records of its own opens as itself.
    const QString filled = variant(QStringLiteral("Gevuld.LX3"), [](AddressFile& f) {
        f.header.setFlags(f.header.flags() | 0x02000000);
    });
    ASSERT_TRUE(window.OpenFile(filled));
    EXPECT_EQ(window.filePath(), QFileInfo(filled).absoluteFilePath());
}

TEST_F(MainWindowTest, a_file_that_cannot_be_read_offers_its_backup)
{
    // damage changes the sample's bytes before they are written under the case's name. variantBits
    // are the messagevariant bits the single question must carry, so a version failure also
    // carries kFileVersion.
    struct Case
    {
        const char* name;
        std::function<void(QByteArray&)> damage;
        int variantBits;
    };
    const Case cases[] = {
        {"Afgebroken", [](QByteArray& b) { b.truncate(b.size() / 2); },
         messagevariant::kBackupOffer},
        {"Versie",
         [](QByteArray& b) {
             b[AddressFileHeader::VersionOff] = 0;
             b[AddressFileHeader::FieldCountOff] = 0;
         },
         messagevariant::kBackupOffer | messagevariant::kFileVersion},
    };
    for (const Case& c : cases) {
        for (const MessageResult answer : {MessageResult::No, MessageResult::Yes}) {
            // The damaged file and a backup copied from the good sample are written again in each
            // pass, because a Yes pass may have used them.
            const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".LX3"));
            QByteArray bytes = bytesOf(sample);
            c.damage(bytes);
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
            out.close();
            QFile::remove(backupOf(path));
            ASSERT_TRUE(QFile::copy(sample, backupOf(path)));
            TMyReg own(dir.filePath(QStringLiteral("bak%1.ini").arg(int(answer))));
            TestAsker ownAsker;
            ownAsker.answers = {answer};
            TSDIAppForm w(own, &ownAsker);

            // One question offers the .bak. No leaves the window empty; Yes opens the backup's 50
            // records, and the post-open tick reports it in panel 4.
            EXPECT_EQ(w.OpenFile(path), answer == MessageResult::Yes) << c.name;
            ASSERT_EQ(ownAsker.asked.size(), 1) << c.name;
            EXPECT_EQ(ownAsker.asked[0].code & messagevariant::kMask, c.variantBits) << c.name;
            EXPECT_TRUE(ownAsker.asked[0].text.contains(QStringLiteral("(.bak) proberen?")));
            if (answer == MessageResult::No) {
                EXPECT_EQ(w.file(), nullptr) << c.name;
                continue;
            }
            ASSERT_NE(w.file(), nullptr) << c.name;
            EXPECT_EQ(w.file()->records.recordCount(), 50) << c.name;
            invokeTimer(w, "postOpenTick");
            EXPECT_TRUE(w.statusText(4).startsWith(QStringLiteral("Back-up bestand geopend")))
                << c.name;
        }
    }
}

// The probe reports every folder as not writable, so the file opens read-only, with Save off and
// Save As on. The first post-open tick offers a copy once, and the RemoveProtection command asks
// the same question.
TEST_F(MainWindowTest, a_file_in_a_folder_that_may_not_be_written_is_read_only_and_offers_a_copy)
{
    window.setFolderWritableProbe([](const QString&) { return false; });
    ASSERT_TRUE(window.OpenFile(sample));
    EXPECT_TRUE(window.isReadOnly());
    EXPECT_TRUE(window.windowTitle().contains(QStringLiteral("[alleen lezen]")));
    EXPECT_TRUE(window.action(CommandId::SaveAs)->isEnabled());
    EXPECT_FALSE(window.action(CommandId::Save)->isEnabled());

    asker.answers = {MessageResult::No};
    invokeTimer(window, "postOpenTick");
    ASSERT_EQ(asker.asked.size(), 1);
    EXPECT_TRUE(
        asker.asked[0].text.startsWith(QStringLiteral("Dit bestand staat in een beveiligde map")));
    invokeTimer(window, "postOpenTick");
    EXPECT_EQ(asker.asked.size(), 1) << "offered once after opening";

    // The protection command leads to the same copy.
    ASSERT_TRUE(window.action(CommandId::RemoveProtection)->isVisible());
    asker.answers = {MessageResult::No};
    window.action(CommandId::RemoveProtection)->trigger();
    ASSERT_EQ(asker.asked.size(), 2);
    EXPECT_EQ(asker.asked[1].text, asker.asked[0].text);
}

TEST_F(MainWindowTest, edit_settings_of_the_file_reach_the_edit_screen_and_the_grid)
{
    // Byte 1 bit 0x04: no edit screen on a double-click; byte 4: Esc closes (bits 6..7 = 1),
    // PgDn on the last record adds one (0x01), F2 stays in the grid (0x20).
    const QString path = variant(QStringLiteral("Instellingen.LX3"), [](AddressFile& f) {
        f.settings.setU8(1, f.settings.u8(1) | 0x04);
        f.settings.setU8(4, 0x40 | 0x20 | 0x01);
    });
    ASSERT_TRUE(window.OpenFile(path));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTableView* view = window.grid()->view();
    const QModelIndex cell = view->model()->index(0, 1);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QTest::qWait(20);
    auto* screen = window.findChild<TNewEdit*>();
    EXPECT_FALSE(screen && screen->isVisible()) << "double-click is switched off";

    const int records = window.file()->records.recordCount();
    window.action(CommandId::NewRecord)->trigger();
    EXPECT_EQ(window.file()->records.recordCount(), records + 1);
    screen = window.findChild<TNewEdit*>();
    EXPECT_FALSE(screen && screen->isVisible()) << "a new record stays in the grid";

    // recordRowCount() − 1 is the row before the new empty record. The first PgDn moves onto that
    // empty record without adding one. After text is typed, PgDn on the last record adds one, for
    // records + 2 in all.
    screen = openEditScreen(window, window.grid()->gridModel()->recordRowCount() - 1);
    ASSERT_NE(screen, nullptr);
    // The record before the new one is filled, the new one is empty: PgDn moves onto the
    // empty last record and adds nothing more there.
    QWidget* name = screen->FindControl(kNameField)->instance();
    QTest::keyClick(name, Qt::Key_PageDown);
    EXPECT_EQ(screen->shownIndex(), window.file()->records.LastRow());
    QTest::keyClicks(screen->FindControl(kNameField)->instance(), QStringLiteral("Nieuw"));
    QTest::keyClick(screen->FindControl(kNameField)->instance(), Qt::Key_PageDown);
    EXPECT_EQ(window.file()->records.recordCount(), records + 2) << "PgDn at the end adds one";

    QTest::keyClicks(screen->FindControl(kNameField)->instance(), QStringLiteral("x"));
    QTest::keyClick(screen->FindControl(kNameField)->instance(), Qt::Key_Escape);
    QTest::qWait(20);
    EXPECT_FALSE(screen->isVisible()) << "Esc closes at once, also while typing";
}

// Typing "Mulder" while the Arnhem filter hides that name can ask once per letter, so six answers
// are scripted. No keeps the filter on. Yes turns it off (menu check included), and the grid lands
// on a record whose name starts with Mulder.
TEST_F(MainWindowTest, quick_search_missing_in_the_filter_offers_to_switch_it_off)
{
    for (const MessageResult answer : {MessageResult::No, MessageResult::Yes}) {
        TMyReg own(dir.filePath(QStringLiteral("zoek%1.ini").arg(int(answer))));
        TestAsker ownAsker;
        TSDIAppForm w(own, &ownAsker);
        w.start({sample, QStringLiteral("plaats"), QStringLiteral("Arnhem")});
        invokeTimer(w, "postOpenTick");
        ASSERT_TRUE(w.file()->filter.isOn());
        ASSERT_TRUE(w.action(CommandId::Filter)->isChecked());
        QTableView* view = w.grid()->view();
        view->setCurrentIndex(
            view->model()->index(0, w.grid()->gridModel()->columns().columnOf(kNameField)));
        ownAsker.answers = QList<MessageResult>(6, answer); // each typed letter searches

        QTest::keyClicks(view, QStringLiteral("Mulder"));
        QTest::qWait(20);

        ASSERT_FALSE(ownAsker.asked.isEmpty());
        EXPECT_TRUE(ownAsker.asked.constFirst().text.contains(QStringLiteral("niet gevonden!")));
        const bool off = answer == MessageResult::Yes;
        EXPECT_EQ(w.file()->filter.isOn(), !off);
        EXPECT_EQ(w.action(CommandId::Filter)->isChecked(), !off);
        if (off)
            EXPECT_TRUE(w.file()
                            ->records.RecordAt(w.grid()->currentIndex())
                            .PrintStr(kNameField)
                            .startsWith(QStringLiteral("Mulder")));
    }
}

TEST_F(MainWindowTest, a_value_that_is_not_unique_can_take_the_user_to_the_record_holding_it)
{
    // Flags1 bit 0x02 on the place field makes its values checked for uniqueness; the "niet uniek"
    // question below comes from it.
    const QString path = variant(QStringLiteral("Uniek.LX3"), [](AddressFile& f) {
        FieldDef& d = f.fields.at(kPlaatsField);
        d.setU8(FieldDef::Flags1Off, d.flags1() | 0x02);
    });
    ASSERT_TRUE(window.OpenFile(path));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TNewEdit* screen = openEditScreen(window, 1);
    ASSERT_NE(screen, nullptr);
    const int first = window.grid()->currentIndex();
    // "Arnhem" is the place of one other record only.
    int holder = -1;
    // holder ends up as the last record whose place is Arnhem; the test's comment says there is
    // just one such record.
    for (int i = 1; i < window.file()->records.count(); ++i)
        if (window.file()->records.RecordAt(i).PrintStr(kPlaatsField) == QStringLiteral("Arnhem"))
            holder = i;
    ASSERT_GT(holder, 0);

    // Yes keeps the typed value. With the box ticked, the grid and the edit screen also jump to
    // the record that already held it.
    asker.answers = {MessageResult::Yes};
    asker.tickCheckBox = true;
    auto* place = qobject_cast<QLineEdit*>(screen->FindControl(kPlaatsField)->instance());
    ASSERT_NE(place, nullptr);
    screen->FocusVeld(kPlaatsField);
    place->selectAll();
    QTest::keyClicks(place, QStringLiteral("Arnhem"));
    screen->EindEdit(true);
    QTest::qWait(20);

    ASSERT_EQ(asker.asked.size(), 1);
    EXPECT_TRUE(asker.asked.constFirst().text.contains(QStringLiteral("niet uniek")));
    EXPECT_EQ(window.file()->records.RecordAt(first).PrintStr(kPlaatsField),
              QStringLiteral("Arnhem"))
        << "Yes accepts the value";
    EXPECT_EQ(window.grid()->currentIndex(), holder);
    EXPECT_EQ(screen->shownIndex(), holder);
    screen->close();
}

TEST_F(MainWindowTest, lifting_read_only_protection_asks_the_password_and_keeps_it_for_the_save)
{
    // Mode 2 with a password opens read-only and, since nothing is written, without a lock.
    // Lifting asks for the password: a wrong one gives WrongPassword and stays read-only. The
    // right one makes the file writable, locked and editable, and saving brings the protection
    // back.
    const QString path = variant(QStringLiteral("Alleenlezen.LX3"), [](AddressFile& f) {
        ProtectionRequest request;
        request.mode = 2;
        request.password = request.passwordAgain = QStringLiteral("sleutel");
        ASSERT_TRUE(applyProtection(f, request, PasswordVerifier::kMinIterations).applied);
    });
    QList<std::optional<QString>> passwords = {QStringLiteral("fout"), QStringLiteral("sleutel")};
    QStringList shownTexts;
    window.setPasswordPrompt([&](const QString& what) {
        shownTexts << what;
        return passwords.takeFirst();
    });
    ASSERT_TRUE(window.OpenFile(path));
    ASSERT_TRUE(window.isReadOnly());
    EXPECT_FALSE(QFile::exists(LockFile::lockPathFor(path))) << "never written, so not locked";
    QAction* lift = window.action(CommandId::RemoveProtection);
    ASSERT_TRUE(lift->isVisible() && lift->isEnabled());

    lift->trigger();
    EXPECT_EQ(asker.codes(), QList<int>{int(MessageCode::WrongPassword)});
    EXPECT_TRUE(window.isReadOnly());

    lift->trigger();
    EXPECT_EQ(shownTexts, QStringList(2, QStringLiteral("Volledige toegang")));
    EXPECT_FALSE(window.isReadOnly());
    EXPECT_TRUE(QFile::exists(LockFile::lockPathFor(path))) << "writable now, so locked";
    EXPECT_TRUE(window.action(CommandId::NewRecord)->isEnabled());

    editFirstRecord(window);
    ASSERT_TRUE(window.SaveFile());
    LoadResult saved = LoadAddressFile(path);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.file->header.protectionMode(), 2) << "the protection comes back on save";
    EXPECT_EQ(saved.file->records.RecordAt(1).PrintStr(kNameField),
              QStringLiteral("Aangepast, Anna"));
}

TEST_F(MainWindowTest, header_panel_shows_fixed_texts_and_follows_the_record_with_field_codes)
{
    // Bit 0x01 of settings byte 22 turns the header panel on. KOP entry 0 is the fixed left text;
    // entry 2 is the right text, whose {V6} is filled with the current record's place each time
    // the row changes.
    const QString path = variant(QStringLiteral("Koptekst.LX3"), [](AddressFile& f) {
        f.settings.setU8(22, f.settings.u8(22) | 0x01);
        f.options.SetData(QStringLiteral("KOP"), 0, QStringLiteral("Adressen"));
        f.options.SetData(QStringLiteral("KOP"), 2, QStringLiteral("Woont in {V6}"));
    });
    ASSERT_TRUE(window.OpenFile(path));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* left = window.findChild<QLabel*>(QStringLiteral("headerLeft"));
    auto* right = window.findChild<QLabel*>(QStringLiteral("headerRight"));
    ASSERT_TRUE(left && right);
    EXPECT_TRUE(left->isVisible());
    for (const int row : {1, 4}) {
        window.grid()->setCurrentRow(row);
        const TGegevens& rec = window.file()->records.RecordAt(window.grid()->currentIndex());
        EXPECT_EQ(left->text(), QStringLiteral("Adressen")) << row;
        EXPECT_EQ(right->text(), QStringLiteral("Woont in ") + rec.PrintStr(kPlaatsField)) << row;
    }

    // Switched off, or without texts, the panel is not there.
    const QString off = variant(QStringLiteral("Zonder.LX3"), [](AddressFile& f) {
        f.options.SetData(QStringLiteral("KOP"), 0, QStringLiteral("Adressen"));
    });
    ASSERT_TRUE(window.OpenFile(off));
    EXPECT_FALSE(left->isVisible());
}

TEST_F(MainWindowTest, selecting_a_date_cell_shows_the_long_date_in_the_status_bar)
{
    ASSERT_TRUE(window.OpenFile(sample));
    QTableView* view = window.grid()->view();
    // Field 3 holds a date. Making its row-0 cell current puts the long Dutch form of that date in
    // panel 4.
    const int column = window.grid()->gridModel()->columns().columnOf(3); // "Geb. Datum"
    ASSERT_GT(column, 0);
    view->setCurrentIndex(view->model()->index(0, column));
    // The first record was born on 8 April 1993.
    EXPECT_TRUE(window.statusText(4).startsWith(QStringLiteral("donderdag 8 april 1993")))
        << window.statusText(4).toStdString();
}

// Save As with a text extension exports through the export dialog instead of saving. The hook
// records each dialog's title. The CSV gets a header line of quoted names and a line per record,
// and the open file keeps its path.
TEST_F(MainWindowTest, save_as_a_text_type_exports_the_records_through_the_export_dialog)
{
    ASSERT_TRUE(window.OpenFile(sample));
    QStringList titles;
    window.setExportDialogHook([&](ExportDialog& d) { titles << d.windowTitle(); });

    const QString csv = dir.filePath(QStringLiteral("Adressen.csv"));
    ASSERT_TRUE(window.SaveFileAs(csv));
    const QList<QByteArray> lines = bytesOf(csv).split('\n');
    ASSERT_GE(lines.size(), 51);
    EXPECT_TRUE(lines.at(0).contains("\"Naam\",")) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).contains("Boer, Gijs")) << lines.at(1).toStdString();
    EXPECT_EQ(window.filePath(), sample) << "an export leaves the open file as it is";

    // Only the selected records, to HTML.
    window.file()->records.RecordAt(2).SetSelected(true);
    window.setExportDialogHook([&](ExportDialog& d) {
        titles << d.windowTitle();
        auto* selection = d.findChild<QRadioButton*>();
        ASSERT_TRUE(selection && selection->isEnabled() && selection->isChecked());
    });
    const QString html = dir.filePath(QStringLiteral("Selectie.html"));
    ASSERT_TRUE(window.SaveFileAs(html));
    const QByteArray page = bytesOf(html);
    EXPECT_TRUE(page.contains("<table"));
    EXPECT_TRUE(page.contains(window.file()->records.RecordAt(2).PrintStr(kNameField).toUtf8()));
    EXPECT_FALSE(page.contains("Boer, Gijs"));
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Naar tekstbestand exporteren"),
                                   QStringLiteral("HTML bestand")}));
}

TEST_F(MainWindowTest, opening_a_text_file_imports_it_as_a_new_file_or_into_the_open_one)
{
    const QString csv = dir.filePath(QStringLiteral("Nieuw.csv"));
    {
        QFile out(csv);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("Naam;Plaats;Aantal\r\n\"Jansen, Piet\";Delft;3\r\nVries, An de;Ede;12\r\n");
    }
    // As a new file: a field per column, named from the first line, and a record per row.
    window.setImportDialogHook([](ImportDialog& d) {
        EXPECT_EQ(d.preview()->rowCount(), 2);
        EXPECT_EQ(d.preview()->columnCount(), 3);
        ASSERT_NE(d.preview()->horizontalHeaderItem(0), nullptr);
        EXPECT_EQ(d.preview()->horizontalHeaderItem(0)->text(), QStringLiteral("Naam"));
        d.choose(ImportDialog::NewFile);
    });
    ASSERT_TRUE(window.OpenFile(csv));
    ASSERT_NE(window.file(), nullptr);
    EXPECT_EQ(window.file()->fieldCount(), 3);
    EXPECT_EQ(window.file()->records.recordCount(), 2);
    EXPECT_EQ(window.file()->records.RecordAt(1).PrintStr(1), QStringLiteral("Jansen, Piet"));
    EXPECT_TRUE(window.filePath().isEmpty()) << "a new file, not yet saved";
    EXPECT_TRUE(window.changes().hasUnsaved());

    // Into the open sample: the columns go to the fields of the same name.
    TMyReg own(dir.filePath(QStringLiteral("import.ini")));
    TestAsker ownAsker;
    TSDIAppForm w(own, &ownAsker);
    ASSERT_TRUE(w.OpenFile(sample));
    const int before = w.file()->records.recordCount();
    // Append adds the rows to the open sample, matching columns to fields of the same name; Naam
    // and Plaats fill the name and place fields. Cancelled imports nothing and makes OpenFile
    // return false.
    w.setImportDialogHook([](ImportDialog& d) { d.choose(ImportDialog::Append); });
    ASSERT_TRUE(w.OpenFile(csv));
    ASSERT_EQ(w.file()->records.recordCount(), before + 2);
    const TGegevens& added = w.file()->records.RecordAt(w.file()->records.LastRow());
    EXPECT_EQ(added.PrintStr(kNameField), QStringLiteral("Vries, An de"));
    EXPECT_EQ(added.PrintStr(kPlaatsField), QStringLiteral("Ede"));
    EXPECT_TRUE(w.changes().hasUnsaved());
    EXPECT_EQ(w.grid()->gridModel()->recordRowCount(), before + 2);

    // Annuleren changes nothing.
    w.setImportDialogHook([](ImportDialog& d) { d.choose(ImportDialog::Cancelled); });
    EXPECT_FALSE(w.OpenFile(csv));
    EXPECT_EQ(w.file()->records.recordCount(), before + 2);
}

// "Toevoegen ..." goes through the mapping dialog: a column is paired with a field by hand,
// the pair's field becomes the key, and rows merge into the records with that key.
TEST_F(MainWindowTest, mapping_dialog_pairs_columns_and_merges_on_a_key)
{
    // The CSV has one row whose name equals record 1's and whose place is Zwolle. No column name
    // matches a field, so the pairs are made by hand. The first pair becomes the key, shown with "
    // <!>". With found-box index 0, the row is merged into record 1: no record is added and its
    // place becomes Zwolle.
    ASSERT_TRUE(window.OpenFile(sample));
    const int before = window.file()->records.recordCount();
    const QString name = window.file()->records.RecordAt(1).PrintStr(kNameField);
    const QString csv = dir.filePath(QStringLiteral("Merge.csv"));
    {
        QFile out(csv);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QStringLiteral("Wie;Woonplaats\r\n\"%1\";Zwolle\r\n").arg(name).toUtf8());
    }
    window.setImportDialogHook([](ImportDialog& d) { d.choose(ImportDialog::Append); });
    QStringList pairs;
    window.setImportMappingHook([&](ImportMappingDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Gegevens importeren"));
        EXPECT_EQ(d.pairList()->count(), 0); // no equal names
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("guidance"))->text(),
                  QStringLiteral("Selecteer een bron veld."));
        // Makes the list item with exactly this text current, and fails the test if there is none.
        const auto pick = [](QListWidget* list, const QString& text) {
            const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
            ASSERT_FALSE(found.isEmpty()) << text.toStdString();
            list->setCurrentItem(found.first());
        };
        pick(d.sourceList(), QStringLiteral("Wie"));
        pick(d.targetList(), window.file()->plainFieldName(kNameField).trimmed());
        d.importButton()->click();
        pick(d.sourceList(), QStringLiteral("Woonplaats"));
        pick(d.targetList(), window.file()->plainFieldName(kPlaatsField).trimmed());
        d.importButton()->click();
        EXPECT_EQ(d.sourceList()->count(), 0); // each source once
        d.pairList()->setCurrentRow(0);
        d.keyButton()->click();
        for (int i = 0; i < d.pairList()->count(); ++i)
            pairs << d.pairList()->item(i)->text();
        d.foundBox()->setCurrentIndex(0);
        d.accept();
    });
    ASSERT_TRUE(window.OpenFile(csv));
    ASSERT_EQ(pairs.size(), 2);
    EXPECT_TRUE(pairs[0].startsWith(QStringLiteral("Wie » "))) << pairs[0].toStdString();
    EXPECT_TRUE(pairs[0].endsWith(QStringLiteral(" <!>")));
    EXPECT_EQ(window.file()->records.recordCount(), before);
    EXPECT_EQ(window.file()->records.RecordAt(1).PrintStr(kPlaatsField), QStringLiteral("Zwolle"));

    // Cancelling the mapping dialog imports nothing.
    window.setImportMappingHook([](ImportMappingDialog& d) { d.reject(); });
    EXPECT_FALSE(window.OpenFile(csv));
    EXPECT_EQ(window.file()->records.recordCount(), before);
}

// The HTML export asks the height of pictures; the width follows it while automatic.
TEST(ExportDialogHtml, picture_height_and_width)
{
    // The HTML export starts with a picture height of 24 and a width of 0. While the check box is
    // ticked, the width box follows the height: 40 gives 40. Unticked, the width is set on its
    // own. A text export has no picture boxes.
    ExportDialog dialog(ExportFormat::Html, QStringLiteral("lijst.html"), false);
    EXPECT_EQ(dialog.settings().pictureHeight, 24);
    EXPECT_EQ(dialog.settings().pictureWidth, 0);
    const QList<QSpinBox*> boxes = dialog.findChildren<QSpinBox*>();
    ASSERT_EQ(boxes.size(), 2);
    boxes[0]->setValue(40);
    EXPECT_EQ(boxes[1]->value(), 40);
    dialog.findChild<QCheckBox*>()->setChecked(false);
    boxes[1]->setValue(60);
    EXPECT_EQ(dialog.settings().pictureHeight, 40);
    EXPECT_EQ(dialog.settings().pictureWidth, 60);
    ExportDialog text(ExportFormat::Txt, QStringLiteral("lijst.txt"), false);
    EXPECT_TRUE(text.findChildren<QSpinBox*>().isEmpty());
}

// Paste with a table of text on the clipboard goes through the import dialog, under its paste
// title. Append adds both rows, the last one ending with place Venlo.
TEST_F(MainWindowTest, pasting_a_table_of_text_imports_it)
{
    ASSERT_TRUE(window.OpenFile(sample));
    const int before = window.file()->records.recordCount();
    QApplication::clipboard()->setText(
        QStringLiteral("Naam;Plaats\r\nKlaassen, Rob;Zwolle\r\nMaas, Eva;Venlo\r\n"));
    QString title;
    window.setImportDialogHook([&](ImportDialog& d) {
        title = d.windowTitle();
        d.choose(ImportDialog::Append);
    });

    window.action(CommandId::Paste)->trigger();

    EXPECT_EQ(title, QStringLiteral("Plakken van klembord…"));
    ASSERT_EQ(window.file()->records.recordCount(), before + 2);
    EXPECT_EQ(
        window.file()->records.RecordAt(window.file()->records.LastRow()).PrintStr(kPlaatsField),
        QStringLiteral("Venlo"));
}
