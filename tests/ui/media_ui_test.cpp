/*
 * UI tests for the media side of an address file: loading pictures with their EXIF orientation,
 * pictures in grid cells with a cache, the RTF memo editor, the picture window, the EXIF info
 * window, replaying a side-file journal on open, the copy dialog, and save-as carrying side files
 * along. Each test builds its file with mediaFile, which has memo field 1 and picture field 2, and
 * links media through a SideFiles made on that file and an .LX3 path in a QTemporaryDir. Most
 * tests then open an editor or window on the same file, path and record and check side.state or
 * side.path afterwards. Each QTemporaryDir removes its folder when the test ends.
 */
#include "core/addressfile.h"
#include "core/messageasker.h"
#include "media/exifdata.h"
#include "media/filejournal.h"
#include "media/sidefiles.h"
#include "recordtestfile.h"
#include "storage/addressfilereader.h"
#include "storage/addressfilewriter.h"
#include "storage/programsettings.h"
#include "ui/copylx3.h"
#include "ui/editmemo.h"
#include "ui/exifinfo.h"
#include "ui/lmdxgraph.h"
#include "ui/mainwindow.h"
#include "ui/picturefiles.h"
#include "ui/recordgrid.h"
#include "uitestsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Index into file->fields of the memo field; the tests pass the same number as the field argument
// to SideFiles and the editors.
constexpr int kMemo = 1;
constexpr int kPicture = 2;

// A memo and a picture field (side-file numbers 1 and 2), two records (IDs 1 and 2).
std::unique_ptr<AddressFile> mediaFile()
{
    auto file = makeTestFile({10, 11}, 2);
    // A fixed file id, so the journal test can find the journal through FileJournal::pathFor and
    // the save-as test can check that the id changes.
    file->header.setFileId(0x11223344);
    file->fields.at(kMemo).setI32(FieldDef::Value32Off, 1);
    file->fields.at(kPicture).setI32(FieldDef::Value32Off, 2);
    // Records 1 and 2 get IDs 1 and 2; the tests address records by these numbers.
    for (int i = 1; i <= 2; ++i)
        file->records.RecordAt(i).setRecID(i);
    // Both fields get a grid column; the grid test still finds the picture column by its header
    // text, not by position.
    file->fields.at(kMemo).setU8(FieldDef::GridColumnOff, 1);
    file->fields.at(kPicture).setU8(FieldDef::GridColumnOff, 2);
    return file;
}

// A red picture of 40 x 20 pixels saved as JPEG with the EXIF orientation `orientation`.
QString redJpeg(const QString& path, int orientation)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    EXPECT_TRUE(image.save(path, "JPG", 95));
    // An orientation of 0 or below writes no EXIF tag, so the file holds only what QImage saved.
    if (orientation > 0) {
        EXPECT_TRUE(exif::writeOrientation(path, orientation));
    }
    return path;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, so a comparison with it fails instead of
    // throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(PictureFiles, a_jpeg_with_orientation_6_is_shown_turned_clockwise)
{
    QTemporaryDir dir;
    // Only the path is kept; the file is written again at 86 with the marked image.
    const QString path = redJpeg(dir.filePath(QStringLiteral("foto.jpg")), 6);
    // Mark the top-left corner to see where it goes.
    QImage marked(40, 20, QImage::Format_RGB32);
    marked.fill(Qt::red);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            marked.setPixelColor(x, y, Qt::blue);
    ASSERT_TRUE(marked.save(path, "JPG", 100));
    ASSERT_TRUE(exif::writeOrientation(path, 6));
    int code = 0;
    const QImage shown = picturefiles::load(path, QSize(), &code);
    EXPECT_EQ(code, 1);
    // A quarter turn swaps the sides: 40 x 20 becomes 20 x 40.
    ASSERT_EQ(shown.size(), QSize(20, 40));
    // Turned clockwise, the top-left corner is now top-right.
    EXPECT_GT(shown.pixelColor(17, 2).blue(), 200);
    EXPECT_LT(shown.pixelColor(2, 2).blue(), 100);
    // Fitted into a box, upright as well.
    EXPECT_EQ(picturefiles::load(path, QSize(10, 10)).size(), QSize(5, 10));
    // Too small to be a picture, and a metafile: nothing.
    QFile tiny(dir.filePath(QStringLiteral("klein.png")));
    ASSERT_TRUE(tiny.open(QIODevice::WriteOnly));
    // Exactly 100 bytes; the picture window test counts more than 100 bytes as a picture, so this
    // one is refused.
    tiny.write(QByteArray(100, 'x'));
    tiny.close();
    EXPECT_TRUE(picturefiles::load(tiny.fileName()).isNull());
    // A metafile is not read here, whatever it holds; its file stays.
    const QString wmf = dir.filePath(QStringLiteral("logo.wmf"));
    // The .wmf file holds valid JPEG bytes, so the refusal comes from the extension, not the
    // content.
    ASSERT_TRUE(QFile::copy(path, wmf));
    EXPECT_TRUE(picturefiles::load(wmf).isNull());
    EXPECT_TRUE(QFileInfo::exists(wmf));
    // TIFF through the image-format plugins.
    const QString tif = dir.filePath(QStringLiteral("scan.tiff"));
    ASSERT_TRUE(marked.save(tif, "TIFF"));
    // The TIFF has no orientation tag, so it loads unturned at 40 x 20.
    EXPECT_EQ(picturefiles::load(tif).size(), QSize(40, 20));
}

