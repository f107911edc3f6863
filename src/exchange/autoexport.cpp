/*
 * Writes a text export of an address file right after it was saved, when the file's header asks
 * for one. The low bits of a header byte give the kind (text, CSV or PRN); another byte names a
 * text export profile in the profile file beside the saved file, or 0 for the kind's preset. The
 * settings get the kind's format, their field numbers are checked, the records are exported and
 * the result is written to targetPath. Any failure ends the run and comes back as a Dutch message
 * in the result.
 */
#include "autoexport.h"

#include "exportprofile.h"
#include "textexport.h"

#include "core/addressfile.h"
#include "storage/profilefile.h"

#include <QDir>
#include <QFileInfo>

namespace autoexport {

namespace {

// The group of the profile file that items() is asked for.
constexpr int kTextExportProfiles = 5;

int exportKind(const AddressFile& file)
{
    // Only the low four bits give the kind; a value outside 1 to 3 means no automatic export.
    const int kind = file.header.u8(AddressFileHeader::ProfileFlagsOff) & 0x0F;
    return kind >= 1 && kind <= 3 ? kind : 0;
}

} // namespace

QString targetPath(const AddressFile& file, const QString& savedPath)
{
    // The extension is chosen by kind minus one.
    static const char* const extensions[] = {".txt", ".csv", ".prn"};
    const int kind = exportKind(file);
    if (kind == 0)
        return {};
    const QFileInfo saved(savedPath);
    const QString folder = file.options.value(QStringLiteral("XBM"), 0);
    // Without option XBM the export goes into the folder of the saved file.
    const QDir dir(folder.isEmpty() ? saved.absolutePath() : folder);
    // completeBaseName keeps all but the last suffix, so "a.b.adr" gives "a.b.csv".
    return dir.filePath(saved.completeBaseName() + QString::fromLatin1(extensions[kind - 1]));
}

AutoExportResult run(const AddressFile& file, const QString& savedPath)
{
    AutoExportResult r;
    const int kind = exportKind(file);
    if (kind == 0)
        return r;
    // Set before anything can fail, so a failure is also reported as a run.
    r.ran = true;
    r.path = targetPath(file, savedPath);
    // Marks the result failed with the reason and returns a copy of it, so each failure ends the
    // run.
    const auto fail = [&](const QString& why) {
        r.ok = false;
        r.message = QStringLiteral("Het bestand is bewaard, maar de automatische export naar %1 "
                                   "is mislukt: %2")
                        .arg(QDir::toNativeSeparators(r.path), why);
        return r;
    };
    ExportSettings s;
    const int number = file.header.u8(AddressFileHeader::ExportProfileOff);
    // Profile number 0 uses a preset chosen by kind instead of reading the profile file.
    if (number == 0) {
        applyExportPreset(s, kind == 2 ? 6 : kind == 3 ? 7 : 4);
    } else {
        ProfileFile profiles(ProfileFile::pathFor(savedPath));
        QString error;
        if (!profiles.read(&error))
            return fail(error);
        const std::vector<ProfileItem> items = profiles.items(kTextExportProfiles);
        // Profile numbers count from 1, so number n is item n - 1.
        if (number > int(items.size()))
            return fail(QStringLiteral("tekstbestand profiel %1 bestaat niet.").arg(number));
        const std::optional<QByteArray> bytes = profiles.payload(items[size_t(number - 1)], &error);
        if (!bytes)
            return fail(error);
        const std::optional<ExportSettings> stored = exportprofile::decode(*bytes);
        if (!stored)
            return fail(QStringLiteral("tekstbestand profiel \"%1\" is beschadigd.")
                            .arg(items[size_t(number - 1)].name));
        s = *stored;
    }
    // The format always follows the kind, whatever the profile stored.
    s.format = kind == 2 ? ExportFormat::Csv : kind == 3 ? ExportFormat::Prn : ExportFormat::Txt;
    // 255 is accepted without a check; any other field number must exist in the file.
    for (int f : s.fields)
        if (f != 255 && !file.fields.isValid(f))
            return fail(QStringLiteral("het profiel noemt veld %1, dat niet bestaat.").arg(f));
    const ExportResult result = exportRecords(file, s);
    if (!result.ok)
        return fail(result.message);
    // Characters that did not fit only give a warning; the export is still written.
    if (!result.unencodable.isEmpty())
        r.warning = QStringLiteral("Automatische export: deze tekens passen niet in de "
                                   "ANSI-codering en zijn als \"?\" geschreven: %1")
                        .arg(result.unencodable);
    QString message;
    if (!writeExport(result, r.path, &message))
        return fail(message);
    return r;
}

} // namespace autoexport
