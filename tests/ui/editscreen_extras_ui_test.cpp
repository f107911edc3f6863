/*
 * UI tests for the record edit screen opened from the main window. SetUp builds a small address
 * file with four fields, two pages, a background picture and two named records, then saves it into
 * a temporary directory. open() loads that file, selects the first record and triggers the Edit
 * command. Each test then drives the screen, its placement mode, the settings dialog or the
 * filter, and checks the stored options and record values through window.file(). The fixture's
 * asker collects every message the window shows, so tests can count refusals and read their text.
 */
#include "ui/mainwindow.h"

#include "core/addressfile.h"
#include "core/messagecatalogue.h"
#include "edit/editlayout.h"
#include "recordtestfile.h"
#include "storage/addressfilewriter.h"
#include "storage/programsettings.h"
#include "ui/bsopties.h"
#include "ui/editcontrols.h"
#include "ui/newedit.h"
#include "ui/placementmode.h"
#include "ui/recordgrid.h"
#include "ui/recordgridmodel.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "uitestsupport.h"

namespace {

constexpr int kName = 1;  // text
constexpr int kFile = 2;  // text that holds a file name
constexpr int kNotes = 3; // large text that holds file names
constexpr int kDate = 4;  // date filled with today in a new record, on the second page

class EditScreenExtrasTest : public ::testing::Test
{
protected:
    // Builds and saves the file each test opens. Because ASSERT_* returns from SetUp on failure, a
    // failed step ends the test before its body runs.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Fields 1 to 4 are the ones configured below. The meaning of the arguments lies with
        // makeTestFile.
        auto file = makeTestFile({0, 0, 7, 33}, 2);
        // Each field gets a key equal to its index, its own grid column and x = 50. Its y is 10 +
        // 20 * f, which gives 30, 50, 70 and 90, so no two fields overlap.
        for (int f = 1; f <= 4; ++f) {
            FieldDef& d = file->fields.at(f);
            d.setKey(f);
            d.setU8(FieldDef::GridColumnOff, quint8(f));
            d.setU16(FieldDef::PosXOff, 50);
            d.setU16(FieldDef::PosYOff, quint16(10 + 20 * f));
        }
        file->fields.at(kFile).setU8(FieldDef::Flags1Off, 0x20);
        file->fields.at(kFile).setWidth(250);
        file->fields.at(kNotes).setU8(FieldDef::Flags1Off, 0x20);
        file->fields.at(kNotes).setI32(FieldDef::Value32Off, 3);
        // Keys 1 to 4 are taken, so the next free key is 5.
        file->settings.setNextFieldKey(5);
        qint32 nextKey = 5;
        file->options.SetOptie5(file->fields, nextKey, kDate, 0x04);
        // Positions laid out at half the screen's resolution.
        file->header.setI32(AddressFileHeader::ResolutionOff, 48);
        file->options.SetData(QStringLiteral("sTBB"), 0, QStringLiteral("0;1;2;"));
        file->options.SetData(QStringLiteral("TBB"), 1, QStringLiteral("Adres {V1};hint\t0\t"));
        file->options.SetData(QStringLiteral("TBB"), 2, QStringLiteral("Overig\t0\t"));
        file->options.SetData(QStringLiteral("TSC"), 1, QStringLiteral("2;1;0;0;2;0;0;3;0;0;"));
        file->options.SetData(QStringLiteral("TSC"), 2, QStringLiteral("2;4;0;0;"));
        // The 40x20 size matters: the settings test expects exactly this size once the picture is
        // shown at its original size.
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // The BSA option below names the picture relative to the file, so it is saved next to
        // extra.LX3 in the same directory.
        ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("achtergrond.png"))));
        file->options.SetData(QStringLiteral("BSA"), 0,
                              QStringLiteral("3\t0\t0\t0\t0\t0\tachtergrond.png"));
        file->records.RecordAt(1).SetVeldStr(kName, QStringLiteral("Jansen"));
        file->records.RecordAt(2).SetVeldStr(kName, QStringLiteral("Pietersen"));
        ASSERT_TRUE(SaveAddressFile(*file, path, SaveOptions{}).ok);
    }
    // Leaves `screen` pointing at the visible edit screen for the first record. Every test body
    // except the filter tests relies on this.
    void open()
    {
        ASSERT_TRUE(window.OpenFile(path));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Row 1 must be current before Edit fires, because the screen edits the current record.
        window.grid()->setCurrentRow(1);
        window.action(CommandId::Edit)->trigger();
        screen = window.findChild<TNewEdit*>();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(screen->isVisible());
    }
    // Imitates dragging local files onto a field's widget. Both events are sent synchronously, so
    // the record already holds any accepted value when this returns.
    void drop(int field, const QStringList& files)
    {
        QWidget* target = screen->FindControl(field)->instance();
        QList<QUrl> urls;
        for (const QString& f : files)
            urls << QUrl::fromLocalFile(f);
        // The MIME data lives on the stack and outlives both events, since sendEvent does not
        // return until the event is handled.
        QMimeData mime;
        mime.setUrls(urls);
        const QPointF at(5, 5);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &dropped);
    }

    // Declaration order matters: `path` and `settings` call dir.filePath, so `dir` must be built
    // first. `window` takes `settings` and `asker`, so both must exist before it.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("extra.LX3"));
    TMyReg settings{dir.filePath(QStringLiteral("lumidex.ini"))};
    uitest::Answers asker;
    TSDIAppForm window{settings, &asker};
    TNewEdit* screen = nullptr;
};