TEST(PictureFiles, the_grid_shows_the_picture_of_a_picture_cell)
{
    QTemporaryDir dir;
    auto file = mediaFile();
    const QString path = dir.filePath(QStringLiteral("adres.LX3"));
    SideFiles side(*file, path);
    ASSERT_EQ(side.importFile(1, kPicture, redJpeg(dir.filePath(QStringLiteral("r.jpg")), 0)),
              SideFiles::ImportResult::Taken);
    file->fields.at(kPicture).setU8(FieldDef::Flags18Off, 0x01); // "Toon afbeeldingen"
    GridPictures pictures;
    pictures.setFile(file.get(), path);
    RecordGrid grid;
    grid.resize(400, 200);
    grid.setPictures(&pictures);
    grid.setFile(file.get());
    grid.show();
    QTableView* view = grid.findChild<QTableView*>();
    ASSERT_TRUE(view);
    int column = -1;
    // Looks the column up by header text, because the visible order need not match the GridColumn
    // values.
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (view->model()->headerData(c, Qt::Horizontal).toString() == file->fieldName(kPicture))
            column = c;
    ASSERT_GE(column, 0);
    view->setColumnWidth(column, 60);
    const QRect cell = view->visualRect(view->model()->index(0, column));
    const QImage shot = view->viewport()->grab().toImage();
    // Left-aligned as the column's data: the picture starts at the cell's left edge.
    const QColor centre = shot.pixelColor(cell.left() + 5, cell.center().y());
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 80);
    // loads() counts reads from disk; the first paint reads the picture once.
    EXPECT_EQ(pictures.loads(), 1);
    // Painting again takes the picture from the cache.
    view->viewport()->grab();
    EXPECT_EQ(pictures.loads(), 1);
}

TEST(MemoEditor, edits_are_saved_as_rtf_and_an_unedited_rtf_is_never_rewritten)
{
    QTemporaryDir dir;
    auto file = mediaFile();
    const QString path = dir.filePath(QStringLiteral("adres.LX3"));
    const QString source = dir.filePath(QStringLiteral("brief.rtf"));
    // RTF from elsewhere, with parts this editor does not keep.
    const QByteArray foreign = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\generator X}\\f0\\fs20 "
                               "Hallo {\\b wereld}\\par}";
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(foreign);
    }
    SideFiles side(*file, path);
    ASSERT_EQ(side.importFile(1, kMemo, source), SideFiles::ImportResult::Taken);
    const QString memoFile = side.path(1, kMemo);
    ScriptedAsker ask;
    TEditMemo memo;
    int saved = 0;
    QObject::connect(&memo, &TEditMemo::memoSaved, [&saved] { ++saved; });
    memo.openform(*file, path, ask, 1, kMemo, false);
    EXPECT_EQ(memo.windowTitle(), QStringLiteral("Memo: F1"));
    EXPECT_TRUE(memo.isRich());
    EXPECT_EQ(memo.editor()->toPlainText(), QStringLiteral("Hallo wereld"));
    // Saving without edits leaves the file byte for byte and emits no memoSaved.
    ASSERT_TRUE(memo.saveMemo());
    EXPECT_EQ(bytesOf(memoFile), foreign);
    EXPECT_EQ(saved, 0);

    QTextCursor cursor(memo.editor()->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    // Italic is added next to the original bold, so the rewritten RTF must carry both \b and \i.
    cursor.insertText(QStringLiteral(" en meer"), italic);
    ASSERT_TRUE(memo.saveMemo());
    EXPECT_EQ(saved, 1);
    const QByteArray written = bytesOf(memoFile);
    EXPECT_TRUE(written.startsWith("{\\rtf1")) << written.constData();
    EXPECT_TRUE(written.contains("\\b ")) << written.constData();
    EXPECT_TRUE(written.contains("\\i ")) << written.constData();
    EXPECT_EQ(side.state(1, kMemo), 2);

    // Reopened, the text and its formats come back.
    memo.openform(*file, path, ask, 1, kMemo, false);
    EXPECT_EQ(memo.editor()->toPlainText(), QStringLiteral("Hallo wereld en meer"));

    // An empty memo removes its file.
    memo.editor()->clear();
    // Marks the cleared document as modified, so saveMemo does not take the unedited path seen at
    // 175.
    memo.editor()->document()->setModified(true);
    ASSERT_TRUE(memo.saveMemo());
    EXPECT_FALSE(QFileInfo::exists(memoFile));
    EXPECT_EQ(side.state(1, kMemo), 0);
    memo.releaseFile();
}

