/*
 * UI tests for list and form printing, print preview, the barcode/QR dialog and the drawing of
 * barcode and QR cells. PrintUiTest copies the sample address file into a temporary directory and
 * builds a main window over fresh settings and a scripted answerer. Each test installs a hook that
 * receives the dialog the window opens and scripts it. It then checks the file, the answerer's
 * recorded questions or the written PDFs. Page counts of real output are compared with the list
 * printer's dry run, and pdfinfo and zbarimg read back PDFs and QR images; tests that need them
 * skip when they are missing.
 */
#include "ui/mainwindow.h"

#include "core/addressfile.h"
#include "print/listprint.h"
#include "print/paintercanvas.h"
#include "storage/addressfilereader.h"
#include "storage/addressfilewriter.h"
#include "storage/programsettings.h"
#include "ui/barcodecells.h"
#include "ui/kixcode.h"
#include "ui/prtlijst.h"
#include "ui/qrdisplay.h"
#include "ui/selecteerveld.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "print/barcode.h"
#include "print/qrcode.h"
#include "recordtestfile.h"
#include "uitestsupport.h"

namespace {

// Path of the sample file, supplied at build time; the two field numbers are the columns the list
// tests choose.
const char* const kSample = LUMIDEX_SAMPLE_FILE;
constexpr int kNameField = 2;
constexpr int kPlaatsField = 6;

// Finds a spin box by the text of the label whose buddy it is. Returns null if no such label
// exists or its buddy is not a spin box.
QSpinBox* spinLabelled(QWidget* dialog, const char* caption)
{
    QLabel* label = uitest::withText<QLabel>(dialog, caption);
    return label ? qobject_cast<QSpinBox*>(label->buddy()) : nullptr;
}

// Runs pdfinfo on the file, waits up to 30 seconds and reads the number from its "Pages:" line.
// Returns -1 when the output has no such line, as when the tool fails.
int pdfPages(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(30000);
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                       .match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

/// The page count of a dry run of the file's stored list settings over all grid rows.
int dryRunPages(const AddressFile& file, const QString& caption)
{
    // Grid rows are mapped to record indexes, and rows whose index is below 1 are left out, so
    // only rows that map to a record are counted.
    std::vector<int> records;
    for (int row = 1; row <= file.records.LastRow(); ++row)
        if (const int index = file.records.RowToIndex(row); index >= 1)
            records.push_back(index);
    // The canvas writes into an in-memory buffer, so the dry run needs no file on disk.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    const ListPrintSettings settings = ListPrintSettings::fromFile(file);
    // Bit 0x1000 of the stored options is passed through as the canvas's last argument, taken from
    // the same settings the dialog stored.
    const auto canvas = PainterCanvas::pdf(&out, caption, 300, settings.options & 0x1000);
    ListPrinter printer(file, settings, records);
    printer.setFileName(caption);
    return printer.dryRun(*canvas);
}

class PrintUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Tests work on a copy in the temporary directory, so the sample itself is never changed.
        // QFile::copy fails if the target exists, which a fresh directory rules out.
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(kSample), sample));
    }

    QTemporaryDir dir;
    QString sample = dir.filePath(QStringLiteral("Voorbeeld.LX3"));
    TMyReg settings{dir.filePath(QStringLiteral("lumidex.ini"))};
    uitest::Answers asker;
    // Built from the settings and answerer declared above it, which are therefore destroyed after
    // it.
    TSDIAppForm window{settings, &asker};
};

