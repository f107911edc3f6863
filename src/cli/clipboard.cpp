/*
 * Copies records of an address file to stdout in the clipboard text form, and pastes such text
 * back into a file. runCopy turns --ids into record indexes and writes every field of those
 * records. runPaste reads the text from --from or stdin, pastes it through a RecordEditor, saves
 * only when records were added, and hands the new record IDs to IdOutput.
 */
#include "calcargs.h"
#include "recordargs.h"

#include "edit/recordedit.h"
#include "edit/undolist.h"
#include "exchange/recordclipboard.h"
#include "idoutput.h"

#include <QFile>
#include <QFileInfo>

int runCopy(const QStringList& args)
{
    const CalcArgs a(args, {QStringLiteral("--ids")}, {});
    if (!a.ok || a.positional.size() != 1 || !a.has(QStringLiteral("--ids")))
        return reportError(QStringLiteral("Gebruik: lumidex-cli copy BESTAND --ids ID,ID,..."));
    const auto file = openOrReport(a.positional[0]);
    if (!file)
        return 1;
    QList<int> indexes;
    if (!recordIndexesOf(a.value(QStringLiteral("--ids")), *file, &indexes))
        return 1;
    // Fields are numbered from 1 to fieldCount, so the copy carries every field; a file with 12
    // fields gives the list 1..12.
    QList<int> fields;
    for (int f = 1; f <= file->fieldCount(); ++f)
        fields.append(f);
    // The folder of the address file goes with the records, not the working directory.
    const QString folder = QFileInfo(a.positional[0]).absolutePath();
    // The clipboard text is ended with a CRLF.
    printOut(recordclipboard::write(*file, folder, indexes, fields) + QStringLiteral("\r\n"));
    return 0;
}

int runPaste(const QStringList& args)
{
    const CalcArgs a(args, {QStringLiteral("--from")}, {});
    if (!a.ok || a.positional.size() != 1)
        return reportError(QStringLiteral("Gebruik: lumidex-cli paste BESTAND [--from KLEMBORD]"));
    QFile in;
    if (a.has(QStringLiteral("--from"))) {
        in.setFileName(a.value(QStringLiteral("--from")));
        // A missing path or a directory is refused before opening, so the message names the path
        // as given.
        if (!QFileInfo(in.fileName()).isFile() || !in.open(QIODevice::ReadOnly))
            return reportError(
                QStringLiteral("Bestand kan niet worden gelezen: %1").arg(in.fileName()));
    } else if (!in.open(stdin, QIODevice::ReadOnly)) {
        return reportError(QStringLiteral("Standaardinvoer kan niet worden gelezen"));
    }
    const QString text = QString::fromUtf8(in.readAll());
    // The target is opened only after all input is read.
    WritableFile target;
    if (!target.open(a.positional[0]))
        return 1;
    UndoList undo;
    RecordEditor editor(target.file(), undo, nullptr);
    editor.setFileFolder(QFileInfo(a.positional[0]).absolutePath());
    const PasteResult r = recordclipboard::paste(editor, text, -1, nullptr);
    // Any code other than Pasted ends with exit 1 before anything is saved.
    switch (r.code) {
    case PasteResult::Pasted:
        break;
    case PasteResult::LayoutMismatch:
        return reportError(QStringLiteral("Veldindeling niet hetzelfde als het geopende bestand"));
    case PasteResult::TypeMismatch:
        return reportError(QStringLiteral("Een veld heeft hier een ander type: niets geplakt"));
    default:
        return reportError(QStringLiteral("Geen records in het klembordformaat"));
    }
    // A paste that added no records does not write the file.
    if (!r.newIndexes.isEmpty() && !target.save())
        return 1;
    // One ID is output for each new index, in paste order.
    IdOutput out;
    for (int index : r.newIndexes)
        out.add(target.file().records.RecordAt(index).RecID());
    return 0;
}
