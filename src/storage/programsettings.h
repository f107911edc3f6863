#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <optional>

class QSettings;

/// Names of the stored installation settings. They are the value names earlier versions
/// used, so that a settings file can be read by hand against the documentation.
namespace settingname {
inline constexpr char LmdxOptie[] = "LmdxOptie";     // integer, program option bits
inline constexpr char StartActie[] = "StartActie";   // integer, 0 none, 1 open dialog, 2 last file
inline constexpr char LastFile[] = "LastFile";       // text; entries 2..8 add the digit
inline constexpr char EditRaster[] = "EditRaster";   // integer, edit screen grid (read as 5)
inline constexpr char FormSet[] = "FormSet";         // 20 bytes, main window placement
inline constexpr char LumidexCHM[] = "LumidexCHM";   // text, full name of the help file
inline constexpr char LumidexMap[] = "LumidexMap";   // text, the program's data folder
inline constexpr char LumidexWork[] = "LumidexWork"; // text, work and storage folder
inline constexpr char KopieMap[] = "KopieMap";       // text, folder of the last copy
inline constexpr char LijstPrt[] = "LijstPrt";       // text, printer for lists
inline constexpr char FormPrt[] = "FormPrt";         // text, printer for forms
inline constexpr char EtiketPrt[] = "EtiketPrt";     // text, printer for labels
inline constexpr char ColorSelect[] = "ColorSelect"; // integer, 0 = the tooltip colour
inline constexpr char LXRThema[] = "LXRThema";       // text, theme name [";" theme file]
inline constexpr char LumidexUpdate[] = "LumidexUpdate"; // integer, minutes + 1
inline constexpr char ChkDate[] = "ChkDate";             // integer, date of the version check
} // namespace settingname

/// The program option bits kept in "LmdxOptie". Most are check boxes of the settings dialog;
/// the "no..." bits are set when the box is off.
namespace programoption {
// "Attendeer instelling gewijzigd": changes of these settings mark the file as changed.
inline constexpr quint32 kNotifyListSettings = 0x00000001;
inline constexpr quint32 kNotifyFieldPlacement = 0x00000002;
inline constexpr quint32 kNotifySortSettings = 0x00000004;
inline constexpr quint32 kNotifyListPrint = 0x00000008;
inline constexpr quint32 kNotifyLabelPrint = 0x00000010;
inline constexpr quint32 kNotifyTextImport = 0x00000020;
inline constexpr quint32 kNotifyTextExport = 0x00000040;
inline constexpr quint32 kNotifyCopyRecord = 0x00000080;
inline constexpr quint32 kNotifyAll = 0x000000FF;

inline constexpr quint32 kLastRebuildComplete = 0x00002000; // runtime only
inline constexpr quint32 kCellSizeButton = 0x00004000;
inline constexpr quint32 kNoEditScreenSizeCheck = 0x00008000;
inline constexpr quint32 kLargeButtons = 0x00010000;
inline constexpr quint32 kNoToolbarGradient = 0x00040000;
inline constexpr quint32 kHideToolbar = 0x00080000;
inline constexpr quint32 kNoWindowPlacement = 0x00100000;
inline constexpr quint32 kNoFieldColumnSort = 0x00200000;
inline constexpr quint32 kNoMenuEffects = 0x00400000;
inline constexpr quint32 kCheckLatestVersion = 0x00800000;
inline constexpr quint32 kShowPrinterSettings = 0x01000000;
inline constexpr quint32 kNoRememberPrinter = 0x02000000;
inline constexpr quint32 kNoEmailCountQuestion = 0x08000000;

/// Bits the settings dialog does not own: `SaveOptie` keeps them as stored.
inline constexpr quint32 kKeptOnSave = 0x00001000 | 0x00020000 | 0xFC000000;
} // namespace programoption

/// Placement of the main window as stored in "FormSet".
struct WindowPlacement
{
    enum State : quint8
    {
        Normal = 0,
        Minimised = 1,
        Maximised = 2
    };

    qint32 top = 0;
    qint32 left = 0;
    qint32 height = 0;
    qint32 width = 0;
    quint8 state = Normal;

    bool operator==(const WindowPlacement&) const = default;
};

/// The program settings store.
///
/// Kept as an INI file (QSettings::IniFormat) so that the file has the same form on every
/// platform and can be copied between installations; on Linux it is
/// $XDG_CONFIG_HOME/Orvelle/Lumidex3.ini. Reading never fails: a missing or unreadable value
/// gives its default. Writes that fail are not reported per value; `sync()` tells.
class TMyReg final
{
public:
    /// The user's settings in the configuration folder; values missing there are read from the
    /// system-wide file of the same name (/etc/xdg/Orvelle/Lumidex3.ini).
    TMyReg();
    /// The settings in `fileName`, for tests and portable installations.
    explicit TMyReg(const QString& fileName);
    ~TMyReg();
    TMyReg(const TMyReg&) = delete;
    TMyReg& operator=(const TMyReg&) = delete;

    QString fileName() const;
    /// Writes pending changes to disk; false when the file cannot be written.
    bool sync();

    QString LeesString(const QString& name) const;
    void SchrijfString(const QString& name, const QString& value);
    /// A 32-bit value; option bits above 0x7FFFFFFF come back as negative numbers.
    qint32 LeesInteger(const QString& name) const;
    void SchrijfInteger(const QString& name, qint32 value);

    /// Empty when "FormSet" is missing or not 20 bytes long.
    std::optional<WindowPlacement> LeesWinState() const;
    void SchrijfWinState(const WindowPlacement& placement);

    /// The recent-file list, newest first, from "LastFile", "LastFile2".."LastFile8".
    QStringList recentFiles() const;
    /// Writes up to 8 entries; entries beyond the list are removed.
    void setRecentFiles(const QStringList& files);
    /// Makes `fileName` the newest entry ("LastFile"), moving the others down.
    void SetLastPath(const QString& fileName);
    /// "LastFile" when the start action is 2, else empty.
    QString GetLastFile() const;
    /// 0 none, 1 show the open dialog, 2 open the last file; other stored values give 0.
    int GetStartActie() const;

    quint32 options() const;
    /// Writes the option bits the settings dialog owns; the bits of
    /// programoption::kKeptOnSave keep their stored values.
    void SaveOptie(quint32 options);
    /// Sets or clears single bits, for the bits that have their own check box elsewhere.
    void setOptionBits(quint32 bits, bool on);
    bool ShowToolBar() const;

    /// The placement grid of the edit screen in pixels: 1..99, anything else reads as 5.
    int editRaster() const;
    /// Stores the placement grid; values outside 1..99 are refused (false, nothing stored).
    bool setEditRaster(int raster);
    /// The theme setting, "Windows" (the system look) when none is stored.
    QString theme() const;

    /// Minutes between the checks for changes of the file by others, 0 = no checks.
    int LumidexUpDate() const;
    void setLumidexUpDate(int minutes);

    /// The program's data folder, always with a trailing "/" (see the .cpp for the rule).
    /// `programFolder` is the folder of the program's own files; `dataFolders` the candidate
    /// data folders, the first existing one is taken.
    QString GetLumidexMap(const QString& programFolder,
                          const QStringList& dataFolders = defaultDataFolders());
    /// The XDG data folders, each + "/lumidex", most personal first, then the shipped files
    /// of the installation the program runs from.
    static QStringList defaultDataFolders();

private:
    std::unique_ptr<QSettings> m_settings;
};
