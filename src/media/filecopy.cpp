/*
 * Copies an address file to another folder, synchronises it with a copy there, or gathers its
 * external files into its own folder. run picks the mode. copyOrSync takes the target's lock,
 * compares the two headers and asks before overwriting, then copies the file, its side files,
 * optionally its bare-named external files and the profile, with copyBetween handling each of
 * these after the address file. gather copies the files named with a folder part next to the
 * address file under free names and rewrites the references in records and options. Questions go
 * through the MessageAsker, and outcomes are collected in a Result.
 */
#include "filecopy.h"

#include "safecopy.h"
#include "sidefiles.h"

#include "core/addressfile.h"
#include "core/messagecatalogue.h"
#include "storage/lockfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

constexpr int kHeaderBytes = 124;
// At most 25 names are listed in a question; the rest are only counted.
constexpr int kShownNames = 25;

struct HeaderDates
{
    bool ok = false;
    quint32 fileId = 0;
    quint32 changed = 0;
};

// Only the first 124 bytes are read: the file ID sits at offset 0 and the change stamp at offset
// 20, both little-endian.
HeaderDates readHeader(const QString& path)
{
    HeaderDates h;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return h;
    const QByteArray b = f.read(kHeaderBytes);
    if (b.size() < kHeaderBytes)
        return h;
    // Assembles a little-endian 32-bit value byte by byte; bytes 01 02 00 00 give 0x201, which is
    // 513.
    auto u32 = [&b](int at) {
        return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 |
               quint32(quint8(b[at + 2])) << 16 | quint32(quint8(b[at + 3])) << 24;
    };
    // ok is set only once the full header was read; a short or unreadable file leaves the ID and
    // the stamp at 0.
    h.ok = true;
    h.fileId = u32(0);
    h.changed = u32(20);
    return h;
}

bool isFileField(const FieldDef& d)
{
    // Global fields never count, whatever their type and flags.
    return (d.type() == 0 || d.type() == 7) && (d.flags1() & 0x20) && !d.isGlobal();
}

bool hasFolderPart(const QString& name)
{
    return name.contains(u'/') || name.contains(u'\\');
}

QString shownList(const QStringList& names)
{
    QString out;
    for (int i = 0; i < names.size() && i < kShownNames; ++i)
        out += QStringLiteral("\r- ") + names.at(i);
    if (names.size() > kShownNames)
        out += QStringLiteral("\r... en nog %1 bestanden").arg(names.size() - kShownNames);
    return out;
}

} // namespace

// The path is made absolute once. m_folder is joined to bare names by plain concatenation in
// copyBetween and compared with a path plus '/' in gather.
FileCopier::FileCopier(AddressFile& file, QString addressFilePath, MessageAsker& ask)
    : m_file(file), m_path(QFileInfo(addressFilePath).absoluteFilePath()),
      m_folder(sidefile::folderOf(m_path)), m_ask(ask)
{}

bool FileCopier::hasFileFields(const AddressFile& file)
{
    for (int f = 1; f <= file.fields.count(); ++f)
        if (isFileField(file.fields.at(f)))
            return true;
    return false;
}

QList<ExternalFile> FileCopier::externalFiles(const AddressFile& file)
{
    QList<ExternalFile> out;
    for (int i = 1; i < file.records.count(); ++i) {
        const TGegevens& rec = file.records.RecordAt(i);
        for (int f = 1; f <= file.fields.count(); ++f) {
            if (!isFileField(file.fields.at(f)))
                continue;
            // A file field may hold several names, one per CRLF line. Each non-empty line becomes
            // its own entry and keeps its line number, so gather can replace exactly that line.
            const QStringList lines = rec.VeldStr(f).toText().split(QStringLiteral("\r\n"));
            for (int l = 0; l < lines.size(); ++l) {
                const QString name = lines.at(l).trimmed();
                if (!name.isEmpty())
                    out.append({ExternalFile::Place::FileField, i, f, l, 0, name});
            }
        }
    }
    // Three label backgrounds, one edit-screen background and up to 30 free labels are checked; a
    // free label counts only with bit 0x08 set and a name present.
    for (int n = 1; n <= 3; ++n)
        if (const QString name = file.options.part(QStringLiteral("SFG"), n, 0); !name.isEmpty())
            out.append({ExternalFile::Place::LabelBackground, 0, 0, 0, n, name});
    if (const QString name = file.options.part(QStringLiteral("BSA"), 0, 6); !name.isEmpty())
        out.append({ExternalFile::Place::EditBackground, 0, 0, 0, 0, name});
    for (int n = 1; n <= 30; ++n) {
        const int flags = file.options.part(QStringLiteral("FLB"), n, 8).toInt();
        const QString name = file.options.part(QStringLiteral("FLB"), n, 9);
        if ((flags & 0x08) && !name.isEmpty())
            out.append({ExternalFile::Place::FreeLabel, 0, 0, 0, n, name});
    }
    return out;
}

