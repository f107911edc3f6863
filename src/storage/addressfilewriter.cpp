#include "addressfilewriter.h"

#include "core/addressfile.h"
#include "core/clock.h"
#include "core/dosdatetime.h"
#include "core/messagecatalogue.h"
#include "filecipher.h"
#include "filekind.h"
#include "lockfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <algorithm>
#include <cstring>
#include <limits>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint32 kRenumberLimit = 2141000000;
constexpr int kBuildNumber = 19513;

void appendI32(QByteArray& out, qint32 v)
{
    uchar b[4];
    le::setI32(b, v);
    out.append(reinterpret_cast<const char*>(b), 4);
}

template <int N> void appendBlock(QByteArray& out, const FixedBlock<N>& block, int size = N)
{
    out.append(reinterpret_cast<const char*>(block.data()), size);
}

bool anyExtraLabelText(const TMynData& options)
{
    for (int i = 1; i <= 10; ++i)
        if (options.findIndex(QStringLiteral("XSV"), i) >= 0)
            return true;
    return false;
}

// Gives the records the IDs 0..n-1 in list order; links follow their masters.
void renumberRecords(AddressFile& f)
{
    QHash<qint32, qint32> newId;
    for (int i = 1; i < f.records.count(); ++i)
        newId.insert(f.records.RecordAt(i).RecID(), i - 1);
    // Link definitions move to their master's new ID through temporary entries, so that old
    // and new numbers never collide.
    QList<QPair<int, QString>> moved;
    int pos = -1;
    int number;
    while ((number = f.options.FindNext(QStringLiteral("LNK"), pos)) >= 0)
        if (newId.contains(number))
            moved.append({newId.value(number), f.options.value(QStringLiteral("LNK"), number)});
    for (auto it = newId.cbegin(); it != newId.cend(); ++it)
        f.options.DelData(QStringLiteral("LNK"), it.key());
    for (const auto& [id, value] : moved)
        f.options.SetData(QStringLiteral("LxK"), id, value);
    for (const auto& [id, value] : moved) {
        f.options.DelData(QStringLiteral("LxK"), id);
        f.options.SetData(QStringLiteral("LNK"), id, value);
    }
    for (int i = 1; i < f.records.count(); ++i) {
        TGegevens& rec = f.records.RecordAt(i);
        if (rec.StrMaster > 0) {
            const QString line = rec.GetStrNummer();
            const qint32 old = qint32(line.mid(1, 8).toUInt(nullptr, 16));
            if (newId.contains(old))
                rec.SetStrData(rec.StrMaster, u'$' + masterLinkHex(newId.value(old)) + line.mid(9));
        }
    }
    for (int i = 1; i < f.records.count(); ++i)
        f.records.RecordAt(i).setRecID(i - 1);
    f.header.setNextId(quint32(f.records.count() - 1));
}

SaveResult writeError()
{
    const int e = errno;
    SaveResult r;
    r.messageCode = 5;
    r.reason = systemErrorReason(e);
    r.message = QStringLiteral("Bestand niet bewaard! Geen toegang (ReadOnly, Disk vol, …?) (%1)")
                    .arg(r.reason);
    return r;
}

} // namespace