TEST_F(PrintUiTest, the_list_dialog_shows_and_stores_the_files_list_settings)
{
    const QString ownText =
        QStringLiteral("Ledenlijst van de vereniging, bijgewerkt in het voorjaar");
    {
        // The list settings are written through the reader and writer before the window opens the
        // file, so the dialog has to show them from the file alone.
        LoadResult loaded = LoadAddressFile(sample);
        ASSERT_TRUE(loaded.ok());
        ListPrintSettings s = ListPrintSettings::fromFile(*loaded.file);
        s.options = 0x1 | 0x2 | 0x4 | 0x8 | 0x4000;
        s.shadingPercent = 20;
        s.lineWidth = 3;
        // Longer than 40 characters, so storing it must keep more than the first 40.
        s.ownText = ownText;
        s.topMm = 10;
        s.rightMm = 16;
        s.theme = 2;
        s.fields = {kNameField, kPlaatsField};
        s.store(*loaded.file);
        ASSERT_TRUE(SaveAddressFile(*loaded.file, sample, {}).ok);
    }
    ASSERT_TRUE(window.OpenFile(sample));
    // Raw copy of the 168-byte block, compared later to show that the cancelled dialog did write
    // something.
    const FixedBlock<168> stored = window.file()->listPrintSettings;

    bool shown = false;
    // Runs with the dialog the PrintList action opens; shown proves that it ran at all.
    window.setPrintDialogHook([&](TPrtLijst& d) {
        shown = true;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Lijst afdrukken"));
        EXPECT_TRUE(uitest::withText<QCheckBox>(&d, "&Datum")->isChecked());
        QCheckBox* time = uitest::withText<QCheckBox>(&d, "&Tijd");
        EXPECT_TRUE(time->isChecked());
        EXPECT_TRUE(time->isEnabled());
        EXPECT_TRUE(uitest::withText<QCheckBox>(&d, "Pagina n&ummers")->isChecked());
        EXPECT_FALSE(uitest::withText<QCheckBox>(&d, "&Bestandsnaam")->isChecked());
        EXPECT_TRUE(uitest::withText<QCheckBox>(&d, "&Arceren")->isChecked()) << "inverted bit";
        EXPECT_FALSE(uitest::withText<QCheckBox>(&d, "&Eigen tekst")->isChecked());
        QLineEdit* own = d.findChild<QLineEdit*>(QStringLiteral("ownText"));
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->text(), ownText) << "the 40 stored characters and the rest";
        EXPECT_FALSE(own->isEnabled()) << "only with \"Eigen tekst\"";
        // Theme 2, stored above, appears in the combo box as "Balken".
        EXPECT_EQ(d.findChild<QComboBox*>()->currentText(), QStringLiteral("Balken"));
        EXPECT_EQ(spinLabelled(&d, "Arcer&ing (%)")->value(), 20);
        EXPECT_EQ(spinLabelled(&d, "Lijndi&kte")->value(), 3);
        EXPECT_EQ(spinLabelled(&d, "Bo&ven")->value(), 10);
        EXPECT_EQ(spinLabelled(&d, "Re&chts")->value(), 16);
        EXPECT_EQ(d.chooser()->chosen(), (std::vector<int>{kNameField, kPlaatsField}));
        EXPECT_TRUE(uitest::withText<QRadioButton>(&d, "Alle &records")->isChecked());
        EXPECT_FALSE(uitest::withText<QRadioButton>(&d, "&Selectie van records")->isEnabled());

        // "&Datum" off takes "&Tijd" with it; Annuleren keeps what the dialog shows.
        uitest::withText<QCheckBox>(&d, "&Datum")->setChecked(false);
        EXPECT_FALSE(time->isEnabled());
        spinLabelled(&d, "Arcer&ing (%)")->setValue(30);
        // Row 1 of the chosen list holds kPlaatsField, so moving it up one gives the order
        // {kPlaatsField, kNameField} checked below.
        d.chooser()->chosenList()->setCurrentRow(1);
        d.chooser()->move(-1);
        d.reject();
    });
    window.action(CommandId::PrintList)->trigger();
    ASSERT_TRUE(shown);
    const ListPrintSettings after = ListPrintSettings::fromFile(*window.file());
    // Compared with the 0x1|0x2|0x4|0x8|0x4000 written before, 0x2 is gone and 0x1000000 is set
    // after this dialog round.
    EXPECT_EQ(after.options, quint32(0x1 | 0x4 | 0x8 | 0x4000 | 0x1000000));
    EXPECT_EQ(after.shadingPercent, 30);
    EXPECT_EQ(after.ownText, ownText);
    EXPECT_EQ(after.fields, (std::vector<int>{kPlaatsField, kNameField}));
    // Storing on cancel changes the file, so it counts as an unsaved change.
    EXPECT_TRUE(window.changes().hasUnsaved());

    // Opening and cancelling without a change writes the same bytes back.
    const FixedBlock<168> changed = window.file()->listPrintSettings;
    // The first round did change the block, so the equality check that follows is not trivially
    // true.
    EXPECT_FALSE(changed == stored);
    window.setPrintDialogHook([](TPrtLijst& d) { d.reject(); });
    window.action(CommandId::PrintList)->trigger();
    EXPECT_TRUE(window.file()->listPrintSettings == changed);

    // An own text of 40 characters or fewer leaves no continuation behind.
    window.setPrintDialogHook([](TPrtLijst& d) {
        QLineEdit* own = d.findChild<QLineEdit*>(QStringLiteral("ownText"));
        own->setText(QStringLiteral("Kort"));
        d.reject();
    });
    window.action(CommandId::PrintList)->trigger();
    EXPECT_EQ(ListPrintSettings::fromFile(*window.file()).ownText, QStringLiteral("Kort"));
    // Writing "Kort" must leave no value under "LPE" in the file's options, where a continuation
    // of a longer text would be kept.
    EXPECT_TRUE(window.file()->options.value(QStringLiteral("LPE"), 0).isEmpty());
}