// Strips any (n) suffix, finds the highest number already used in the folder for that base and
// suffix, and tries up to 999 numbers above it. Example: photo(3).jpg with photo(1).jpg and
// photo(4).jpg present gives photo(5).jpg. An empty string means no free name was found.
QString FileCopier::freeName(const QString& folder, const QString& fileName)
{
    const QFileInfo info(fileName);
    QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    static const QRegularExpression numbered(QStringLiteral("\\(\\d+\\)$"));
    base.remove(numbered);
    const QRegularExpression mine(QStringLiteral("^") + QRegularExpression::escape(base) +
                                      QStringLiteral("\\((\\d+)\\)") +
                                      QRegularExpression::escape(suffix) + u'$',
                                  QRegularExpression::CaseInsensitiveOption);
    qint64 highest = 0;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& e : entries)
        if (const QRegularExpressionMatch m = mine.match(e); m.hasMatch())
            highest = std::max(highest, m.captured(1).toLongLong());
    // A highest number beyond 999999 is ignored, so the search starts again at 1.
    if (highest > 999999)
        highest = 0;
    QDir dir(folder);
    for (qint64 k = highest + 1; k <= highest + 999; ++k) {
        const QString name = base + u'(' + QString::number(k) + u')' + suffix;
        if (!dir.exists(name))
            return dir.filePath(name);
    }
    return QString();
}

bool FileCopier::ask(const QString& title, const QString& text)
{
    const MessageRequest request =
        makeMessageRequest(title, text, messageoption::kYesNo | messageoption::kQuestion, 3600);
    // Any result but Yes counts as no.
    return m_ask.ask(request).result == MessageResult::Yes;
}

FileCopier::Result FileCopier::run(Mode mode, const QString& targetFolder, bool externalFiles)
{
    if (mode == Mode::Gather)
        return gather();
    return copyOrSync(mode, targetFolder, externalFiles);
}

// Copies one bare-named file between the two folders. A plain copy goes from here to there when
// here exists and there is missing, forced or differs in time. A sync also goes the other way: a
// newer target goes back over the source, and a file that exists only in the target is copied
// back. An existing destination gets a backup name first, and every destination copied or error
// met goes into result.
void FileCopier::copyBetween(const QString& bareName, const QString& targetFolder, bool sync,
                             bool always, Result& result)
{
    const QString here = m_folder + bareName;
    const QString there = QDir(targetFolder).filePath(bareName);
    const QFileInfo a(here);
    const QFileInfo b(there);
    QString from;
    QString to;
    // Example for a sync: here at 10:00 and there at 11:00 differ, so from and to are set, then
    // swapped, and there goes over here.
    if (a.isFile() && (!b.exists() || always || a.lastModified() != b.lastModified())) {
        from = here;
        to = there;
        if (sync && b.isFile() && b.lastModified() > a.lastModified())
            std::swap(from, to);
    } else if (sync && !a.exists() && b.isFile()) {
        from = there;
        to = here;
    }
    if (from.isEmpty())
        return;
    QString error;
    if (safecopy::copyFile(from, to,
                           QFileInfo::exists(to) ? safecopy::backupNameFor(to) : QString(), &error))
        result.copied.append(to);
    else
        result.errors.append(error);
}