TEST(PictureWindow, rotate_save_and_delete)
{
    QTemporaryDir dir;
    auto file = mediaFile();
    file->header.setU8(AddressFileHeader::PictureOptionsOff, 0x08 | 0x04); // keep rotations
    const QString path = dir.filePath(QStringLiteral("adres.LX3"));
    SideFiles side(*file, path);
    ASSERT_EQ(side.importFile(2, kPicture, redJpeg(dir.filePath(QStringLiteral("r.jpg")), 0)),
              SideFiles::ImportResult::Taken);
    // Camera tags are written first so the check at 231 shows that saving the rotated picture
    // keeps them.
    ASSERT_TRUE(exif::writeCamera(side.path(2, kPicture), QStringLiteral("Orvelle"),
                                  QStringLiteral("K"), QDateTime(QDate(2024, 1, 1), QTime())));
    ScriptedAsker ask;
    TlmdxGraph window;
    window.OpenForm(*file, path, ask, 2, kPicture, false);
    ASSERT_EQ(window.picture().size(), QSize(40, 20));
    window.setZoom(200);
    EXPECT_EQ(window.zoom(), 200);
    // Zoom is clamped: 1000 is stored as 500.
    window.setZoom(1000);
    EXPECT_EQ(window.zoom(), 500);
    // One quarter turn; the saved file at 229 has swapped sides, 20 x 40.
    window.rotate(1);
    EXPECT_TRUE(window.isModified());
    ASSERT_TRUE(window.savePicture());
    EXPECT_EQ(side.state(2, kPicture), 4);
    const QString saved = side.path(2, kPicture);
    EXPECT_EQ(QImage(saved).size(), QSize(20, 40));
    const ExifSummary s = exif::read(saved);
    EXPECT_EQ(s.make, QStringLiteral("Orvelle"));
    // The turn is written into the pixels, so the stored orientation is 1, not the turned value.
    EXPECT_EQ(s.orientation, 1);

    // Importing a PNG replaces the JPEG.
    // Large enough to count as a picture (more than 100 bytes).
    QImage green(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            green.setPixelColor(x, y, QColor(x * 4, 200, y * 4));
    const QString png = dir.filePath(QStringLiteral("groen.png"));
    ASSERT_TRUE(green.save(png));
    ASSERT_TRUE(window.openPicture(png));
    ASSERT_TRUE(window.savePicture());
    EXPECT_EQ(side.state(2, kPicture), 8);
    // Replacing the picture with a PNG removes the old JPEG side file.
    EXPECT_FALSE(QFileInfo::exists(saved));
    EXPECT_TRUE(QFileInfo::exists(png)); // the option says: do not ask, keep the source

    // "Omzetten naar JPG" after its question.
    ask.push(MessageAnswer{MessageResult::Yes});
    const QString pngSide = side.path(2, kPicture);
    ASSERT_TRUE(window.convertToJpeg());
    EXPECT_EQ(side.state(2, kPicture), 4);
    EXPECT_FALSE(QFileInfo::exists(pngSide));
    // The conversion keeps the 64 x 64 size and removes the PNG side file.
    EXPECT_EQ(QImage(side.path(2, kPicture)).size(), QSize(64, 64));

    // The options go back to the header: all off, as "Be&waar instellingen" is not checked.
    int optionChanges = 0;
    QObject::connect(&window, &TlmdxGraph::optionsChanged, [&] { ++optionChanges; });
    // storeOptions writes the window's options back into the header and emits optionsChanged once.
    window.storeOptions();
    EXPECT_EQ(file->header.u8(AddressFileHeader::PictureOptionsOff), 0);
    EXPECT_EQ(optionChanges, 1);

    ASSERT_TRUE(window.deletePicture());
    EXPECT_EQ(side.state(2, kPicture), 0);
    // allNames gives 10 possible side-file names for the cell; after deletePicture none of them
    // exists.
    EXPECT_TRUE(side.allNames(2, kPicture).size() == 10);
    for (const QString& n : side.allNames(2, kPicture))
        EXPECT_FALSE(QFileInfo::exists(n));
    window.releaseFile();
}

TEST(ExifWindow, lists_the_file_and_exif_rows)
{
    QTemporaryDir dir;
    // Orientation 3 is shown in the Orientatie row as turned 180°.
    const QString path = redJpeg(dir.filePath(QStringLiteral("foto.jpg")), 3);
    // 52.5 becomes 52°30' N and 4.25 becomes 4°15' E in the GPS row.
    ASSERT_TRUE(exif::writeGps(path, 52.5, 4.25));
    TExifInfo info;
    info.showFile(path, QSize(40, 20));
    EXPECT_EQ(info.rowText(QStringLiteral("Bestandsnaam ...")), QStringLiteral("foto.jpg"));
    EXPECT_EQ(info.rowText(QStringLiteral("Afmetingen (BxH)")), QStringLiteral("40 x 20"));
    EXPECT_EQ(info.rowText(QStringLiteral("Orientatie")), QStringLiteral("180° gedraaid"));
    EXPECT_EQ(info.rowText(QStringLiteral("GPS positie")),
              QStringLiteral("52°30'0.00\"N 4°15'0.00\"E"));
    // Editing the position: a wrong one is refused, a new one asked and written.
    ScriptedAsker ask({MessageAnswer{MessageResult::Yes}, MessageAnswer{MessageResult::Yes},
                       MessageAnswer{MessageResult::Yes}});
    info.setAsker(&ask);
    // Latitude 95 lies outside -90..90 and is refused with a message.
    EXPECT_FALSE(info.editGps(QStringLiteral("95, 4")));
    EXPECT_EQ(ask.asked().last().text, QStringLiteral("Ongeldige Breedtegraad (Latitude) !"));
    ASSERT_TRUE(info.editGps(QStringLiteral("-33.5, 151.25")));
    // A negative latitude is shown as south: -33.5 becomes 33°30' S, 151.25 becomes 151°15' E.
    EXPECT_EQ(info.rowText(QStringLiteral("GPS positie")),
              QStringLiteral("33°30'0.00\"S 151°15'0.00\"E"));
    // Empty text removes the GPS tags after the confirming question.
    ASSERT_TRUE(info.editGps(QString()));
    EXPECT_EQ(ask.asked().last().text, QStringLiteral("GPS coördinaten verwijderen ?"));
    EXPECT_EQ(info.rowText(QStringLiteral("GPS positie")), QStringLiteral("Niet aanwezig"));

    TExifInfo empty;
    empty.showFile(QString(), QSize());
    // With no file the list still holds one top-level row.
    EXPECT_EQ(empty.list()->topLevelItemCount(), 1);
}

TEST(MainWindowMedia, a_journal_left_by_an_unsaved_session_is_replayed_after_asking)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("adres.LX3"));
    {
        auto file = mediaFile();
        // The address file is saved before the import, so the link made at 309 is recorded only in
        // the journal that the session leaves behind.
        ASSERT_TRUE(SaveAddressFile(*file, path).ok);
        SideFiles side(*file, path);
        ASSERT_EQ(side.importFile(2, kPicture, redJpeg(dir.filePath(QStringLiteral("r.jpg")), 0)),
                  SideFiles::ImportResult::Taken);
        // The session ends here without saving.
    }
    TMyReg settings(dir.filePath(QStringLiteral("lumidex.ini")));
    ScriptedAsker ask({MessageAnswer{MessageResult::Yes}});
    {
        TSDIAppForm window(settings, &ask);
        ASSERT_TRUE(window.OpenFile(path));
        // Lets the replay question, posted while opening, run before the asker is checked.
        QApplication::processEvents();
        ASSERT_EQ(ask.asked().size(), 1);
        EXPECT_EQ(ask.asked().at(0).title, QStringLiteral("Memo / Grafische velden koppelen"));
        // After the Yes the journal's link is back on the open file.
        EXPECT_EQ(SideFiles(*window.file(), path).state(2, kPicture), 4);
    }
    // Saved at once, and the journal is gone.
    LoadResult reread = LoadAddressFile(path);
    ASSERT_TRUE(reread.ok());
    const SideFiles side(*reread.file, path);
    EXPECT_EQ(side.state(2, kPicture), 4);
    // The journal path is built from the folder with a trailing slash and the file id set in
    // mediaFile.
    EXPECT_FALSE(QFileInfo::exists(FileJournal::pathFor(dir.path() + u'/', 0x11223344)));
}

