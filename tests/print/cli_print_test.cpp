/*
 * Runs the command-line program end to end on saved address files and checks its PDF output with
 * pdfinfo, pdftotext, pdftoppm and zbarimg. A test is skipped when a tool it needs is not
 * installed. barcode-setup and barcode-update write the composed code into the file, print-list
 * and print-forms report the page count on stdout, and refused arguments end with exit code 1.
 */
#include "clirun.h"
#include "recordtestfile.h"

#include "storage/addressfilewriter.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs an external tool, waits up to 60 seconds and returns its standard output; the exit status
// and error output are not looked at.
QByteArray tool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

// A file with postcode, house number, addition and a barcode field, saved to `path`.
void writeAddressFile(const QString& path, int records)
{
    auto file = makeTestFile({37, 0, 0, 38}, records);
    for (int i = 1; i <= records; ++i) {
        TGegevens& rec = file->records.RecordAt(i);
        rec.SetVeldStr(1, QStringLiteral("1234 AB"));
        // Record i gets house number 55 + i, so record 1 has 56 and the last of 300 records has
        // 355.
        rec.SetVeldStr(2, QString::number(55 + i));
        rec.SetVeldStr(3, QStringLiteral("7"));
    }
    // An ASSERT in a void helper returns only from the helper, so the calling test goes on after a
    // failed save.
    ASSERT_TRUE(SaveAddressFile(*file, path).ok);
}

} // namespace

TEST(CliPrint, barcode_setup_update_and_a_list_with_a_qr_code)
{
    for (const char* t : {"pdfinfo", "pdftotext", "pdftoppm", "zbarimg"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(t)).isEmpty())
            GTEST_SKIP() << t << " missing";
    QTemporaryDir dir;
    const QString path = dir.filePath(u"qr.lx3"_qs);
    writeAddressFile(path, 1);
    // Sources are field:options pairs. The decoded text 1234AB56X7 shows that option 0x10 on the
    // addition puts an X before it.
    CliRun r = runCli({u"barcode-setup"_qs, path, u"--field"_qs, u"4"_qs, u"--sources"_qs,
                       u"1:0,2:0,3:0x10"_qs, u"--copy"_qs, u"always"_qs, u"--qr"_qs,
                       u"--size-mm"_qs, u"30"_qs});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    r = runCli({u"barcode-update"_qs, path, u"--field"_qs, u"4"_qs});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, "Opdracht uitgevoerd\n");

    const QString pdf = dir.filePath(u"lijst.pdf"_qs);
    r = runCli({u"print-list"_qs, path, pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, "pages: 1\n");
    // Renders the page at 200 dpi to page-1.png, so that zbarimg can decode the QR code printed in
    // the list.
    tool(u"pdftoppm"_qs, {u"-r"_qs, u"200"_qs, u"-png"_qs, pdf, dir.filePath(u"page"_qs)});
    const QByteArray decoded =
        tool(u"zbarimg"_qs, {u"-q"_qs, u"--raw"_qs, dir.filePath(u"page-1.png"_qs)});
    EXPECT_EQ(decoded.trimmed(), "1234AB56X7");
}