TEST_F(PrintUiTest, themes_set_the_shading_and_the_options_they_go_with)
{
    ASSERT_TRUE(window.OpenFile(sample));
    window.setPrintDialogHook([&](TPrtLijst& d) {
        auto* theme = d.findChild<QComboBox*>();
        QCheckBox* colours = uitest::withText<QCheckBox>(&d, "&Kleuren van lijst");
        QCheckBox* even = uitest::withText<QCheckBox>(&d, "Arceer even kolom/regels");
        QCheckBox* lines =
            uitest::withText<QCheckBox>(&d, "Records scheiden met &horizontale lijn");
        colours->setChecked(true);
        lines->setChecked(true);
        theme->setCurrentIndex(3);
        // In Qt, setCurrentIndex alone does not emit activated, which is sent only for user
        // choices, so the test emits it to run the theme handler.
        Q_EMIT theme->activated(3); // "Luxe lijst"
        // Theme 3 sets shading 8 and line width 5. It also clears and locks the colours box and
        // clears the separator lines, even though both were just checked.
        EXPECT_EQ(spinLabelled(&d, "Arcer&ing (%)")->value(), 8);
        EXPECT_EQ(spinLabelled(&d, "Lijndi&kte")->value(), 5);
        EXPECT_FALSE(colours->isChecked());
        EXPECT_FALSE(colours->isEnabled());
        EXPECT_FALSE(lines->isChecked());
        EXPECT_TRUE(even->isEnabled());

        theme->setCurrentIndex(5);
        // Theme 5 undoes those changes: colours back on and enabled, the even-row shading box
        // locked, shading 5 and line width 2.
        Q_EMIT theme->activated(5); // "Als weergavenlijst"
        EXPECT_TRUE(colours->isChecked());
        EXPECT_TRUE(colours->isEnabled());
        EXPECT_FALSE(even->isEnabled());
        EXPECT_EQ(spinLabelled(&d, "Arcer&ing (%)")->value(), 5);
        EXPECT_EQ(spinLabelled(&d, "Lijndi&kte")->value(), 2);
        EXPECT_EQ(d.listSettings().theme, 5);
        d.reject();
    });
    window.action(CommandId::PrintList)->trigger();
    // The theme is stored even after reject; i32(156) reads it straight from the 168-byte block.
    EXPECT_EQ(window.file()->listPrintSettings.i32(156), 5);
}

