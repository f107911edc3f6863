// The record grid with a picture column: scrolling a file of N records page by page, with the
// pictures read lazily through the picture cache. Prints "key value" lines for
// bench/media_bench.sh. With --shots it instead makes a small file with pictures and a memo and
// writes screenshots of the windows that show them.
#include "core/addressfile.h"
#include "core/messageasker.h"
#include "media/exifdata.h"
#include "media/filejournal.h"
#include "media/rtfcodec.h"
#include "media/sidefiles.h"
#include "storage/addressfilereader.h"
#include "storage/addressfilewriter.h"
#include "storage/programsettings.h"
#include "ui/editmemo.h"
#include "ui/exifinfo.h"
#include "ui/lmdxgraph.h"
#include "ui/mainwindow.h"
#include "ui/picturefiles.h"
#include "ui/recordgrid.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageWriter>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Field numbers; makeFile creates exactly these three fields in this order.
constexpr int kName = 1;
constexpr int kPicture = 2;
constexpr int kMemo = 3;

// Eight names, picked by i % 8, so they repeat every eight records.
const char* const kNames[] = {"Anna de Vries", "Bram Jansen",  "Carla Smit",   "Daan Bakker",
                              "Eva Visser",    "Floor Mulder", "Gijs de Boer", "Hanna Bos"};

// Encodes the image as JPEG at quality 85 into an in-memory buffer and returns the bytes.
QByteArray jpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(85);
    writer.write(image);
    return bytes;
}

// A picture that differs per record: a coloured card with the record number.
QImage card(int n, QSize size)
{
    // The hue steps by 47 degrees per record: card 8 gets (8 * 47) % 360 = 16 for the background
    // and 196 for the shapes, 180 degrees across.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 47) % 360, 120, 230));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromHsv((n * 47 + 180) % 360, 160, 160));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(size.width() * 0.5, size.height() * 0.42), size.height() * 0.22,
                  size.height() * 0.22);
    p.drawRoundedRect(
        QRectF(size.width() * 0.2, size.height() * 0.7, size.width() * 0.6, size.height() * 0.4),
        size.height() * 0.2, size.height() * 0.2);
    p.setPen(Qt::white);
    QFont f = p.font();
    // The number text is one eighth of the height and at least 10 pixels: 15 for 120 rows, 60 for
    // 480.
    f.setPixelSize(std::max(10, size.height() / 8));
    p.setFont(f);
    p.drawText(QRect(QPoint(4, 2), size), Qt::AlignLeft | Qt::AlignTop, QString::number(n));
    return image;
}