TEST_F(EditScreenExtrasTest, built_with_rescaled_positions_caption_codes_and_picture)
{
    open();
    // The screen's vertical DPI is the target resolution. The stored 48 is rescaled to it.
    const int dpi = screen->logicalDpiY();
    ASSERT_GT(dpi, 48);
    const int x = editlayout::scaledPosition(50, 48, dpi);
    // Opening the screen writes the scaled x back into the field definition and the screen's DPI
    // into the header, so the file now matches the screen.
    EXPECT_EQ(window.file()->fields.at(kName).u16(FieldDef::PosXOff), x);
    EXPECT_EQ(screen->FindControl(kName)->instance()->x(), x);
    EXPECT_EQ(window.file()->header.i32(AddressFileHeader::ResolutionOff), dpi);

    ASSERT_EQ(screen->pageCount(), 2);
    EXPECT_TRUE(screen->pageCaption(0).startsWith(QStringLiteral("Adres Jansen")));
    // Changing the current row alone updates the first page caption, so the caption tracks the
    // record shown.
    window.grid()->setCurrentRow(2);
    EXPECT_TRUE(screen->pageCaption(0).startsWith(QStringLiteral("Adres Pietersen")));

    // "Oprekken" on every page: the picture fills each page behind the fields.
    const QList<QLabel*> pictures =
        screen->findChildren<QLabel*>(QStringLiteral("backgroundPicture"));
    // One picture label for each of the two pages.
    ASSERT_EQ(pictures.size(), 2);
    for (QLabel* p : pictures) {
        EXPECT_FALSE(p->pixmap().isNull());
        EXPECT_EQ(p->pos(), QPoint(0, 0));
    }
}

TEST_F(EditScreenExtrasTest, dropped_files_go_to_the_control_under_the_mouse)
{
    open();
    // Neither file is created. The drop passes only their paths.
    const QString a = dir.filePath(QStringLiteral("a.txt"));
    const QString b = dir.filePath(QStringLiteral("b.txt"));
    drop(kFile, {a});
    // The field stores the dropped path in native separator form, and the record is marked as
    // unsaved.
    EXPECT_EQ(window.file()->records.RecordAt(1).PrintStr(kFile), QDir::toNativeSeparators(a));
    EXPECT_TRUE(window.changes().hasUnsaved());

    // Two files on a one-line field: refused with message 359, the value stays.
    asker.asked.clear();
    drop(kFile, {a, b});
    ASSERT_EQ(asker.asked.size(), 1);
    EXPECT_TRUE(asker.asked[0].text.startsWith(QStringLiteral("Teveel bestanden geselecteerd!")));
    EXPECT_EQ(window.file()->records.RecordAt(1).PrintStr(kFile), QDir::toNativeSeparators(a));

    // A multi-line field takes them all, one per line.
    drop(kNotes, {a, b});
    // The test checks only that both paths appear, not their order or separator.
    const QString notes = window.file()->records.RecordAt(1).PrintStr(kNotes);
    EXPECT_TRUE(notes.contains(QDir::toNativeSeparators(a)));
    EXPECT_TRUE(notes.contains(QDir::toNativeSeparators(b)));
    // A field that takes no file names is left alone.
    drop(kName, {a});
    EXPECT_EQ(window.file()->records.RecordAt(1).PrintStr(kName), QStringLiteral("Jansen"));
}