TEST(CopyDialog, ok_needs_another_folder_and_gather_needs_none)
{
    QTemporaryDir dir;
    QTemporaryDir other;
    TCopyLX3 dialog(QStringLiteral("adres"), dir.path(), dir.path(), 0x81, true, true, false);
    EXPECT_EQ(dialog.mode(), 1); // "Synchroniseren" as last time
    EXPECT_TRUE(dialog.copyExternal());
    // OK stays disabled while the target folder is the source folder.
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    dialog.folderEdit()->setText(other.path());
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    // A trailing slash still names the same folder, so OK is disabled again.
    dialog.folderEdit()->setText(dir.path() + QStringLiteral("/"));
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    auto* gather = uitest::withText<QRadioButton>(&dialog, "Externe bestanden naar LX3 map");
    ASSERT_TRUE(gather);
    // The gather mode needs no target folder: OK turns on, the folder edit turns off and copying
    // external files is off.
    gather->click();
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_FALSE(dialog.folderEdit()->isEnabled());
    EXPECT_FALSE(dialog.copyExternal());

    // A read-only file can only be copied.
    TCopyLX3 readOnly(QStringLiteral("adres"), dir.path(), other.path(), 0x01, true, true, true);
    // For this read-only setup the mode falls back to 0 and the sync choice is disabled.
    EXPECT_EQ(readOnly.mode(), 0);
    EXPECT_FALSE(uitest::withText<QRadioButton>(&readOnly, "Synchroniseren")->isEnabled());
}

