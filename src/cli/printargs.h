#pragma once

#include "calcargs.h"

#include "print/barcode.h"
#include "print/paintercanvas.h"
#include "storage/lockfile.h"

#include <QSaveFile>
#include <QSet>
#include <optional>
#include <vector>

// The records of a print job in grid order: all of them, or those of the IDs given.
inline std::optional<std::vector<int>> printRecords(const AddressFile& file, const CalcArgs& a)
{
    std::vector<int> records;
    const int rows = file.records.LastRow();
    for (int row = 1; row <= rows; ++row) {
        const int index = file.records.RowToIndex(row);
        if (index >= 1)
            records.push_back(index);
    }
    if (!a.has(QStringLiteral("--ids")))
        return records;
    QSet<qint32> wanted;
    for (const QString& id : a.value(QStringLiteral("--ids")).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint32 v = id.trimmed().toInt(&ok);
        if (!ok || file.records.IndexOfRecordID(v) < 1) {
            reportError(QStringLiteral("Record niet gevonden: %1").arg(id));
            return std::nullopt;
        }
        wanted.insert(v);
    }
    std::erase_if(records,
                  [&](int i) { return !wanted.contains(file.records.RecordAt(i).RecID()); });
    return records;
}

// Prints a list or form job to the PDF `target`: the dry run counts the pages, the real pass
// prints them, and the PDF replaces the target only when both agree. Prints "pages: N".
template <class Printer>
int printToPdf(Printer& printer, const QString& target, const QString& caption, bool landscape)
{
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return reportError(
            QStringLiteral("Kan %1 niet schrijven: %2").arg(target, out.errorString()));
    const auto canvas = PainterCanvas::pdf(&out, caption, 300, landscape);
    if (!canvas->isActive())
        return reportError(QStringLiteral("Geen toegang tot Printer!"));
    printer.setFileName(caption);
    const int pages = printer.dryRun(*canvas);
    const int printed = printer.print(*canvas);
    for (const QString& w : printer.warnings())
        reportError(w);
    if (printed != pages || !out.commit())
        return reportError(
            QStringLiteral("Kan %1 niet schrijven: %2").arg(target, out.errorString()));
    printOut(QStringLiteral("pages: %1\n").arg(pages));
    return 0;
}

// Opens the address file of a barcode command for writing, under its lock, and reads which
// barcode field it names: the field number, or 0 after the error was reported.
inline int openBarcodeField(const QString& path, const QString& fieldText, LockFile& lock,
                            OpenedFile& opened)
{
    if (!addressFileTarget(path) || !lockForWriting(lock, path))
        return 0;
    opened = openDocument(path);
    if (!opened)
        return 0;
    const int field = fieldNumber(fieldText, *opened.file);
    if (field == 0)
        return 0;
    if (!isBarcodeField(*opened.file, field)) {
        reportError(QStringLiteral("Veld %1 is geen Streepjescode veld").arg(field));
        return 0;
    }
    return field;
}
