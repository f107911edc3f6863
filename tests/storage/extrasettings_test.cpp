/*
 * Tests writing and reading back the extra-settings dialog values, which are spread over an
 * ini-backed TMyReg store and the open AddressFile. Option bits are merged into a stored word, the
 * auto-save minutes and ask flag go into a header byte, and the theme goes into a file option.
 * write returns a list of refused entries, empty when all were stored. Folders and help files that
 * do not exist, and a shadow folder equal to the folder passed as the fourth argument, are not
 * stored.
 */
#include "storage/extrasettings.h"
#include "storage/programsettings.h"

#include "core/addressfile.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ExtraSettings, round_trip_of_installation_and_file_settings)
{
    QTemporaryDir dir;
    TMyReg settings(dir.filePath(QStringLiteral("lumidex.ini")));
    // Bits the dialog does not own keep their stored value.
    settings.SchrijfInteger(QString::fromLatin1(settingname::LmdxOptie), qint32(0x00021000));
    AddressFile file;
    ExtraSettings s = extrasettings::read(settings, &file);
    EXPECT_TRUE(s.fileOpen);
    EXPECT_FALSE(s.autoSave);
    s.options = 0x00000003;
    s.startAction = 2;
    s.updateMinutes = 0;
    s.workFolder = dir.path();
    s.autoSave = true;
    s.autoSaveMinutes = 20;
    s.autoSaveAsks = true;
    s.shadowType = 2;
    s.shadowFolder = dir.path();
    s.themeInFile = true;
    s.theme = QStringLiteral("Fusion");
    // The fourth argument differs from shadowFolder, so here the shadow folder is stored and read
    // back.
    EXPECT_TRUE(extrasettings::write(s, settings, &file, QStringLiteral("/elders")).isEmpty());
    EXPECT_EQ(settings.options(), 0x00021003u);
    // 20 minutes with asking gives 20 | 0x80, the same encoding AutoSavePolicy reads.
    EXPECT_EQ(file.header.u8(AddressFileHeader::AutoSaveOff), 20 | 0x80);
    EXPECT_EQ(file.options.value(QStringLiteral("THM"), 0), u"Fusion");

    const ExtraSettings back = extrasettings::read(settings, &file);
    EXPECT_EQ(back.startAction, 2);
    EXPECT_EQ(back.updateMinutes, 0);
    EXPECT_EQ(back.workFolder, dir.path());
    EXPECT_EQ(back.autoSaveMinutes, 20);
    EXPECT_TRUE(back.autoSaveAsks);
    EXPECT_EQ(back.shadowType, 2);
    EXPECT_EQ(back.shadowFolder, dir.path());
    EXPECT_TRUE(back.themeInFile);
}

TEST(ExtraSettings, missing_folders_and_help_files_are_not_stored)
{
    QTemporaryDir dir;
    TMyReg settings(dir.filePath(QStringLiteral("lumidex.ini")));
    AddressFile file;
    ExtraSettings s = extrasettings::read(settings, &file);
    s.workFolder = dir.filePath(QStringLiteral("bestaat-niet"));
    s.helpFile = dir.filePath(QStringLiteral("Lumidexhelp.chm"));
    s.shadowFolder = dir.path(); // the file's own folder: not stored
    // Two entries come back refused, and no work folder is written.
    const QStringList refused = extrasettings::write(s, settings, &file, dir.path());
    EXPECT_EQ(refused.size(), 2);
    EXPECT_TRUE(settings.LeesString(QString::fromLatin1(settingname::LumidexWork)).isEmpty());
    EXPECT_TRUE(file.options.value(QStringLiteral("XBM"), 0).isEmpty());
}

} // namespace