FileCopier::Result FileCopier::copyOrSync(Mode mode, const QString& targetFolder, bool withExternal)
{
    Result result;
    const QString caption = QFileInfo(m_path).completeBaseName();
    const QString title = QStringLiteral("Lumidex | ") + caption + QStringLiteral(" kopiëren");
    const QFileInfo folderInfo(targetFolder);
    if (targetFolder.isEmpty() || !folderInfo.isDir()) {
        result.status = Status::Refused;
        result.message =
            composeMessage(int(MessageCode::FolderDoesNotExist), targetFolder, false).text;
        return result;
    }
    const QString target =
        QDir(folderInfo.absoluteFilePath()).filePath(QFileInfo(m_path).fileName());
    // Refuses both when the target folder is named directly as the file's own folder and when it
    // resolves to that folder through a link, since the file would then be copied onto itself.
    if (QFileInfo(target).absolutePath() == QFileInfo(m_path).absolutePath() ||
        QFileInfo(folderInfo.canonicalFilePath()) == QFileInfo(QFileInfo(m_path).canonicalPath())) {
        result.status = Status::Refused;
        result.message = QStringLiteral("Doel map is de map van het bestand zelf.");
        return result;
    }
    // A target another instance has open is left alone; while we copy, we hold its lock.
    if (QFileInfo::exists(LockFile::lockPathFor(target))) {
        result.status = Status::Refused;
        result.message = QStringLiteral(
            "Bestand in doel map is in gebruik!\rSluit dit bestand. Kopiëren afgebroken!");
        return result;
    }
    LockFile targetLock;
    // The existence check above gives an early message; the lock taken here keeps the target held
    // for the rest of the copy.
    if (targetLock.acquire(target) != LockFile::Result::Held) {
        result.status = Status::Refused;
        result.message = QStringLiteral(
            "Bestand in doel map is in gebruik!\rSluit dit bestand. Kopiëren afgebroken!");
        return result;
    }

    bool sync = mode == Mode::Sync;
    bool targetNewer = false;
    // Without a readable source header the two files cannot be compared, so nothing is copied.
    const HeaderDates source = readHeader(m_path);
    if (!source.ok) {
        result.status = Status::Failed;
        result.errors.append(QStringLiteral("Kan bestand niet lezen: ") + m_path);
        return result;
    }
    if (QFileInfo(target).isFile()) {
        const HeaderDates other = readHeader(target);
        // Compares the change stamps; a target at 90 against a source at 100 gives ouder.
        const QString age = other.changed == source.changed  ? QStringLiteral(" even oud.")
                            : other.changed < source.changed ? QStringLiteral(" ouder.")
                                                             : QStringLiteral(" nieuwer.");
        QString question;
        // A matching file ID means the same file in another state, so a sync may go either way and
        // a newer target is copied back.
        if (other.ok && other.fileId == source.fileId) {
            question =
                QStringLiteral("Bestand in doel map is") + age +
                (sync ? QStringLiteral(" Synchroniseren ?") : QStringLiteral(" Overschrijven ?"));
            targetNewer = sync && other.changed > source.changed;
        } else {
            const QString inserted = other.changed == source.changed  ? QString()
                                     : other.changed < source.changed ? QStringLiteral(" ouder")
                                                                      : QStringLiteral(" nieuwer");
            question = QStringLiteral("De doel map bevat een") + inserted +
                       QStringLiteral(" LX3 bestand met dezelfde naam,\rmaar is niet hetzelfde als "
                                      "het huidige bestand. Overschrijven?");
            // A different file with the same name is only overwritten, never synced, so the
            // side-file and profile copies below also go one way only.
            sync = false;
        }
        // Declining returns before anything has been copied.
        if (!ask(title, question)) {
            result.status = Status::Cancelled;
            return result;
        }
    }

    // The address file itself: the newer one of a sync goes over the other.
    QString error;
    const QString from = targetNewer ? target : m_path;
    const QString to = targetNewer ? m_path : target;
    if (!safecopy::copyFile(
            from, to, QFileInfo::exists(to) ? safecopy::backupNameFor(to) : QString(), &error)) {
        result.status = Status::Failed;
        result.errors.append(error);
        return result;
    }
    result.copied.append(to);
    // When the target was newer, the source file on disk has changed, and the caller is told to
    // reload it.
    result.reloadSource = targetNewer;

    // Side files: the names are the same in both folders (same file ID), so the names of the
    // open model serve both sides.
    const SideFiles side(m_file, m_path);
    QSet<QString> done;
    for (int i = 1; i < m_file.records.count(); ++i)
        for (int f = 1; f <= m_file.fields.count(); ++f) {
            // Fields in state 0 are skipped. The bare name comes from the actual path, or from the
            // name expected for that state when the path is empty, and each name is copied once.
            if (side.state(i, f) == 0)
                continue;
            const QString name = QFileInfo(side.path(i, f)).fileName();
            const QString expected = QFileInfo(side.nameFor(i, f, side.state(i, f))).fileName();
            const QString bare = name.isEmpty() ? expected : name;
            if (!bare.isEmpty() && !done.contains(bare)) {
                done.insert(bare);
                copyBetween(bare, folderInfo.absoluteFilePath(), sync, false, result);
            }
        }
    if (withExternal)
        for (const ExternalFile& e : externalFiles(m_file)) {
            // Names with a folder part are left to gather; names already copied as side files are
            // skipped.
            if (hasFolderPart(e.name) || done.contains(e.name))
                continue;
            done.insert(e.name);
            copyBetween(e.name, folderInfo.absoluteFilePath(), sync, false, result);
        }
    // The profile file.
    const QString profile = QFileInfo(m_path).completeBaseName() + QStringLiteral(".PFL");
    copyBetween(profile, folderInfo.absoluteFilePath(), sync, false, result);

    // A failed side file makes the status Failed even after the address file was copied; copied
    // still lists everything that arrived.
    result.status = result.errors.isEmpty() ? Status::Done : Status::Failed;
    return result;
}

