/*
 * Runs the command-line tool through runCli and checks its standard output, exit code and Dutch
 * error texts for three jobs: managing label sheets, printing labels to PDF and listing saved
 * profiles. Each test works in a temporary folder, with a sheet file built by sheet-add, an
 * address file saved with SaveAddressFile and, for profiles, the profile file that belongs to it.
 * The PDF test reads its output back with the external text and raster converters and is skipped
 * when either is not on the path.
 */
#include "clirun.h"
#include "recordtestfile.h"

#include "storage/addressfilewriter.h"
#include "storage/profilefile.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Starts the program, waits up to 60 seconds and returns whatever it wrote to standard output,
// whatever its exit code.
QByteArray tool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

// Every sheet gets the same dimensions in millimetres and two columns. Only the name, the number
// of rows and the sheet file vary.
QStringList addSheet(const QString& sheets, const QString& name, const QString& rows)
{
    return {u"sheet-add"_qs, u"--name"_qs,   name,       u"--top"_qs,    u"10.5"_qs, u"--side"_qs,
            u"5"_qs,         u"--vpitch"_qs, u"38.1"_qs, u"--hpitch"_qs, u"100"_qs,  u"--height"_qs,
            u"38.1"_qs,      u"--width"_qs,  u"100"_qs,  u"--rows"_qs,   rows,       u"--cols"_qs,
            u"2"_qs,         u"--sheets"_qs, sheets};
}

} // namespace

TEST(CliLabels, sheets_are_added_and_listed_with_awkward_names)
{
    QTemporaryDir dir;
    const QString sheets = dir.filePath(u"etiketten.slbl"_qs);
    CliRun r = runCli(addSheet(sheets, u"Avery, 2 x 7"_qs, u"7"_qs));
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // A new sheet file numbers its first sheet 1, and the tool prints only the new number.
    EXPECT_EQ(r.out, "1\n");
    r = runCli(addSheet(sheets, u"Zegel \"groot\""_qs, u"3"_qs));
    EXPECT_EQ(r.out, "2\n");
    r = runCli({u"sheets"_qs, u"--sheets"_qs, sheets});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // Each line lists the id, the name and rows x columns, separated by tabs. The comma and the
    // quotes in the names come back unchanged.
    EXPECT_EQ(r.out, "1\tAvery, 2 x 7\t7 x 2\n2\tZegel \"groot\"\t3 x 2\n");

    QStringList bad = addSheet(sheets, u"x"_qs, u"7"_qs);
    // A decimal comma is refused as a number, so the add fails.
    bad[bad.indexOf(u"--top"_qs) + 1] = u"10,5"_qs;
    r = runCli(bad);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("Ongeldig getal!"));
    r = runCli({u"sheets"_qs, u"--sheets"_qs, sheets});
    // The failed add left the file with its two sheets.
    EXPECT_EQ(r.out.count('\n'), 2);
}

TEST(CliLabels, print_labels_writes_a_sheet_that_reads_back)
{
    for (const char* t : {"pdftotext", "pdftoppm"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(t)).isEmpty())
            GTEST_SKIP() << t << " missing";
    QTemporaryDir dir;
    const QString sheets = dir.filePath(u"etiketten.slbl"_qs);
    ASSERT_EQ(runCli(addSheet(sheets, u"Vel"_qs, u"7"_qs)).exitCode, 0);
    const QString path = dir.filePath(u"adressen.lx3"_qs);
    QStringList ids;
    {
        auto file = makeTestFile({0, 0}, 15);
        // The ids of the first three records select them for printing.
        for (int i = 1; i <= 3; ++i)
            ids << QString::number(file->records.RecordAt(i).RecID());
        for (int i = 1; i <= 15; ++i) {
            file->records.RecordAt(i).SetVeldStr(1, QStringLiteral("Naam%1").arg(i));
            file->records.RecordAt(i).SetVeldStr(2, QStringLiteral("Plaats%1").arg(i));
        }
        ASSERT_TRUE(SaveAddressFile(*file, path).ok);
    }
    const QString pdf = dir.filePath(u"etiketten.pdf"_qs);
    // Two collated copies of three labels, starting at row 2, column 2 of the 7 x 2 sheet, with
    // outlines.
    CliRun r =
        runCli({u"print-labels"_qs, path, pdf, u"--sheet"_qs, u"1"_qs, u"--fields"_qs, u"1,2"_qs,
                u"--ids"_qs, ids.join(u','), u"--copies"_qs, u"2"_qs, u"--collate"_qs,
                u"--start"_qs, u"2,2"_qs, u"--outlines"_qs, u"--sheets"_qs, sheets});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, "pages: 1\n");
    const QString text = QString::fromUtf8(tool(u"pdftotext"_qs, {u"-layout"_qs, pdf, u"-"_qs}));
    for (int i = 1; i <= 3; ++i) {
        // Each of the three names appears twice, once per copy.
        EXPECT_EQ(text.count(QStringLiteral("Naam%1").arg(i)), 2) << qPrintable(text);
        EXPECT_TRUE(text.contains(QStringLiteral("Plaats%1").arg(i)));
    }
    // Rendering at 30 pixels an inch checks that the PDF can be drawn; the converter names the
    // first page "vel-1.png".
    tool(u"pdftoppm"_qs, {u"-r"_qs, u"30"_qs, u"-png"_qs, pdf, dir.filePath(u"vel"_qs)});
    EXPECT_TRUE(QFile::exists(dir.filePath(u"vel-1.png"_qs)));

    r = runCli({u"print-labels"_qs, path, pdf, u"--sheet"_qs, u"1"_qs, u"--fields"_qs, u"1"_qs,
                u"--sheets"_qs, sheets});
    EXPECT_EQ(r.out, "pages: 2\n"); // 15 labels on a sheet of 14
    r = runCli({u"print-labels"_qs, path, pdf, u"--sheet"_qs, u"9"_qs, u"--fields"_qs, u"1"_qs,
                u"--sheets"_qs, sheets});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("Gekozen etiket niet gevonden!"));
}

TEST(CliLabels, profiles_are_listed_and_a_damaged_file_is_refused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"adressen.lx3"_qs);
    {
        auto file = makeTestFile({0}, 1);
        file->header.setFileId(4242);
        file->header.setU8(101, 2); // the second label profile was used last
        ASSERT_TRUE(SaveAddressFile(*file, path).ok);
    }
    const QString pfl = ProfileFile::pathFor(path);
    ProfileFile f(pfl);
    for (const auto& [kind, name] :
         {std::pair{1, u"Klein"_qs}, std::pair{2, u"Lijst, kort"_qs}, std::pair{1, u"Groot"_qs}}) {
        ProfileItem item;
        item.kind = kind;
        item.name = name;
        ASSERT_TRUE(f.append(4242, item, QByteArray(20, 'p')));
    }
    CliRun r = runCli({u"profiles"_qs, path});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // Profiles are listed by kind and, within a kind, in the order they were added. The "*" marks
    // "Groot", the second kind-1 profile, which the header marks as used last.
    EXPECT_EQ(r.out, "1\tKlein\n1\tGroot\t*\n2\tLijst, kort\n");

    QFile file(pfl);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Overwrites four bytes, 32 past the header, with a number far larger than the file, so
    // reading the profile fails.
    qToLittleEndian<quint32>(0x7ffffff0, bytes.data() + ProfileFile::kHeaderSize + 32);
    file.seek(0);
    file.write(bytes);
    file.close();
    r = runCli({u"profiles"_qs, path});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("Fouten bij lezen profiel bestand (.PFL)!")) << r.err.constData();
}