SaveResult writeAddressFile(AddressFile& f, QIODevice& device, const SaveOptions& opt)
{
    SaveResult result;
    const QDateTime now = f.clock().now();
    const qint32 nowDos = dosdatetime::fromDateTime(now);
    f.options.DelData(QStringLiteral("Msg"), 0);

    if (opt.newIdentity)
        f.header.setFileId(nowDos);
    if (opt.renumber || f.header.nextId() > kRenumberLimit)
        renumberRecords(f);

    AddressFileHeader h = f.header;
    const int n = f.fields.count();
    // The section flags are recomputed below; the quick-search column (bits 6..13) is kept
    // whole.
    quint32 flags = h.flags() & ~0x003FC000u;
    flags |= AddressFileHeader::kCurrentFieldLayout | AddressFileHeader::kCurrentWriter;
    int mode = int(flags & AddressFileHeader::kProtectionMask);
    quint8 protection = h.protectionByte();
    if (mode == 0 && (protection & 0x30)) {
        mode = (protection >> 4) & 0x3;
        flags = (flags & ~AddressFileHeader::kProtectionMask) | quint32(mode);
    }
    protection = mode == 0 ? 0 : (protection & AddressFileHeader::kEncrypted);
    h.setU8(AddressFileHeader::ProtectionOff, protection);
    const bool encrypt = protection & AddressFileHeader::kEncrypted;
    if (encrypt && !opt.cipher) {
        result.message = QStringLiteral("Versleuteld bewaren kan niet zonder het wachtwoord.");
        return result;
    }
    // A file that asks for its password carries a tag over all of its bytes, stored with the
    // password check, so that no byte outside the sealed blocks can change unnoticed either
    // (the header with the protection mode and the encrypted flag, the settings, the field
    // table, the record count and order, the row heights).
    std::optional<PasswordVerifier> verifier;
    if (opt.cipher && (mode == 3 || encrypt)) {
        // Whatever its cost: the reader judges that, the writer only keeps it.
        verifier =
            PasswordVerifier::fromText(f.fileInfo.GetData(0), 1, std::numeric_limits<int>::max());
        if (verifier && !opt.cipher->belongsTo(*verifier))
            verifier.reset();
        if (!verifier) {
            result.message = QStringLiteral(
                "Bestand niet bewaard: de sleutel hoort niet bij het wachtwoord van het bestand.");
            return result;
        }
    }
    if (anyExtraLabelText(f.options))
        flags |= AddressFileHeader::kLabelExtraPresent;
    if (f.emailSettings.u32(20) & 0x01)
        flags |= AddressFileHeader::kEmailPresent;
    if (f.labelGroups.i32(0) > 0)
        flags |= AddressFileHeader::kLabelGroupsPresent;
    if (!f.printItems.empty())
        flags |= AddressFileHeader::kPrintItemsPresent;
    if (f.index.items.size() >= 2)
        flags |= AddressFileHeader::kIndexPresent;
    h.setFlags(flags);

    // Storage flags: row heights are written when the model holds valid ones (read from the
    // file, or measured by the grid for a big file).
    quint8 storage = h.storageFlags() & 0x8D;
    const bool writeRowHeights = f.rowHeightsValid && f.rowLineHeight >= 6;
    if (writeRowHeights)
        storage |= AddressFileHeader::kRowHeightsPresent;
    h.setU8(AddressFileHeader::StorageFlagsOff, storage);

    h.setVersion(AddressFileHeader::kCurrentVersion);
    f.fileInfo.SetData(QString::number(kBuildNumber), 6);
    h.setU8(AddressFileHeader::ProfileFlagsOff, h.u8(AddressFileHeader::ProfileFlagsOff) | 0x20);
    if (h.created() == 0 || opt.newIdentity)
        h.setCreated(nowDos);
    if (h.changed() == 0)
        h.setChanged(nowDos);
    h.setFieldCount(n);

    int written = 0;
    for (int i = 1; i < f.records.count(); ++i)
        if (!opt.selectionOnly || f.records.RecordAt(i).GetSelected())
            ++written;
    h.setRecordCount(written);
    if (opt.selectionOnly) {
        h.setNextId(quint32(written));
        h.setCreated(nowDos);
    }

    // The chosen-field lists of small files live in the header and the list print block.
    std::memcpy(h.data() + AddressFileHeader::ChosenFieldsOff, f.chosenCopy.data(), 51);
    std::memcpy(f.listPrintSettings.data() + 104, f.chosenPrint.data(), 51);

    // Everything before the records is built in memory so that the header can carry the true
    // offsets from the start.
    QByteArray prefix;
    prefix.reserve(8192);
    prefix.append(QByteArray(AddressFileHeader::size, '\0'));
    {
        uchar w[2];
        le::setU16(w, f.formatWord);
        prefix.append(reinterpret_cast<const char*>(w), 2);
    }
    qsizetype tagAt = -1;
    if (verifier) {
        // The tag goes at the end of the password line; while the tag is computed its place
        // holds zero bytes.
        const QString line = verifier->toText();
        f.fileInfo.SetData(line + u'$' + QString(PasswordVerifier::kTagTextSize, u'A'), 0);
        tagAt = prefix.size() + 4 + line.toUtf8().size() + 1;
        prefix.append(f.fileInfo.WriteStreamStr());
        f.fileInfo.SetData(line, 0);
        if (prefix.mid(tagAt, PasswordVerifier::kTagTextSize) !=
            QByteArray(PasswordVerifier::kTagTextSize, 'A')) {
            result.message = QStringLiteral("Bestand niet bewaard: bestandsinformatie onleesbaar.");
            return result;
        }
        std::memset(prefix.data() + tagAt, 0, PasswordVerifier::kTagTextSize);
    } else {
        prefix.append(f.fileInfo.WriteStreamStr());
    }
    appendBlock(prefix, f.settings);
    appendBlock(prefix, f.gridFont);
    appendBlock(prefix, f.listPrintSettings);
    appendBlock(prefix, f.labelSettings);
    appendBlock(prefix, f.labelLayout, n <= 50 ? 600 : 1200);
    if (flags & AddressFileHeader::kLabelExtraPresent) {
        appendBlock(prefix, f.labelExtraFont);
        appendBlock(prefix, f.labelExtraFields);
    }
    if (flags & AddressFileHeader::kEmailPresent)
        appendBlock(prefix, f.emailSettings);
    if (flags & AddressFileHeader::kLabelGroupsPresent)
        appendBlock(prefix, f.labelGroups);
    if (flags & AddressFileHeader::kPrintItemsPresent) {
        appendI32(prefix, 1);
        appendI32(prefix, qint32(f.printItems.size()));
        appendI32(prefix, PrintItem::size);
        for (const PrintItem& item : f.printItems)
            appendBlock(prefix, item);
    }
    if (flags & AddressFileHeader::kIndexPresent) {
        appendI32(prefix, qint32(f.index.items.size()) - 1);
        appendI32(prefix, f.index.options);
        appendI32(prefix, qint32(f.index.flags));
        for (const IndexItem& item : f.index.items)
            appendBlock(prefix, item);
    }

    h.setFieldTableOffset(qint32(prefix.size()));
    bool anyGlobal = false;
    for (int i = 1; i <= n; ++i) {
        FieldDef d = f.fields.at(i);
        d.setStoredOffset(quint16(d.memOffset()));
        if (d.type() == 40) {
            d.setWidth(80);
            d.setI32(FieldDef::Value36Off, 0);
        }
        if (d.type() == 41)
            d.setI32(FieldDef::Value36Off, 0);
        const auto& barcode = f.fields.barcode(i);
        if (d.type() == 38) {
            if (barcode) {
                d.setI32(FieldDef::Value36Off, 1);
            } else {
                d.setI32(FieldDef::Value36Off, 0);
                d.setI32(FieldDef::WorkValueOff, -1);
            }
        }
        anyGlobal = anyGlobal || d.isGlobal();
        appendBlock(prefix, d);
        prefix.append(QByteArray(FieldDef::kTrailer, '\0'));
        if (d.type() == 38 && barcode)
            appendBlock(prefix, *barcode);
    }
    if (n >= 51) {
        prefix.append(reinterpret_cast<const char*>(f.chosenCopy.data()),
                      AddressFile::kChosenFieldsSize);
        prefix.append(reinterpret_cast<const char*>(f.chosenPrint.data()),
                      AddressFile::kChosenFieldsSize);
    }
    if (encrypt) {
        const QByteArray plain = f.options.SaveData().mid(4);
        const QByteArray sealed = opt.cipher->seal(plain, FileCipher::optionsAssociatedData());
        appendI32(prefix, qint32(sealed.size()));
        prefix.append(sealed);
    } else {
        prefix.append(f.options.SaveData());
    }
    h.setRecordsOffset(qint32(prefix.size()));
    std::memcpy(prefix.data(), h.data(), AddressFileHeader::size);

    // Records, streamed through a buffer.
    constexpr qsizetype kChunk = qsizetype(1) << 20;
    QByteArray buf = std::move(prefix);
    buf.reserve(kChunk + 65536 + 4 + f.recordSize());
    const std::unique_ptr<FileCipher::Authenticator> auth =
        verifier ? opt.cipher->authenticator() : nullptr;
    auto flush = [&](bool force) {
        if (!force && buf.size() < kChunk)
            return true;
        if (auth)
            auth->add(buf);
        const qint64 w = device.write(buf);
        const bool ok = w == buf.size();
        buf.truncate(0); // keeps the allocation
        return ok;
    };
    // In an encrypted file each record's text is sealed with a fresh nonce; the date, time and
    // postcode values in its fixed part are masked with a keystream of that nonce, and the
    // masked fixed part is authenticated with the text.
    std::vector<std::pair<int, std::pair<int, qint32>>> masked; // offset, size, field key
    if (encrypt)
        for (int i = 1; i <= n; ++i) {
            const FieldDef& d = f.fields.at(i);
            if (FileCipher::masksType(d.type()) && d.memOffset() >= 4)
                masked.push_back({d.memOffset(), {d.fixedSize(), d.key()}});
        }
    auto appendRecord = [&](const TGegevens& rec, qint32 id, bool newId) {
        const qsizetype at = buf.size();
        if (!encrypt) {
            rec.SaveData(buf);
        } else {
            buf.append(reinterpret_cast<const char*>(rec.V()), rec.fixedSize());
            uchar* fixed = reinterpret_cast<uchar*>(buf.data()) + at;
            const QByteArray nonce = FileCipher::randomNonce();
            if (newId)
                le::setI32(fixed, id);
            for (const auto& [offset, sk] : masked)
                if (offset + sk.first <= rec.fixedSize())
                    opt.cipher->mask(fixed + offset, sk.first, nonce, sk.second);
            const QByteArray sealed = opt.cipher->seal(
                rec.storedText(),
                QByteArrayView(reinterpret_cast<const char*>(fixed), rec.fixedSize()), nonce);
            appendI32(buf, qint32(sealed.size()));
            buf.append(sealed);
        }
        if (newId)
            le::setI32(reinterpret_cast<uchar*>(buf.data()) + at, id);
    };
    int seq = 0;
    for (int i = 1; i < f.records.count(); ++i) {
        const TGegevens& rec = f.records.RecordAt(i);
        if (opt.selectionOnly && !rec.GetSelected())
            continue;
        appendRecord(rec, seq, opt.selectionOnly);
        ++seq;
        if (!flush(false)) {
            return writeError();
        }
    }
    if (anyGlobal) {
        // Always present when a field is global, so that no reader takes the next section
        // for it.
        appendRecord(f.globals.Data(), 0, false);
    }
    if (writeRowHeights) {
        appendI32(buf, f.rowLineHeight);
        for (int i = 1; i < f.records.count(); ++i) {
            const TGegevens& rec = f.records.RecordAt(i);
            if (opt.selectionOnly && !rec.GetSelected())
                continue;
            uchar b[2];
            le::setU16(b, quint16(rec.CelHoogte));
            buf.append(reinterpret_cast<const char*>(b), 2);
        }
    }
    if (!flush(true)) {
        return writeError();
    }
    if (auth) {
        const QByteArray tag = auth->finish().toBase64();
        if (tag.size() != PasswordVerifier::kTagTextSize || !device.seek(tagAt) ||
            device.write(tag) != tag.size())
            return writeError();
    }

    // The header in memory follows what was written, keeping the protection it had.
    const quint32 keep = f.header.flags() & 0x04000003u;
    const quint8 keepProtection = f.header.protectionByte();
    if (!opt.selectionOnly) {
        f.header = h;
        f.header.setFlags((h.flags() & ~0x04000003u) | keep);
        f.header.setU8(AddressFileHeader::ProtectionOff, keepProtection);
        f.header.setRecordCount(f.records.recordCount());
    }
    result.ok = true;
    return result;
}

