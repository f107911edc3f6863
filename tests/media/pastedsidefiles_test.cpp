/*
 * Checks that pasting a record from one address file into another copies its picture side file
 * into the target's folder under a name of the target's own, while the source keeps its picture.
 * The picture is imported into source record 1, and the record is written as clipboard text with
 * its file, memo and picture fields. That text is then pasted through a RecordEditor that is given
 * a PastedSideFiles copier for the target path.
 */
#include "mediafixture.h"

#include "edit/recordedit.h"
#include "edit/undolist.h"
#include "exchange/recordclipboard.h"
#include "media/pastedsidefiles.h"
#include "media/sidefiles.h"

#include <QFileInfo>

using namespace mediafile;

// Records copied from one file and pasted into another bring their memo and picture files.
TEST(PastedSideFiles, a_pasted_record_gets_its_own_copy_of_the_picture)
{
    QTemporaryDir from;
    QTemporaryDir into;
    const QString fromPath = from.filePath(QStringLiteral("bron.LX3"));
    auto source = makeMediaFile();
    SideFiles sourceSides(*source, fromPath);
    const QString jpeg = from.filePath(QStringLiteral("foto.jpg"));
    writeBytes(jpeg, tinyJpeg());
    ASSERT_EQ(sourceSides.importFile(1, kPicture, jpeg), SideFiles::ImportResult::Taken);
    const QString text = recordclipboard::write(*source, QFileInfo(fromPath).absolutePath(), {1},
                                                {kText, kMemo, kPicture});

    auto target = makeMediaFile();
    // A different file ID means the pasted picture cannot take over the source's name.
    target->header.setFileId(0x01020304); // another file
    const QString intoPath = into.filePath(QStringLiteral("doel.LX3"));
    UndoList undo;
    RecordEditor editor(*target, undo, nullptr);
    PastedSideFiles copier(*target, intoPath);
    const int before = target->records.recordCount();

    const PasteResult r = recordclipboard::paste(editor, text, -1, nullptr, &copier);

    ASSERT_EQ(r.code, PasteResult::Pasted);
    ASSERT_EQ(target->records.recordCount(), before + 1);
    // The pasted record is appended, so it is the last row.
    const int pasted = target->records.LastRow();
    const SideFiles targetSides(*target, intoPath);
    const QString copy = targetSides.path(pasted, kPicture);
    ASSERT_FALSE(copy.isEmpty()) << "the pasted record has a picture of its own";
    EXPECT_TRUE(copy.startsWith(into.path()));
    EXPECT_EQ(readBytes(copy), tinyJpeg());
    EXPECT_FALSE(sourceSides.path(1, kPicture).isEmpty()) << "the source keeps its picture";
}
