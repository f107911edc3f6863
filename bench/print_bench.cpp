// Times list printing of an address file: the dry run that counts the pages, and the real
// pass into a PDF. Prints "dry_ms real_ms pages"; run it under /usr/bin/time for the peak
// memory.
#include "core/addressfile.h"
#include "print/listprint.h"
#include "print/paintercanvas.h"
#include "storage/addressfilereader.h"
#include "storage/addressfilewriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

namespace {

// A file of n records with name, postcode, house number and a barcode field, for the QR list.
int makeQrFile(int n, const QString& path)
{
    // Four fields with keys 1 to 4, so the next free key is 5; applyLayout runs before the store
    // is sized from recordSize.
    AddressFile file;
    file.settings.setNextFieldKey(1);
    const int types[] = {0, 37, 0, 38};
    const char* names[] = {"Naam :", "Postcode :", "Huisnummer :", "Code :"};
    for (int i = 0; i < 4; ++i) {
        FieldDef d;
        d.setType(quint8(types[i]));
        d.setWidth(30);
        d.setKey(i + 1);
        file.fields.append(d);
        file.setFieldName(i + 1, QString::fromLatin1(names[i]));
    }
    file.settings.setNextFieldKey(5);
    file.applyLayout();
    file.records.reset(file.recordSize());
    for (int i = 0; i < n; ++i) {
        const int r = file.records.AddRecord();
        file.records.InitNewRecord(r, true);
        TGegevens& rec = file.records.RecordAt(r);
        rec.SetVeldStr(1, QStringLiteral("Relatie %1").arg(i));
        // The postcode is four digits and two letters taken from i. For record 27: 1000 + 27 =
        // 1027, then 'A' + 1 and 'A' + 27 / 26, both 'B', giving "1027 BB", and house number 28.
        // The Code field is left empty.
        rec.SetVeldStr(2, QStringLiteral("%1 %2%3")
                              .arg(1000 + i % 9000)
                              .arg(QChar(u'A' + i % 26))
                              .arg(QChar(u'A' + (i / 26) % 26)));
        rec.SetVeldStr(3, QString::number(1 + i % 300));
    }
    const SaveResult saved = SaveAddressFile(file, path);
    if (!saved.ok)
        std::fprintf(stderr, "%s\n", qPrintable(saved.message));
    // Returned as the exit code: 0 when saved, 1 otherwise.
    return saved.ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QGuiApplication is made, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // --make-qr N PATH needs exactly four arguments and only writes the file.
    if (args.size() == 4 && args[1] == u"--make-qr")
        return makeQrFile(args[2].toInt(), args[3]);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: print-bench FILE OUT.pdf [--dry-only]\n");
        return 1;
    }
    LoadResult loaded = LoadAddressFile(args[1]);
    if (!loaded.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(loaded.message));
        return 1;
    }
    const AddressFile& f = *loaded.file;
    std::vector<int> records;
    // Every record, indices 1 to recordCount, in file order.
    for (int i = 1; i <= f.records.recordCount(); ++i)
        records.push_back(i);
    QFile out(args[2]);
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    const auto canvas = PainterCanvas::pdf(&out, QStringLiteral("bench"));
    ListPrinter printer(f, ListPrintSettings::fromFile(f), records);
    QElapsedTimer t;
    t.start();
    // The dry run counts pages on the same PDF canvas that the real pass uses afterwards; with
    // --dry-only, real stays 0.
    const int pages = printer.dryRun(*canvas);
    const qint64 dry = t.elapsed();
    qint64 real = 0;
    if (!args.contains(QStringLiteral("--dry-only"))) {
        t.restart();
        printer.print(*canvas);
        real = t.elapsed();
    }
    // Milliseconds as whole numbers, then the page count of the dry run.
    std::printf("%lld %lld %d\n", static_cast<long long>(dry), static_cast<long long>(real),
                pages);
    return 0;
}