QByteArray addressFileBytes(AddressFile& file, const SaveOptions& options)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!writeAddressFile(file, buffer, options).ok)
        return {};
    return out;
}

namespace {

bool syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

SaveResult refused(int code, const QString& reason)
{
    SaveResult r;
    r.messageCode = code;
    r.reason = reason;
    r.message = composeMessage(code, QString(), false).text;
    r.message.replace(u'\r', u' ');
    if (!reason.isEmpty())
        r.message += QStringLiteral(" (") + reason + u')';
    return r;
}

SaveResult noAccess(const QString& reason)
{
    return refused(int(MessageCode::FileNotSavedNoAccess), reason);
}

constexpr int kTemporaryLetters = 8;

/// Creates a new file next to `base` with a name nobody else uses: base + "." + random
/// letters + ".LX0". Exclusive creation never opens an existing file, nor follows a
/// symbolic link planted under the name.
int createTemporary(const QString& base, QString* name)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString suffix;
        for (int i = 0; i < kTemporaryLetters; ++i)
            suffix += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(36)]);
        *name = base + u'.' + suffix + QStringLiteral(".LX0");
        const int fd = ::open(QFile::encodeName(*name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

/// Deletes the temporary files that interrupted saves of `base` left in `dir`.
void removeLeftoverTemporaries(const QString& dir, const QString& base)
{
    const QString prefix = base + u'.';
    const qsizetype size = prefix.size() + kTemporaryLetters + 4;
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& name : names) {
        if (name.size() != size || !name.startsWith(prefix) ||
            !name.endsWith(QLatin1String(".LX0")))
            continue;
        const QStringView letters = QStringView(name).sliced(prefix.size(), kTemporaryLetters);
        if (std::all_of(letters.begin(), letters.end(), [](QChar c) {
                return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
            }))
            QFile::remove(dir + u'/' + name);
    }
}

} // namespace

