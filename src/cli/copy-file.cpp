/*
 * Copies, syncs or gathers the files that records of an address file refer to into a target
 * folder, through FileCopier. The address file is checked, locked and opened before the run, and
 * every question of the copier is answered yes. Each copied name is printed. A refusal stops
 * before any save. When the copier reports the file changed, the file is saved with its own cipher
 * and the held lock, even after a failure, which then prints each error and a closing message and
 * returns 1.
 */
#include "calcargs.h"

#include "core/messageasker.h"
#include "media/filecopy.h"
#include "storage/addressfilewriter.h"
#include "storage/lockfile.h"

namespace {

// The command line answers every question of the copy with "Ja".
class YesAsker final : public MessageAsker
{
public:
    MessageAnswer ask(const MessageRequest&) override { return {MessageResult::Yes, false, -1}; }
};

// Folds a message into one line for stderr: CR and LF become spaces and simplified() collapses
// runs of whitespace, so "a\r\nb" becomes "a b".
QString oneLine(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text.simplified();
}

} // namespace

int runCopyFile(const QStringList& args)
{
    const QString usage =
        QStringLiteral("Gebruik: lumidex-cli copy-file BESTAND DOELMAP [--mode copy|sync|gather]");
    const CalcArgs a(args, {QStringLiteral("--mode")}, {});
    if (!a.ok || a.positional.size() != 2)
        return reportError(usage);
    // Without --mode the command copies; any other unknown mode gives the usage.
    const QString modeText = a.has(QStringLiteral("--mode")) ? a.value(QStringLiteral("--mode"))
                                                             : QStringLiteral("copy");
    FileCopier::Mode mode = FileCopier::Mode::Copy;
    if (modeText == u"sync")
        mode = FileCopier::Mode::Sync;
    else if (modeText == u"gather")
        mode = FileCopier::Mode::Gather;
    else if (modeText != u"copy")
        return reportError(usage);

    const QString path = a.positional[0];
    // The file itself may be replaced (a newer copy of a sync) or saved (gather).
    LockFile lock;
    // The name must be a valid address file name, and the lock must be held before opening, so the
    // file is not written elsewhere between reading and saving.
    if (!addressFileTarget(path) || !lockForWriting(lock, path))
        return 1;
    OpenedFile opened = openDocument(path);
    if (!opened)
        return 1;
    YesAsker yes;
    FileCopier copier(*opened.file, path, yes);
    const FileCopier::Result r =
        copier.run(mode, a.positional[1], FileCopier::hasFileFields(*opened.file));
    // Copied names are printed before the status is looked at, so they appear even when the run is
    // refused or failed.
    for (const QString& name : r.copied)
        printOut(name + u'\n');
    if (r.status == FileCopier::Status::Refused)
        return reportError(oneLine(r.message));
    if (r.fileChanged) {
        SaveOptions options;
        options.cipher = opened.cipher.get();
        options.lock = &lock;
        const SaveResult saved = SaveAddressFile(*opened.file, path, options);
        if (!saved.ok)
            return reportError(saved.message);
    }
    if (r.status == FileCopier::Status::NothingChanged)
        printOut(QStringLiteral("Geen wijzigingen aangebracht\n"));
    if (r.status == FileCopier::Status::Failed) {
        for (const QString& e : r.errors)
            reportError(oneLine(e));
        return reportError(QStringLiteral("Opdracht afgebroken! Fouten tijdens kopiëren!"));
    }
    return 0;
}