TEST_F(PrintUiTest, printing_to_pdf_writes_the_pages_the_dry_run_counted)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo missing";
    ASSERT_TRUE(window.OpenFile(sample));
    const QString pdf = dir.filePath(QStringLiteral("lijst.pdf"));
    window.setPrintDialogHook([&](TPrtLijst& d) {
        // Larger type, so that the sample's records need more than one page.
        uitest::withText<QCheckBox>(&d, "&Automatisch font grootte bepalen")->setChecked(false);
        spinLabelled(&d, "Ex&tra ruimte tussen regels")->setValue(40);
        // Output goes to a PDF file instead of a printer, and accept starts the print.
        d.setOutput(TPrtLijst::Output::Pdf, pdf);
        d.accept();
    });
    window.action(CommandId::PrintList)->trigger();
    // The dry run reads the settings the dialog just stored, so it counts the same layout that was
    // printed.
    const int pages = dryRunPages(*window.file(), QStringLiteral("Voorbeeld"));
    ASSERT_GT(pages, 1);
    EXPECT_EQ(pdfPages(pdf), pages);
    // Only the page-count question came before the list printed. Since the PDF was written, the
    // answer given let printing go on.
    ASSERT_EQ(asker.asked.size(), 1);
    // The sample's nine columns are wider than the page, and the question says so.
    EXPECT_EQ(asker.asked[0].text,
              QStringLiteral("Er zijn %1 pagina's te printen.\n\rLijst is te breed met gekozen "
                             "Tekengrootte. Lijst printen ?")
                  .arg(pages));

    // Forms of the current record only: one page, printed without asking.
    const QString forms = dir.filePath(QStringLiteral("formulier.pdf"));
    asker.asked.clear();
    window.setPrintDialogHook([&](TPrtLijst& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Formulier afdrukken"));
        EXPECT_TRUE(uitest::withText<QRadioButton>(&d, "Huidig Record")->isChecked());
        d.setOutput(TPrtLijst::Output::Pdf, forms);
        d.accept();
    });
    window.action(CommandId::PrintForm)->trigger();
    EXPECT_EQ(pdfPages(forms), 1);
    EXPECT_TRUE(asker.asked.isEmpty());

    // No to the page count writes nothing.
    const QString declined = dir.filePath(QStringLiteral("nee.pdf"));
    // The next question is answered No, so the list run stops before any output.
    asker.answers = {MessageResult::No};
    window.setPrintDialogHook([&](TPrtLijst& d) {
        d.setOutput(TPrtLijst::Output::Pdf, declined);
        d.accept();
    });
    window.action(CommandId::PrintList)->trigger();
    EXPECT_FALSE(QFile::exists(declined));
}

TEST_F(PrintUiTest, the_preview_shows_the_pages_of_the_dry_run)
{
    ASSERT_TRUE(window.OpenFile(sample));
    int previewPages = -1;
    window.setPreviewHook([&](QPrintPreviewDialog& preview) {
        auto* widget = preview.findChild<QPrintPreviewWidget*>();
        ASSERT_NE(widget, nullptr);
        // updatePreview makes the widget render now, so pageCount reflects the laid-out pages.
        widget->updatePreview();
        previewPages = widget->pageCount();
    });
    window.setPrintDialogHook([&](TPrtLijst& d) {
        // The preview is reached through the print dialog's button while that dialog is open; the
        // dialog is rejected afterwards.
        uitest::withText<QPushButton>(&d, "Afdrukvoorbee&ld")->click();
        d.reject();
    });
    window.action(CommandId::PrintList)->trigger();
    EXPECT_GE(previewPages, 1);
    EXPECT_TRUE(asker.asked.isEmpty()) << "a preview asks nothing";
}