// A file with a name, a picture (shown in the grid) and a memo field, and `records` records
// with a picture each.
bool makeFile(const QString& path, int records, QSize pictureSize, bool demo)
{
    AddressFile file;
    file.settings.setNextFieldKey(1);
    // One field per type value, in kName, kPicture, kMemo order; only the first gets width 30.
    for (int type : {0, 11, 10}) {
        FieldDef d;
        d.setType(quint8(type));
        d.setWidth(type == 0 ? 30 : 1);
        file.fields.append(d);
    }
    qint32 next = 1;
    // Keys run from 1 to 3 and each field's grid column equals its number, so the next free key is
    // then 4.
    for (int f = 1; f <= 3; ++f) {
        file.fields.at(f).setKey(next++);
        file.fields.at(f).setU8(FieldDef::GridColumnOff, quint8(f));
    }
    file.settings.setNextFieldKey(next);
    file.setFieldName(kName, QStringLiteral("&Naam :"));
    file.setFieldName(kPicture, QStringLiteral("Foto"));
    file.setFieldName(kMemo, QStringLiteral("Notitie"));
    file.fields.at(kPicture).setI32(FieldDef::Value32Off, kPicture);
    file.fields.at(kMemo).setI32(FieldDef::Value32Off, kMemo);
    file.fields.at(kPicture).setU8(FieldDef::Flags18Off, 0x01); // show pictures
    file.fields.at(kPicture).setU16(FieldDef::ColumnWidthOff, quint16(demo ? 90 : 60));
    file.fields.at(kPicture).setU8(FieldDef::ColumnFlagsOff, 0x01);
    file.fields.at(kPicture).setU8(FieldDef::AlignOff, 1); // centred
    file.settings.setU16(34, quint16(demo ? 64 : 40));     // default row height
    file.header.setFileId(0x5B2A4C31);
    file.applyLayout();
    // The record store is sized only after applyLayout has run on the finished field list.
    file.records.reset(file.recordSize());
    for (int i = 0; i < records; ++i) {
        const int index = file.records.AddRecord();
        file.records.InitNewRecord(index, true);
        // Record IDs start at 0 while record indices start at 1, and the next ID is then set to
        // the record count. In the scroll test each name gets its 0-based number appended, so
        // names stay distinct.
        file.records.RecordAt(index).setRecID(i);
        file.records.RecordAt(index).SetVeldStr(kName, QString::fromUtf8(kNames[i % 8]) +
                                                           (demo ? QString() : QString::number(i)));
    }
    file.header.setNextId(quint32(records));
    SideFiles side(file, path);
    // Pictures are stored per record index, from 1 to records; the first failure returns before
    // the file is saved.
    for (int i = 1; i <= records; ++i)
        if (!side.store(i, kPicture, 4, jpeg(card(i, pictureSize))))
            return false;
    if (demo) {
        // Demo pictures get camera data and a position that shift a little per record.
        for (int i = 1; i <= records; ++i) {
            const QString name = side.path(i, kPicture);
            exif::writeCamera(name, QStringLiteral("Orvelle"), QStringLiteral("Kiek 3"),
                              QDateTime(QDate(2024, 6, i), QTime(14, 5, 30)));
            exif::writeGps(name, 52.3676 + i * 0.01, 4.9041 - i * 0.02);
        }
        // A rich memo of three paragraphs, the last two bulleted and the last one red italic,
        // stored only for record 1.
        RtfDocument memo;
        RtfParagraph p1;
        p1.runs = {RtfRun{QStringLiteral("Afspraak ")},
                   RtfRun{QStringLiteral("dinsdag 14:00"), true},
                   RtfRun{QStringLiteral(" op kantoor.")}};
        RtfParagraph p2;
        p2.bullet = true;
        p2.runs = {RtfRun{QStringLiteral("offerte meenemen")}};
        RtfParagraph p3;
        p3.bullet = true;
        RtfRun red{QStringLiteral("contract laten tekenen")};
        red.colour = 0xC00000;
        red.italic = true;
        p3.runs = {red};
        memo.paragraphs = {p1, p2, p3};
        side.store(1, kMemo, sidefile::kRichMemo, rtf::write(memo));
    }
    // The journal is emptied after every side file is stored and before the address file itself is
    // saved.
    side.journal().clear();
    return SaveAddressFile(file, path).ok;
}

double median(std::vector<double> v)
{
    // Empty input returns 0 before sorting; otherwise the upper middle element is returned.
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int scrollBench(const QString& path, int records)
{
    // An existing file is reused as it is, whatever N says; generate_ms is printed only when the
    // file is made here.
    if (!QFileInfo::exists(path)) {
        QElapsedTimer t;
        t.start();
        if (!makeFile(path, records, QSize(160, 120), false)) {
            std::fprintf(stderr, "Kan %s niet maken\n", qPrintable(path));
            return 1;
        }
        std::printf("generate_ms %.0f\n", double(t.nsecsElapsed()) / 1e6);
    }
    LoadResult loaded = LoadAddressFile(path);
    if (!loaded.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(loaded.message));
        return 1;
    }
    GridPictures pictures;
    pictures.setFile(loaded.file.get(), path);
    RecordGrid grid;
    grid.resize(1000, 700);
    grid.setPictures(&pictures);
    // The picture source is attached before the file. show plus processEvents lets the view lay
    // out, so the scroll bar has its real range before timing.
    grid.setFile(loaded.file.get());
    grid.show();
    QTableView* view = grid.view();
    QScrollBar* bar = view->verticalScrollBar();
    QApplication::processEvents();
    std::vector<double> pageMs;
    QElapsedTimer total;
    total.start();
    int pages = 0;
    // Steps one page at a time, clamped to the maximum, and stops after the page that reaches it:
    // with maximum 1000 and page step 300 it paints at 0, 300, 600, 900 and 1000, five pages.
    // repaint paints at once, so each time includes the picture loads for that page.
    for (int value = 0;; value += bar->pageStep()) {
        bar->setValue(std::min(value, bar->maximum()));
        QElapsedTimer t;
        t.start();
        view->viewport()->repaint();
        pageMs.push_back(double(t.nsecsElapsed()) / 1e6);
        ++pages;
        if (value >= bar->maximum())
            break;
    }
    const double totalMs = double(total.nsecsElapsed()) / 1e6;
    // Back up one page: the pictures come from the cache when it still holds them.
    const int loadsBefore = pictures.loads();
    // Moves half a page back from the end; the difference in loads counts the pictures the cache
    // no longer held.
    bar->setValue(bar->maximum() - bar->pageStep() / 2);
    QElapsedTimer back;
    back.start();
    view->viewport()->repaint();
    const double backMs = double(back.nsecsElapsed()) / 1e6;
    // rows_per_page divides by at least 1. pageMs is never empty, because the loop paints once
    // before it can stop.
    std::printf(
        "records %d\npages %d\nrows_per_page %d\nloads %d\ntotal_ms %.0f\n"
        "page_median_ms %.2f\npage_max_ms %.2f\nback_half_page_ms %.2f\n"
        "back_loads %d\n",
        loaded.file->records.recordCount(), pages,
        view->viewport()->height() / std::max(1, view->verticalHeader()->defaultSectionSize()),
        loadsBefore, totalMs, median(pageMs), *std::max_element(pageMs.begin(), pageMs.end()),
        backMs, pictures.loads() - loadsBefore);
    return 0;
}

