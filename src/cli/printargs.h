#pragma once

#include "calcargs.h"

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