TEST_F(PrintUiTest, the_barcode_dialog_stores_its_settings_and_updates_all_records_as_one_step)
{
    // Postcode, house number, addition and the barcode field.
    const QString path = dir.filePath(QStringLiteral("kix.LX3"));
    {
        // Four fields and three records; field 4 is the one the barcode dialog opens on, as
        // d.field() shows.
        auto file = makeTestFile({37, 0, 0, 38}, 3);
        // Record 2 has no house number, which makes its code incomplete and leaves its field 4
        // empty.
        const char* const numbers[] = {"56", "", "12"};
        for (int i = 1; i <= 3; ++i) {
            TGegevens& rec = file->records.RecordAt(i);
            rec.SetVeldStr(1, QStringLiteral("1234 AB"));
            rec.SetVeldStr(2, QString::fromLatin1(numbers[i - 1]));
            rec.SetVeldStr(3, i == 1 ? QStringLiteral("7") : QStringLiteral("B"));
        }
        ASSERT_TRUE(SaveAddressFile(*file, path).ok);
    }
    ASSERT_TRUE(window.OpenFile(path));
    int updates = 0;
    window.setBarcodeDialogHook([&](TKixcode& d) {
        EXPECT_EQ(d.field(), 4);
        // The code is built from the sources in this order: postcode, house number, addition.
        d.sources()->setChosen({1, 2, 3});
        // The addition gets an X before it; the first source cannot.
        d.sources()->chosenList()->setCurrentRow(0);
        EXPECT_FALSE(uitest::withText<QCheckBox>(&d, "&Plaats X voor veld")->isEnabled());
        d.sources()->chosenList()->setCurrentRow(2);
        uitest::withText<QCheckBox>(&d, "&Plaats X voor veld")->setChecked(true);
        uitest::withText<QRadioButton>(&d, "Altij&d")->setChecked(true);
        uitest::withText<QCheckBox>(&d, "Kopieer als veld volledig")->setChecked(true);
        // Update runs over all records at once, asking first and reporting afterwards, both
        // through the answerer. The counter shows the hook got past this synchronous click.
        uitest::withText<QPushButton>(&d, "&Update...")->click();
        ++updates;
        // A QR code of 5 mm is stored as the smallest size, 10 mm.
        uitest::withText<QRadioButton>(&d, "QR-code")->setChecked(true);
        QLabel* size = uitest::withText<QLabel>(&d, "B x H (mm)");
        qobject_cast<QSpinBox*>(size->buddy())->setValue(5);
        EXPECT_FALSE(d.qrSample().isNull());
        uitest::withText<QPushButton>(&d, "&Ok")->click();
    });
    window.action(CommandId::Barcode)->trigger();
    ASSERT_EQ(updates, 1);
    AddressFile& file = *window.file();
    const auto kix = barcodeSettings(file, 4);
    ASSERT_TRUE(kix.has_value());
    // Three sources are stored, copy mode Always comes from "Altijd", and source 2, the third
    // source (the addition), carries the X option.
    EXPECT_EQ(kix->aantal(), 3);
    EXPECT_EQ(kix->copyMode(), BarcodeCopy::Always);
    EXPECT_EQ(kix->sourceOptions(2), TKixBarCode::kSourceX);
    EXPECT_TRUE(isQrField(file, 4));
    EXPECT_EQ(qrSettings(file, 4).sizeMm, 10);
    // "1234 AB" loses its space, then come 56, the X and the addition 7.
    EXPECT_EQ(file.records.RecordAt(1).PrintStr(4), QStringLiteral("1234AB56X7"));
    EXPECT_EQ(file.records.RecordAt(2).PrintStr(4), QString()) << "incomplete: not stored";
    EXPECT_EQ(file.records.RecordAt(3).PrintStr(4), QStringLiteral("1234AB12XB"));
    ASSERT_GE(asker.asked.size(), 2);
    EXPECT_TRUE(asker.asked[0].text.contains(QStringLiteral("(Uitvoeren in alle records)")))
        << asker.asked[0].text.toStdString();
    EXPECT_EQ(asker.asked[1].text, QStringLiteral("Opdracht uitgevoerd"));

    // One undo step takes the whole update back.
    asker.answers = {MessageResult::Yes};
    asker.otherwise = MessageResult::Cancel;
    window.action(CommandId::Undo)->trigger();
    EXPECT_EQ(file.records.RecordAt(1).PrintStr(4), QString());
    EXPECT_EQ(file.records.RecordAt(3).PrintStr(4), QString());
}