SaveResult SaveAddressFile(AddressFile& file, const QString& path, const SaveOptions& options)
{
    if (fileExtension(path).compare(QLatin1String(".LX3"), Qt::CaseInsensitive) != 0) {
        SaveResult r;
        r.message = QStringLiteral("Bestand niet bewaard: een adresbestand krijgt de extensie "
                                   ".LX3 (%1).")
                        .arg(QFileInfo(path).fileName());
        return r;
    }
    // Through a symbolic link the file it names is replaced, next to itself; the link stays.
    QString targetPath = QFileInfo(path).absoluteFilePath();
    if (QFileInfo(targetPath).isSymLink()) {
        targetPath = QFileInfo(targetPath).canonicalFilePath();
        if (targetPath.isEmpty())
            return noAccess(QStringLiteral("de koppeling wijst naar een bestand dat niet bestaat"));
        if (fileExtension(targetPath).compare(QLatin1String(".LX3"), Qt::CaseInsensitive) != 0)
            return noAccess(QStringLiteral("de koppeling wijst niet naar een adresbestand"));
    }
    const QByteArray nativeTarget = QFile::encodeName(targetPath);
    struct stat targetStat = {};
    const bool exists = ::lstat(nativeTarget.constData(), &targetStat) == 0;
    if (!exists && errno != ENOENT)
        return noAccess(systemErrorReason(errno));
    if (exists && !S_ISREG(targetStat.st_mode))
        return noAccess(S_ISDIR(targetStat.st_mode) ? systemErrorReason(EISDIR)
                                                    : QStringLiteral("geen gewoon bestand"));
    // A file without write permission is kept as it is, also for a user whom the system would
    // let replace it.
    if (exists && (!(targetStat.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) ||
                   ::access(nativeTarget.constData(), W_OK) != 0))
        return noAccess(QStringLiteral("het bestand is alleen-lezen"));

    const QFileInfo target(targetPath);
    const QString dir = target.absolutePath();
    const QString base = dir + u'/' + target.completeBaseName();
    const QString backup = base + QStringLiteral(".BAK");
    if (!QFileInfo(dir).isDir()) {
        // A folder that is missing is not a protected one.
        SaveResult r = refused(int(MessageCode::FolderDoesNotExist), QString());
        r.message = QStringLiteral("Bestand niet bewaard! %1 %2").arg(r.message, dir);
        r.reason = QStringLiteral("Bestand niet bewaard! %1").arg(dir);
        return r;
    }
    if (::access(QFile::encodeName(dir).constData(), W_OK | X_OK) != 0)
        return refused(int(MessageCode::NotSavedProtectedFolder), systemErrorReason(errno));

    // One save at a time: under the file's lock, held by the caller or taken here.
    LockFile ownLock;
    const bool callerHolds = options.lock && options.lock->isHeld() &&
                             options.lock->path() == LockFile::lockPathFor(targetPath);
    if (!callerHolds) {
        if (ownLock.acquire(targetPath) == LockFile::Result::HeldByOther) {
            const QString who = ownLock.holder();
            return refused(int(MessageCode::FileInUseReadOnly),
                           who.isEmpty()
                               ? QStringLiteral("niet bewaard")
                               : QStringLiteral("niet bewaard, in gebruik bij %1").arg(who));
        }
        // Failed: this folder or file system keeps no lock files; the save goes on as it
        // would without one.
    }
    // Under the lock no other save of this file runs: a temporary file of it can only be
    // left over from a save that was interrupted.
    if (callerHolds || ownLock.isHeld())
        removeLeftoverTemporaries(dir, target.completeBaseName());

    auto step = [&](SaveStep s) { return !options.beforeStep || options.beforeStep(s); };
    QString temp;
    SaveResult result;
    {
        const int fd = step(SaveStep::OpenTemp) ? createTemporary(base, &temp) : (errno = EIO, -1);
        if (fd < 0) {
            const int e = errno;
            if (e == EACCES || e == EPERM || e == EROFS)
                return refused(int(MessageCode::NotSavedProtectedFolder), systemErrorReason(e));
            if (e == ENOENT || e == ENOTDIR)
                return refused(int(MessageCode::FolderDoesNotExist), dir);
            return noAccess(systemErrorReason(e));
        }
        // The new version keeps the permissions of the one it replaces.
        if (exists)
            (void)::fchmod(fd, targetStat.st_mode & 07777);
        QFile out;
        if (!out.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                      QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            QFile::remove(temp);
            return noAccess(systemErrorReason(EIO));
        }
        result = writeAddressFile(file, out, options);
        if (result.ok && !out.flush())
            result = noAccess(systemErrorReason(errno));
        if (result.ok && (!step(SaveStep::SyncTemp) || ::fsync(out.handle()) != 0))
            result = noAccess(systemErrorReason(errno == 0 ? EIO : errno));
        out.close();
        if (!result.ok) {
            QFile::remove(temp);
            return result;
        }
    }
    // An encrypted save keeps no readable copy of the data: a previous version that was not
    // encrypted is not kept as the backup.
    bool keepBackup = true;
    if (file.header.isEncrypted() && exists) {
        QFile old(targetPath);
        const QByteArray head =
            old.open(QIODevice::ReadOnly) ? old.read(AddressFileHeader::size) : QByteArray();
        keepBackup =
            head.size() == AddressFileHeader::size &&
            (uchar(head[AddressFileHeader::ProtectionOff]) & AddressFileHeader::kEncrypted);
        if (!keepBackup)
            QFile::remove(backup);
    }
    // Keep the previous version as the backup without ever leaving the name empty: the backup
    // is a second link to the old file, then the new file is renamed over the name (an atomic
    // replace: at every moment the name holds a complete file).
    if (keepBackup && exists) {
        if (!step(SaveStep::Backup)) {
            QFile::remove(temp);
            return noAccess(systemErrorReason(EIO));
        }
        QFile::remove(backup);
        if (::link(nativeTarget.constData(), QFile::encodeName(backup).constData()) != 0)
            QFile::copy(targetPath, backup);
    }
    if (!step(SaveStep::Rename) ||
        ::rename(QFile::encodeName(temp).constData(), nativeTarget.constData()) != 0) {
        const int e = errno;
        QFile::remove(temp);
        return noAccess(systemErrorReason(e));
    }
    if (step(SaveStep::SyncFolder))
        syncFile(dir);
    for (int i = 1; i < file.records.count(); ++i) {
        TGegevens& rec = file.records.RecordAt(i);
        if (rec.attr & TGegevens::kChanged)
            rec.attr |= TGegevens::kChangedSaved;
    }
    return result;
}

QString backupBeside(const QString& path)
{
    const QFileInfo info(path);
    if (info.suffix().compare(QLatin1String("BAK"), Qt::CaseInsensitive) == 0)
        return {};
    const QString base = info.absolutePath() + u'/' + info.completeBaseName();
    for (const QString& candidate : {base + QStringLiteral(".BAK"), base + QStringLiteral(".bak")})
        if (QFileInfo(candidate).isFile())
            return candidate;
    return {};
}