TEST(MainWindowMedia, save_as_takes_the_side_files_along)
{
    QTemporaryDir dir;
    QTemporaryDir other;
    const QString path = dir.filePath(QStringLiteral("adres.LX3"));
    {
        auto file = mediaFile();
        SideFiles side(*file, path);
        ASSERT_EQ(side.importFile(1, kPicture, redJpeg(dir.filePath(QStringLiteral("r.jpg")), 0)),
                  SideFiles::ImportResult::Taken);
        ASSERT_TRUE(SaveAddressFile(*file, path).ok);
        // Clearing the journal means opening the file asks no replay question, which the empty
        // asker at 370 relies on.
        side.journal().clear();
    }
    TMyReg settings(dir.filePath(QStringLiteral("lumidex.ini")));
    ScriptedAsker ask;
    TSDIAppForm window(settings, &ask);
    ASSERT_TRUE(window.OpenFile(path));
    const QString copy = other.filePath(QStringLiteral("kopie.LX3"));
    ask.push({MessageResult::Yes, false, 0}); // "Kopie van bestand maken met de nieuwe naam"
    ASSERT_TRUE(window.SaveFileAs(copy));
    // The copy gets a new file id, so its side files are named apart from the original's.
    ASSERT_NE(window.file()->header.fileId(), 0x11223344); // a new identity
    const SideFiles side(*window.file(), copy);
    const QString picture = side.path(1, kPicture);
    ASSERT_FALSE(picture.isEmpty());
    // The picture's side file for the copy lies in the new folder and still opens at 40 x 20.
    EXPECT_TRUE(picture.startsWith(other.path()));
    EXPECT_EQ(QImage(picture).size(), QSize(40, 20));
    // The first file keeps its own.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("11223344*.jpg")}).size(), 1);
}
