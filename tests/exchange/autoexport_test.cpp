/*
 * Tests the automatic export that runs after an address file is saved, along with the byte
 * encoding of the export profiles it reads. A helper builds a two-field text file whose header
 * holds an export kind and a profile number. autoexport::run is then called with a saved path, and
 * the tests check the returned AutoExportResult (ran, ok, path, message) and the bytes written.
 * Profiles are kept in a ProfileFile derived from the saved path, and an "XBM" option can send
 * output to another folder, so the tests create both before running.
 */
#include "core/addressfile.h"
#include "exchange/autoexport.h"
#include "exchange/exportprofile.h"
#include "exchangetestfile.h"
#include "storage/profilefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads a whole file for comparison; a missing or unopenable path yields an empty array, so a
// failed write shows up as a plain mismatch.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds the shared two-row test file and stores the export kind and profile number in its header.
// As the next test shows, kind 0 means no automatic export, and profile 0 makes the kind use its
// own preset.
std::unique_ptr<AddressFile> fileWithExportKind(int kind, int profile = 0)
{
    auto file = makeTextFile({"Naam", "Plaats"}, {{"Jansen, J.", "Delft"}, {"Ébert", "Gouda"}});
    file->header.setU8(AddressFileHeader::ProfileFlagsOff, quint8(0x80 | kind));
    file->header.setU8(AddressFileHeader::ExportProfileOff, quint8(profile));
    return file;
}

} // namespace

TEST(AutoExport, export_profile_bytes_round_trip)
{
    ExportSettings s;
    // The field list is out of order and holds 255, so decode must return exactly the same list,
    // order included.
    s.fields = {2, 255, 1};
    s.fieldSeparator = ExportSettings::FieldSeparator::Other;
    s.otherSeparator = QStringLiteral("|");
    s.recordSeparator = ExportSettings::RecordSeparator::Text;
    s.recordText = QStringLiteral("#");
    s.header = false;
    s.quote = true;
    s.encoding = TextEncoding::Utf16;
    s.selectionOnly = true;
    s.removeLineBreaks = true;
    const QByteArray bytes = exportprofile::encode(s);
    // The encoded block must be exactly kSize bytes, which is what lets decode reject blocks of
    // any other length.
    ASSERT_EQ(bytes.size(), exportprofile::kSize);
    const auto back = exportprofile::decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fields, s.fields);
    EXPECT_EQ(back->fieldSeparator, s.fieldSeparator);
    EXPECT_EQ(back->otherSeparator, s.otherSeparator);
    EXPECT_EQ(back->recordSeparator, s.recordSeparator);
    EXPECT_EQ(back->recordText, s.recordText);
    EXPECT_EQ(back->header, s.header);
    EXPECT_EQ(back->quote, s.quote);
    EXPECT_EQ(back->encoding, s.encoding);
    EXPECT_EQ(back->selectionOnly, s.selectionOnly);
    EXPECT_EQ(back->removeLineBreaks, s.removeLineBreaks);

    // A block cut to its first 100 bytes must fail to decode instead of yielding partial settings.
    EXPECT_FALSE(exportprofile::decode(bytes.left(100)));
    QByteArray tooMany = bytes;
    // Setting the first byte to 101 must make decode fail; the test treats that byte as a count
    // that is too large.
    tooMany[0] = char(101);
    EXPECT_FALSE(exportprofile::decode(tooMany));
}

TEST(AutoExport, writes_beside_the_file_or_into_its_folder_by_kind_and_profile)
{
    // Nothing is written at the saved path itself; only its folder and base name decide where the
    // export goes and where profiles are looked up.
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("Adressen.LX3"));

    // No kind: nothing runs.
    EXPECT_FALSE(autoexport::run(*fileWithExportKind(0), saved).ran);

    // Without a profile, the kind's own preset (CSV: comma and quotes).
    const AutoExportResult csv = autoexport::run(*fileWithExportKind(2), saved);
    ASSERT_TRUE(csv.ok) << csv.message.toStdString();
    EXPECT_EQ(csv.path, dir.filePath(QStringLiteral("Adressen.csv")));
    // The CSV preset quotes every value and separates with commas, so the comma inside the first
    // name stays within its quotes; records end in CR LF.
    EXPECT_TRUE(bytesOf(csv.path).startsWith("\"Naam\",\"Plaats\"\r\n\"Jansen, J.\",\"Delft\""));

    // The profile the file names, here the second text export profile, into the "XBM" folder.
    ExportSettings first, second;
    applyExportPreset(first, 4);
    applyExportPreset(second, 5);
    second.fields = {2};
    second.header = false;
    // Profiles go into the profile file that belongs to the saved path, which is where run finds
    // the profile the file names.
    ProfileFile profiles(ProfileFile::pathFor(saved));
    ProfileItem item;
    item.kind = 5;
    item.name = QStringLiteral("Eerste");
    // Both entries are appended with first argument 1 and kind 5; the file's profile number 2 then
    // selects the second entry, "Alleen plaats", counting from 1.
    ASSERT_TRUE(profiles.append(1, item, exportprofile::encode(first)));
    item.name = QStringLiteral("Alleen plaats");
    ASSERT_TRUE(profiles.append(1, item, exportprofile::encode(second)));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("uit")));
    auto file = fileWithExportKind(1, 2);
    // The XBM option names the output folder. The folder has to exist beforehand, because the
    // failure test shows that a missing one is reported as a write error.
    file->options.SetData(QStringLiteral("XBM"), 0, dir.filePath(QStringLiteral("uit")));
    const AutoExportResult txt = autoexport::run(*file, saved);
    ASSERT_TRUE(txt.ok) << txt.message.toStdString();
    EXPECT_EQ(txt.path, dir.filePath(QStringLiteral("uit/Adressen.txt")));
    // With only field 2 and no header, just the towns are written, each ended by CR LF.
    EXPECT_EQ(bytesOf(txt.path), QByteArray("Delft\r\nGouda\r\n"));
}

TEST(AutoExport, failures_are_reported_in_dutch_and_write_nothing)
{
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("Adressen.LX3"));
    // Kind 3 with an output folder that is never created, so the write has to fail.
    auto missingFolder = fileWithExportKind(3);
    missingFolder->options.SetData(QStringLiteral("XBM"), 0, dir.filePath(QStringLiteral("weg")));
    // Each case pairs a file with a phrase the message must contain; the files are held by
    // unique_ptr, so the missing-folder file is moved into the table.
    const struct
    {
        const char* what;
        std::unique_ptr<AddressFile> file;
        const char* says;
    } cases[] = {
        {"missing profile", fileWithExportKind(2, 4), "profiel 4 bestaat niet"},
        {"missing folder", std::move(missingFolder), "Fout bij schrijven"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // In both cases the export must count as ran but not ok, and the message must open by
        // saying the file itself was saved. No output file may exist at the reported path.
        const AutoExportResult r = autoexport::run(*c.file, saved);
        EXPECT_TRUE(r.ran);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.startsWith(QStringLiteral("Het bestand is bewaard, maar de "
                                                        "automatische export")));
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.says))) << r.message.toStdString();
        EXPECT_FALSE(QFile::exists(r.path));
    }
}