TEST_F(EditScreenExtrasTest, a_new_record_gets_today)
{
    open();
    screen->runCommand(TNewEdit::Command::NewRecord);
    // The file has two records, so the new one becomes record 3 and is current.
    const int index = window.grid()->currentIndex();
    ASSERT_EQ(index, 3);
    // The date is stored as yyyyMMdd text.
    EXPECT_EQ(window.file()->records.RecordAt(index).VeldStr(kDate).toText(),
              QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
}

TEST_F(EditScreenExtrasTest, fields_move_to_another_page_and_lines_are_added)
{
    open();
    // The same command turns placement mode on here and off again below.
    screen->runCommand(TNewEdit::Command::Placement);
    ASSERT_TRUE(screen->isPlacementMode());
    PlacementLayer* layer = screen->placementLayer();
    ASSERT_NE(layer, nullptr);
    layer->setSelection({screen->FindControl(kFile)});
    // Page index 1 is the second page, where the date field already sits.
    ASSERT_TRUE(screen->moveSelectionToPage(1));
    // The first shape added in this file gets number 1.
    const int line = screen->addShape(TMyBevel::HorizontalLine);
    ASSERT_EQ(line, 1);
    // The layout is written to the options when placement mode ends, which is why the checks come
    // after this call.
    screen->runCommand(TNewEdit::Command::Placement);
    ASSERT_FALSE(screen->isPlacementMode());
    const TMynData& options = window.file()->options;
    EXPECT_TRUE(options.value(QStringLiteral("TSC"), 2).contains(QStringLiteral(";2;")));
    EXPECT_FALSE(options.value(QStringLiteral("TSC"), 1).contains(QStringLiteral(";2;")));
    EXPECT_TRUE(options.value(QStringLiteral("BVL"), 1).startsWith(QStringLiteral("2\t")));

    // Built again, the field sits on the second page.
    screen->close();
    // Closing and editing again rebuilds the screen from the stored options. This shows the move
    // was saved and was not just applied to the live widgets.
    window.action(CommandId::Edit)->trigger();
    screen = window.findChild<TNewEdit*>();
    QWidget* w = screen->FindControl(kFile)->instance();
    EXPECT_TRUE(screen->ActiveScrollBox(1)->widget()->isAncestorOf(w));
}

TEST_F(EditScreenExtrasTest, settings_dialog_stores_and_the_screen_follows)
{
    open();
    screen->runCommand(TNewEdit::Command::Placement);
    // Registered before editScreenSettings opens the dialog modally. The callback runs while the
    // dialog is open.
    uitest::whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<TBSopties*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->pictureFile()->text(), QStringLiteral("achtergrond.png"));
        dialog->pictureStyle()->setCurrentIndex(5); // "Originele afmeting"
        dialog->labelText()->setText(QStringLiteral("Welkom"));
        EXPECT_TRUE(dialog->addLabel());
        // A third page "Notities".
        ASSERT_EQ(dialog->tabList()->count(), 2);
        dialog->tabName()->setText(QStringLiteral("Notities"));
        uitest::withText<QPushButton>(dialog, "Item Toevoegen")->click();
        EXPECT_EQ(dialog->tabList()->count(), 3);
        uitest::withText<QPushButton>(dialog, "&Ok")->click();
    });
    // Returns after the dialog closes with OK. The screen is then rebuilt with the new picture
    // style, label and third page.
    screen->editScreenSettings();
    EXPECT_EQ(window.file()->options.part(QStringLiteral("BSA"), 0, 0), QStringLiteral("5"));
    EXPECT_TRUE(window.file()->options.value(QStringLiteral("FLB"), 1).endsWith(u"\tWelkom"));
    const QList<QLabel*> pictures =
        screen->findChildren<QLabel*>(QStringLiteral("backgroundPicture"));
    ASSERT_FALSE(pictures.isEmpty());
    EXPECT_EQ(pictures.front()->size(), QSize(40, 20));
    ASSERT_EQ(screen->pageCount(), 3);
    EXPECT_EQ(screen->pageCaption(2), QStringLiteral("Notities"));
}