TEST(BarcodeCells, qr_codes_in_the_grid_and_on_the_edit_screen_decode_to_the_value)
{
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg missing";
    auto file = makeTestFile({0, 38}, 1);
    // Field 2 becomes a QR field with QrSettings{2, 0, 20}. The second member is the encoding, as
    // the later call with QrEncoding::Numeric shows.
    storeBarcodeSettings(*file, 2, TKixBarCode(), true, QrSettings{2, 0, 20}, 0);
    const QString value = QStringLiteral("https://lumidex.nl/kaart?id=12");
    ASSERT_TRUE(file->records.RecordAt(1).SetVeldStr(2, value));
    QTemporaryDir dir;
    // Writes the image as PNG and returns zbarimg's raw output, trimmed, which is empty when
    // nothing was decoded.
    const auto decode = [&](const QImage& image) {
        const QString png = dir.filePath(QStringLiteral("code.png"));
        image.save(png);
        QProcess p;
        p.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };

    // The grid cell shows the value until the column's toggle asks for the code.
    QImage cell(160, 160, QImage::Format_RGB32);
    cell.fill(Qt::white);
    {
        QPainter p(&cell);
        // Without the column flag, drawCell draws nothing and returns false. Setting bit 0x01 of
        // the Flags18 byte turns the code on for this field.
        EXPECT_FALSE(barcodecells::drawCell(&p, cell.rect(), *file, 1, 2, Qt::AlignLeft));
        FieldDef& d = file->fields.at(2);
        d.setU8(FieldDef::Flags18Off, d.u8(FieldDef::Flags18Off) | 0x01);
        EXPECT_TRUE(barcodecells::drawCell(&p, cell.rect(), *file, 1, 2, Qt::AlignLeft));
    }
    EXPECT_EQ(decode(cell), value);

    // The edit screen's panel: whole pixels per module; right click copies, left closes.
    QWidget screen;
    screen.resize(400, 400);
    QWidget control(&screen);
    control.setGeometry(20, 300, 200, 24);
    // Panel for the control at y 300, with 150 as the size limit the width check below relies on.
    TQRdisplay panel(&screen, &control, 150);
    ASSERT_TRUE(panel.DisplayQRcode(*file, 1, 2));
    const int modules = barcodecells::qrPicture(*file, 2, value).width();
    // Each module takes a whole number of pixels, so the picture width is a multiple of the module
    // count.
    EXPECT_EQ(panel.picture().width() % modules, 0);
    EXPECT_LE(panel.picture().width(), 150);
    EXPECT_LE(panel.geometry().bottom(), control.geometry().top()) << "above its control";
    EXPECT_EQ(decode(panel.picture()), value);
    screen.show();
    QTest::mouseClick(&panel, Qt::RightButton);
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
    QTest::mouseClick(&panel, Qt::LeftButton);
    EXPECT_FALSE(panel.isVisible());

    // A forced encoding that cannot hold the text: nothing drawn, and the panel says why.
    setQrSettings(*file, 2, QrSettings{2, int(QrEncoding::Numeric), 20});
    {
        QPainter p(&cell);
        EXPECT_FALSE(barcodecells::drawCell(&p, cell.rect(), *file, 1, 2, Qt::AlignLeft));
    }
    EXPECT_FALSE(panel.DisplayQRcode(*file, 1, 2));
    EXPECT_FALSE(panel.fault().isEmpty());

    // Code text: the panel draws it with the begin/end character.
    TKixBarCode kix;
    kix.setLeadChar(u'*');
    kix.setOpties(TKixBarCode::kLeadCharOn);
    // Field 2 becomes a plain code field with the lead character on, so QR is off.
    storeBarcodeSettings(*file, 2, kix, false, QrSettings(), 0);
    ASSERT_TRUE(file->records.RecordAt(1).SetVeldStr(2, QStringLiteral("1234AB")));
    EXPECT_EQ(KixStr(*file, 1, 2), QStringLiteral("*1234AB*"));
    ASSERT_TRUE(panel.DisplayQRcode(*file, 1, 2));
    // DisplayQRcode also draws plain code text, here the eight characters including both
    // asterisks.
    EXPECT_GT(panel.picture().width(), 18);
}

} // namespace