// Runs the event loop for ms milliseconds, sleeping 10 ms between rounds, so windows finish
// painting before a grab.
void settle(int ms = 300)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

// The screen around a window, its frame included.
void shoot(QWidget* w, const QString& file)
{
    settle();
    // Adds four pixels of margin on each side. grabWindow with window 0 copies that rectangle of
    // the whole screen, so other windows overlapping it show too.
    const QRect frame = w->frameGeometry().adjusted(-4, -4, 4, 4);
    QScreen* screen = w->screen();
    const QPixmap shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (!shot.save(file))
        std::fprintf(stderr, "Kan %s niet schrijven\n", qPrintable(file));
}

int screenshots(const QString& outDir)
{
    // The file and its settings file live in a temporary directory that is removed when the
    // function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Fotoboek.LX3"));
    if (!makeFile(path, 8, QSize(640, 480), true))
        return 1;
    TMyReg settings(dir.filePath(QStringLiteral("lumidex.ini")));
    TSDIAppForm window(settings);
    window.resize(760, 620);
    window.move(20, 20);
    window.show();
    if (!window.OpenFile(path))
        return 1;
    shoot(&window, QDir(outDir).filePath(QStringLiteral("screenshot-afbeeldingen.png")));

    // A separate copy of the file is loaded for the picture, information and memo windows, and all
    // three share one asker.
    const std::unique_ptr<MessageAsker> ask = std::make_unique<ScriptedAsker>();
    LoadResult loaded = LoadAddressFile(path);
    TlmdxGraph graph;
    graph.resize(680, 500);
    graph.move(40, 40);
    graph.OpenForm(*loaded.file, path, *ask, 3, kPicture, false);
    graph.fitToWindow();
    shoot(&graph, QDir(outDir).filePath(QStringLiteral("screenshot-afbeeldingvenster.png")));

    TExifInfo info;
    info.move(60, 40);
    // The information window shows record 3's picture file, the same one the picture window
    // opened, with that window's picture size.
    info.showFile(SideFiles(*loaded.file, path).path(3, kPicture), graph.picture().size());
    info.setAsker(ask.get());
    info.show();
    shoot(&info, QDir(outDir).filePath(QStringLiteral("screenshot-afbeelding-informatie.png")));
    info.hide();
    graph.hide();

    TEditMemo memo;
    memo.resize(640, 300);
    memo.move(40, 60);
    // Record 1 is the only record makeFile gives a memo.
    memo.openform(*loaded.file, path, *ask, 1, kMemo, false);
    shoot(&memo, QDir(outDir).filePath(QStringLiteral("screenshot-memo.png")));
    memo.releaseFile();
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Accepts the arguments after the program name as --shots DIR or as FILE --records N; anything
    // else prints usage and exits with 2.
    const QStringList args = QApplication::arguments().mid(1);
    if (args.size() == 2 && args[0] == u"--shots")
        return screenshots(args[1]);
    if (args.size() == 3 && args[1] == u"--records")
        return scrollBench(args[0], args[2].toInt());
    std::fprintf(stderr, "Gebruik: lumidex-bench-media BESTAND --records N\n"
                         "       lumidex-bench-media --shots MAP\n");
    return 2;
}
