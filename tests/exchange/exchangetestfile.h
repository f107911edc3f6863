/*
 * Shared helpers for the exchange tests: one builds an in-memory address file from field names and
 * rows, the other runs a Python snippet as an outside check on exported bytes.
 */
#pragma once

#include "recordtestfile.h"

#include <QProcess>
#include <QStringList>
#include <vector>

// A file of text fields named `names` with one record per row.
inline std::unique_ptr<AddressFile> makeTextFile(const QStringList& names,
                                                 const std::vector<QStringList>& rows,
                                                 const std::vector<int>& types = {})
{
    auto file = std::make_unique<AddressFile>();
    file->settings.setNextFieldKey(1);
    for (qsizetype i = 0; i < names.size(); ++i) {
        FieldDef d;
        // Fields without a type entry get type 0, which the tests use as plain text; every field
        // is 40 wide.
        d.setType(quint8(size_t(i) < types.size() ? types[size_t(i)] : 0));
        d.setWidth(40);
        file->fields.append(d);
        file->setFieldName(int(i + 1), names[i]);
    }
    // The layout must be applied before recordSize is read, because the record store is sized from
    // it.
    file->applyLayout();
    file->records.reset(file->recordSize());
    for (const QStringList& row : rows) {
        // Each row becomes a new, initialised record; a row shorter than the field list leaves its
        // trailing fields at their initial value.
        const int idx = file->records.AddRecord();
        file->records.InitNewRecord(idx, true);
        for (qsizetype i = 0; i < row.size(); ++i)
            file->records.RecordAt(idx).SetVeldStr(int(i + 1), row[i]);
    }
    return file;
}

// Runs a small Python script with `input` on standard input; its standard output.
inline QByteArray runPython(const QString& script, const QByteArray& input)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
    // If python3 does not start within 30 seconds the result is empty, and callers see a failed
    // parse.
    if (!p.waitForStarted(30000))
        return {};
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    const QByteArray err = p.readAllStandardError();
    // Anything the script prints on stderr is logged as a warning, so a failing script is visible;
    // only stdout is returned.
    if (!err.isEmpty())
        qWarning("%s", err.constData());
    return p.readAllStandardOutput();
}
