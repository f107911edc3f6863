/*
 * Moves the values of the extra-settings dialog between the program settings, the open file and an
 * ExtraSettings struct. read fills the program-wide part from TMyReg. Given a file, it also fills
 * the file part from header bytes, header flags and the XBM and THM options. write stores the
 * values back, clamping numbers to their ranges and refusing folders or files that do not exist.
 * Each refusal adds a line to the returned list and leaves the stored value unchanged. The file
 * part is written only when a file is passed and the struct says one was open.
 */
#include "extrasettings.h"

#include "programsettings.h"

#include "core/addressfile.h"

#include <QDir>
#include <QFileInfo>

namespace extrasettings {

namespace {

QString name(const char* n)
{
    return QString::fromLatin1(n);
}

bool sameFolder(const QString& a, const QString& b)
{
    // Both paths are made absolute first, so a relative and an absolute spelling of the same
    // folder compare equal; an empty path never matches.
    return !a.isEmpty() && !b.isEmpty() && QDir(a).absolutePath() == QDir(b).absolutePath();
}

} // namespace

ExtraSettings read(const TMyReg& settings, const AddressFile* file)
{
    ExtraSettings s;
    s.options = settings.options();
    s.startAction = settings.GetStartActie();
    s.updateMinutes = settings.LumidexUpDate();
    s.workFolder = settings.LeesString(name(settingname::LumidexWork));
    s.dataFolder = settings.LeesString(name(settingname::LumidexMap));
    s.helpFile = settings.LeesString(name(settingname::LumidexCHM));
    s.theme = settings.theme();
    s.selectionColour = quint32(settings.LeesInteger(name(settingname::ColorSelect)));
    if (!file)
        return s;
    s.fileOpen = true;
    const quint8 autoSave = file->header.u8(AddressFileHeader::AutoSaveOff);
    // Low 7 bits are the minutes and 0x80 means ask first. When auto-save is off the dialog
    // proposes 15 minutes; byte 0x85 reads as on, 5 minutes, asks.
    s.autoSave = (autoSave & 0x7F) != 0;
    s.autoSaveMinutes = s.autoSave ? (autoSave & 0x7F) : 15;
    s.autoSaveAsks = autoSave & 0x80;
    // The shadow type is the low nibble of the profile flags; write replaces only that nibble.
    s.shadowType = file->header.u8(AddressFileHeader::ProfileFlagsOff) & 0x0F;
    s.shadowProfile = file->header.u8(AddressFileHeader::ExportProfileOff);
    s.shadowFolder = file->options.value(QStringLiteral("XBM"), 0);
    const quint32 flags = file->header.flags();
    s.templateFile = flags & kTemplateFlag;
    s.themeNotOnList = flags & kThemeNotOnListFlag;
    s.themeInFile =
        (flags & kThemeInFileFlag) || !file->options.value(QStringLiteral("THM"), 0).isEmpty();
    return s;
}

QStringList write(const ExtraSettings& s, TMyReg& settings, AddressFile* file,
                  const QString& fileFolder)
{
    QStringList refused;
    settings.SaveOptie(s.options);
    // Out-of-range values are clamped, not refused: the start action to 0..2 and the update
    // minutes to 0..99.
    settings.SchrijfInteger(name(settingname::StartActie), qBound(0, s.startAction, 2));
    settings.setLumidexUpDate(qBound(0, s.updateMinutes, 99));
    // A folder is stored only when it exists or is empty; a help file only when it exists.
    const auto folder = [&](const char* key, const QString& value, const QString& label) {
        // An empty value is accepted and clears the stored folder.
        if (value.isEmpty() || QFileInfo(value).isDir())
            settings.SchrijfString(name(key), value);
        else
            refused << label + QStringLiteral(": map bestaat niet: ") + value;
    };
    folder(settingname::LumidexWork, s.workFolder, QStringLiteral("Werk en opslag map"));
    folder(settingname::LumidexMap, s.dataFolder, QStringLiteral("Map Lumidex hulp bestanden"));
    if (s.helpFile.isEmpty() || QFileInfo(s.helpFile).isFile())
        settings.SchrijfString(name(settingname::LumidexCHM), s.helpFile);
    else
        refused << QStringLiteral("Help bestand bestaat niet: ") + s.helpFile;
    settings.SchrijfString(name(settingname::LXRThema), s.theme);
    settings.SchrijfInteger(name(settingname::ColorSelect), qint32(s.selectionColour));
    if (!file || !s.fileOpen)
        return refused;
    // The clamp to 1..99 keeps an enabled auto-save from storing 0, which would mean off. On with
    // 120 minutes and ask first is stored as 99 | 0x80 = 0xE3.
    const int minutes = qBound(1, s.autoSaveMinutes, 99);
    file->header.setU8(AddressFileHeader::AutoSaveOff,
                       s.autoSave ? quint8(minutes | (s.autoSaveAsks ? 0x80 : 0)) : 0);
    const quint8 profileFlags = file->header.u8(AddressFileHeader::ProfileFlagsOff);
    // Only the low nibble is replaced, with the type clamped to 0..3; the high nibble stays as it
    // was.
    file->header.setU8(AddressFileHeader::ProfileFlagsOff,
                       quint8((profileFlags & 0xF0) | qBound(0, s.shadowType, 3)));
    file->header.setU8(AddressFileHeader::ExportProfileOff,
                       quint8(qBound(0, s.shadowProfile, 255)));
    // A shadow folder equal to the file's own folder is handled like an empty one: the XBM option
    // is removed.
    if (s.shadowFolder.isEmpty() || sameFolder(s.shadowFolder, fileFolder))
        file->options.DelData(QStringLiteral("XBM"), 0);
    else if (QFileInfo(s.shadowFolder).isDir())
        file->options.SetData(QStringLiteral("XBM"), 0, s.shadowFolder);
    else
        refused << QStringLiteral("Map tekstbestand bestaat niet: ") + s.shadowFolder;
    quint32 flags = file->header.flags();
    const auto flag = [&](quint32 bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); };
    // The template flag is set only when the file has a folder, that is, when fileFolder is not
    // empty.
    flag(kTemplateFlag, s.templateFile && !fileFolder.isEmpty());
    flag(kThemeNotOnListFlag, s.themeNotOnList);
    flag(kThemeInFileFlag, s.themeInFile);
    file->header.setFlags(flags);
    // read treats a non-empty THM option as theme-in-file, so the option has to be removed when
    // the box is off; otherwise the next read would turn it back on.
    if (s.themeInFile)
        file->options.SetData(QStringLiteral("THM"), 0, s.theme);
    else
        file->options.DelData(QStringLiteral("THM"), -1);
    return refused;
}

} // namespace extrasettings