TEST(CliPrint, page_count_matches_the_pdf_and_the_text_is_searchable)
{
    for (const char* t : {"pdfinfo", "pdftotext"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(t)).isEmpty())
            GTEST_SKIP() << t << " missing";
    QTemporaryDir dir;
    const QString path = dir.filePath(u"lijst.lx3"_qs);
    writeAddressFile(path, 300);
    const QString pdf = dir.filePath(u"lijst.pdf"_qs);
    const CliRun r = runCli({u"print-list"_qs, path, pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // The output must be exactly one line giving the page count.
    const auto m = QRegularExpression(u"^pages: (\\d+)\n$"_qs).match(QString::fromUtf8(r.out));
    ASSERT_TRUE(m.hasMatch()) << r.out.constData();
    const int pages = m.captured(1).toInt();
    EXPECT_GT(pages, 1);
    const QString info = QString::fromUtf8(tool(u"pdfinfo"_qs, {pdf}));
    const auto pm = QRegularExpression(u"Pages:\\s+(\\d+)"_qs).match(info);
    ASSERT_TRUE(pm.hasMatch());
    // The count reported on stdout must match the one pdfinfo reads from the PDF.
    EXPECT_EQ(pm.captured(1).toInt(), pages);
    const QByteArray text = tool(u"pdftotext"_qs, {pdf, u"-"_qs});
    EXPECT_TRUE(text.contains("1234 AB"));
    // 355 is the house number of the last of 300 records, so the last record's text is present and
    // searchable.
    EXPECT_TRUE(text.contains("355"));

    // Only the records asked for; an unknown ID is refused and writes nothing.
    const QString one = dir.filePath(u"een.pdf"_qs);
    // The --ids list limits the output to those records, which fit on one page.
    EXPECT_EQ(runCli({u"print-list"_qs, path, one, u"--ids"_qs, u"0,2"_qs}).out, "pages: 1\n");
    const CliRun bad =
        runCli({u"print-list"_qs, path, dir.filePath(u"x.pdf"_qs), u"--ids"_qs, u"9999"_qs});
    EXPECT_EQ(bad.exitCode, 1);
    // A refused ID list writes no PDF at all.
    EXPECT_FALSE(QFile::exists(dir.filePath(u"x.pdf"_qs)));
}

TEST(CliPrint, barcode_setup_refuses_bad_input_and_reports_a_forced_encoding_fault)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"b.lx3"_qs);
    writeAddressFile(path, 1);
    struct Case
    {
        const char* name;
        QStringList args;
    };
    const Case cases[] = {
        {"not_a_barcode_field", {u"--field"_qs, u"2"_qs, u"--sources"_qs, u"1:0"_qs}},
        {"six_sources", {u"--field"_qs, u"4"_qs, u"--sources"_qs, u"1:0,2:0,3:0,1:0,2:0,3:0"_qs}},
        {"source_is_the_field", {u"--field"_qs, u"4"_qs, u"--sources"_qs, u"4:0"_qs}},
        {"unknown_copy_mode",
         {u"--field"_qs, u"4"_qs, u"--sources"_qs, u"1:0"_qs, u"--copy"_qs, u"soms"_qs}},
        {"quiet_without_qr",
         {u"--field"_qs, u"4"_qs, u"--sources"_qs, u"1:0"_qs, u"--quiet"_qs, u"3"_qs}},
    };
    // Each case must end with exit code 1: a field that is not a barcode field, six sources, the
    // barcode field as its own source, an unknown copy mode, and a quiet zone without --qr.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runCli(QStringList{u"barcode-setup"_qs, path} + c.args).exitCode, 1);
    }
    // A numeric encoding cannot hold "1234AB...": the list says so instead of an empty box.
    ASSERT_EQ(runCli({u"barcode-setup"_qs, path, u"--field"_qs, u"4"_qs, u"--sources"_qs,
                      u"1:0,2:0"_qs, u"--qr"_qs, u"--encoding"_qs, u"1"_qs})
                  .exitCode,
              0);
    // Encoding 1 is the numeric one, as the fault text shows. The postcode letters do not fit, yet
    // printing still succeeds and reports the fault on stderr.
    ASSERT_EQ(runCli({u"barcode-update"_qs, path, u"--field"_qs, u"4"_qs}).exitCode, 0);
    const CliRun r = runCli({u"print-list"_qs, path, dir.filePath(u"l.pdf"_qs)});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("Codering \"Numeriek\" kan deze tekst niet bevatten"))
        << r.err.constData();
}

TEST(CliPrint, forms_page_count_matches_the_pdf)
{
    for (const char* t : {"pdfinfo", "pdftotext"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(t)).isEmpty())
            GTEST_SKIP() << t << " missing";
    QTemporaryDir dir;
    const QString path = dir.filePath(u"form.lx3"_qs);
    // 120 records give house numbers up to 175, which the text of the forms must contain.
    writeAddressFile(path, 120);
    const QString pdf = dir.filePath(u"form.pdf"_qs);
    const CliRun r = runCli({u"print-forms"_qs, path, pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const auto m = QRegularExpression(u"^pages: (\\d+)\n$"_qs).match(QString::fromUtf8(r.out));
    ASSERT_TRUE(m.hasMatch()) << r.out.constData();
    EXPECT_GT(m.captured(1).toInt(), 1);
    const auto pm = QRegularExpression(u"Pages:\\s+(\\d+)"_qs)
                        .match(QString::fromUtf8(tool(u"pdfinfo"_qs, {pdf})));
    ASSERT_TRUE(pm.hasMatch());
    EXPECT_EQ(pm.captured(1).toInt(), m.captured(1).toInt());
    const QByteArray text = tool(u"pdftotext"_qs, {pdf, u"-"_qs});
    EXPECT_TRUE(text.contains("F1"));
    EXPECT_TRUE(text.contains("175"));
}