TEST_F(EditScreenExtrasTest, one_page_name_is_refused_with_message_320)
{
    open();
    // Captures `this` so the callback can reset and read the fixture's asker.
    uitest::whenModal([this](QWidget* w) {
        auto* dialog = qobject_cast<TBSopties*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->tabList()->setCurrentRow(1);
        // Removes the second of the two page names, leaving one.
        uitest::withText<QPushButton>(dialog, "Item Verwijderen")->click();
        asker.asked.clear();
        uitest::withText<QPushButton>(dialog, "&Ok")->click();
        ASSERT_EQ(asker.asked.size(), 1);
        EXPECT_TRUE(asker.asked[0].text.startsWith(QStringLiteral("Er zijn minimaal 2 namen")));
        // The refused OK keeps the dialog open, so reject() is needed to close it without storing
        // anything.
        EXPECT_TRUE(dialog->isVisible());
        dialog->reject();
    });
    screen->editScreenSettings();
    // Cancelling leaves the page count unchanged.
    EXPECT_EQ(screen->pageCount(), 2);
}

TEST_F(EditScreenExtrasTest, query_form_cancels_the_filter_when_asked)
{
    ASSERT_TRUE(window.OpenFile(path));
    // Sets up a filter by hand on an opened file: only record 1 passes, and the filter is on with
    // a count of 1.
    window.file()->settings.setU8(23, 0x01);
    window.file()->records.RecordAt(1).attr |= TGegevens::kFilterPass;
    window.file()->filter.FilterAttr = TFilterAttr::kOn;
    window.file()->filter.FilterCount = 1;
    // Without clearing the cached rows, the reload could still list both records.
    window.file()->records.invalidateRowCache();
    window.show();
    window.grid()->reload();
    EXPECT_EQ(window.grid()->gridModel()->recordRowCount(), 1);
    window.action(CommandId::QuerySelect)->trigger();
    EXPECT_FALSE(window.file()->filter.isOn());
    EXPECT_EQ(window.grid()->gridModel()->recordRowCount(), 2);
    // Closes an edit screen only if the query command opened one.
    if (auto* s = window.findChild<TNewEdit*>())
        s->close();
}

TEST_F(EditScreenExtrasTest, preferred_index_tab_filters_after_opening)
{
    {
        // Replaces the file SetUp saved at the same path with one that has an index.
        auto file = makeTestFile({0}, 2);
        file->fields.at(1).setKey(1);
        file->settings.setNextFieldKey(2);
        file->records.RecordAt(1).SetVeldStr(1, QStringLiteral("Jansen"));
        file->records.RecordAt(2).SetVeldStr(1, QStringLiteral("Pietersen"));
        // Two index entries, each filled the same way except for its entry number at offset 8.
        for (int entry = 1; entry <= 2; ++entry) {
            IndexItem item;
            item.setU8(0, 1);
            item.setI32(8, entry);
            file->index.items.push_back(item);
        }
        file->index.options = 1;
        file->index.flags = 2u << 8; // entry 2 is preferred
        file->options.SetData(QStringLiteral("InX"), 1, QStringLiteral("J\tJ*"));
        file->options.SetData(QStringLiteral("InX"), 2, QStringLiteral("P\tP*"));
        ASSERT_TRUE(SaveAddressFile(*file, path, SaveOptions{}).ok);
    }
    ASSERT_TRUE(window.OpenFile(path));
    window.show();
    // The preferred entry's filter is applied after opening, so the test lets events run before
    // checking.
    QTest::qWait(50);
    EXPECT_TRUE(window.file()->filter.isOn());
    ASSERT_EQ(window.grid()->gridModel()->recordRowCount(), 1);
    // Only the second record passes, and it becomes current.
    EXPECT_EQ(window.file()->records.RecordAt(window.grid()->currentIndex()).PrintStr(1),
              QStringLiteral("Pietersen"));
}

TEST_F(EditScreenExtrasTest, start_search_filters_once_the_file_is_open)
{
    // "/F F1;Pietersen": post-open action 4 filters on the value.
    window.start(StartCommand{path, QStringLiteral("f1"), QStringLiteral("Pietersen")});
    window.show();
    // Polls in 50 ms steps for up to 3 s, rather than assuming start() returns with the file open
    // and the filter already on.
    for (int waited = 0; waited < 3000 && !(window.file() && window.file()->filter.isOn());
         waited += 50)
        QTest::qWait(50);
    ASSERT_TRUE(window.file() && window.file()->filter.isOn());
    EXPECT_EQ(window.grid()->gridModel()->recordRowCount(), 1);
}

} // namespace