FileCopier::Result FileCopier::gather()
{
    Result result;
    const QString caption = QFileInfo(m_path).completeBaseName();
    // Only names with a folder part that name an existing regular file are gathered.
    QList<ExternalFile> todo;
    QStringList shown;
    QSet<QString> seen;
    for (const ExternalFile& e : externalFiles(m_file)) {
        if (!hasFolderPart(e.name))
            continue;
        QString name = e.name;
        name.replace(u'\\', u'/');
        // Names resolve against the address file's folder; an absolute name stays as it is.
        const QFileInfo info(QDir(m_folder).filePath(name));
        if (!info.isFile())
            continue;
        todo.append(e);
        const QString full = info.absoluteFilePath();
        // Files already in the address file's folder need no copy and are not listed; each source
        // is listed once.
        if (info.absolutePath() + u'/' != m_folder && !seen.contains(full)) {
            seen.insert(full);
            shown.append(full);
        }
    }
    QString question = QStringLiteral(
        "Alle externe bestanden van:\r\r-Veldtype met \"op te starten bestand\"\r-Vrije "
        "tekstlabels gekoppelde bestanden\r-Etiket achtergrondafbeeldingen\r-Bewerkscherm "
        "achtergrondafbeelding\r\rnaar dezelfde map als het LX3 bestand kopiëren?");
    if (!shown.isEmpty())
        question += QStringLiteral("\r\rTe kopiëren bestanden:") + shownList(shown);
    // Declining cancels before anything is copied or changed.
    if (!ask(QStringLiteral("Lumidex | ") + caption, question)) {
        result.status = Status::Cancelled;
        return result;
    }
    QHash<QString, QString> copiedAs; // source -> bare name of its copy
    for (const ExternalFile& e : std::as_const(todo)) {
        QString name = e.name;
        name.replace(u'\\', u'/');
        const QFileInfo info(QDir(m_folder).filePath(name));
        const QString full = info.absoluteFilePath();
        QString bare;
        // A file already in the folder only loses its folder part. A source named in several
        // places is copied once, and every reference gets the same copy.
        if (info.absolutePath() + u'/' == m_folder) {
            bare = info.fileName();
        } else if (copiedAs.contains(full)) {
            bare = copiedAs.value(full);
        } else {
            const QString target = freeName(m_folder, info.fileName());
            QString error;
            // A free name is used, so nothing is overwritten and no backup is needed; on failure
            // this reference is skipped and stays as it was.
            if (target.isEmpty() || !safecopy::copyFile(full, target, QString(), &error)) {
                result.errors.append(
                    error.isEmpty() ? QStringLiteral("Geen vrije naam voor: ") + full : error);
                continue;
            }
            result.copied.append(target);
            bare = QFileInfo(target).fileName();
            copiedAs.insert(full, bare);
        }
        switch (e.place) {
        case ExternalFile::Place::FileField: {
            TGegevens& rec = m_file.records.RecordAt(e.recordIndex);
            QStringList lines = rec.VeldStr(e.field).toText().split(QStringLiteral("\r\n"));
            // The line is replaced only when it still holds the gathered name, so a line changed
            // since externalFiles ran is left alone.
            if (e.line < lines.size() && lines.at(e.line).trimmed() == e.name) {
                lines[e.line] = bare;
                rec.SetVeldStr(e.field, lines.join(QStringLiteral("\r\n")));
                // The record changes only in memory; fileChanged reports this to the caller.
                result.fileChanged = true;
            }
            break;
        }
        case ExternalFile::Place::LabelBackground:
            m_file.options.SetPart(QStringLiteral("SFG"), e.number, bare, 0);
            result.fileChanged = true;
            break;
        case ExternalFile::Place::EditBackground:
            m_file.options.SetPart(QStringLiteral("BSA"), 0, bare, 6);
            result.fileChanged = true;
            break;
        case ExternalFile::Place::FreeLabel:
            m_file.options.SetPart(QStringLiteral("FLB"), e.number, bare, 9);
            result.fileChanged = true;
            break;
        }
    }
    // Any error makes the result Failed even when other references were rewritten; NothingChanged
    // means no reference needed a change.
    if (!result.errors.isEmpty())
        result.status = Status::Failed;
    else
        result.status = result.fileChanged ? Status::Done : Status::NothingChanged;
    return result;
}
