#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class AddressFile;
class TMyReg;

/// What the settings dialog "Extra instellingen" shows and stores: settings of the
/// installation (the settings store) and, with a file open, the file's own.
struct ExtraSettings
{
    // The installation.
    quint32 options = 0;
    int startAction = 0; // 0 none, 1 the open dialog, 2 the last file
    int updateMinutes = 5;
    QString workFolder;
    QString dataFolder;
    QString helpFile;
    QString theme;
    quint32 selectionColour = 0; // 0: the tooltip colour
    // The open file.
    bool fileOpen = false;
    bool autoSave = false;
    int autoSaveMinutes = 15;
    bool autoSaveAsks = false;
    int shadowType = 0; // 0 none, 1 TXT, 2 CSV, 3 PRN
    int shadowProfile = 0;
    QString shadowFolder;
    bool templateFile = false;
    bool themeNotOnList = false;
    bool themeInFile = false;
};

namespace extrasettings {

inline constexpr quint32 kTemplateFlag = 0x02000000;
inline constexpr quint32 kThemeNotOnListFlag = 0x00400000;
inline constexpr quint32 kThemeInFileFlag = 0x00800000;

ExtraSettings read(const TMyReg& settings, const AddressFile* file);
/// Stores `s`. A folder that does not exist and a help file that does not exist are not
/// stored; the returned lines say which (in Dutch), empty when everything was stored.
/// `fileFolder` is the open file's folder (a shadow folder equal to it is not stored).
QStringList write(const ExtraSettings& s, TMyReg& settings, AddressFile* file,
                  const QString& fileFolder);

} // namespace extrasettings
