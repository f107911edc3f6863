/*
 * Tests the program's settings store (TMyReg) and its path service (TFilePaden) against real INI
 * files and folders made inside a temporary directory that each test gets fresh. The settings
 * tests write values through TMyReg or as raw INI text, then read them back through the typed
 * getters to pin defaults, clamping, round trips and the rules for recent files, option bits and
 * the data folder. The path tests build a TFilePaden on a TMyReg plus a program folder, and use a
 * volume callback that treats mnt/E and mnt/P as separate volumes. They then check how "?:"
 * placeholders, environment variables, search orders and side-file names resolve once a file is
 * set with setFilePath.
 */
#include "core/bytes.h"
#include "core/fielddef.h"
#include "storage/filepaden.h"
#include "storage/programsettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace {

// Converts from UTF-8 so that test paths and values with non-ASCII letters reach Qt unchanged.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// Base fixture: every test gets a new QTemporaryDir, and all files and folders below are created
// relative to it, so tests never see each other's files.
class SettingsStore : public ::testing::Test
{
protected:
    // Joins a relative name onto the temporary folder; callers pass paths without a leading slash.
    QString path(const QString& rel) const { return m_dir.path() + QLatin1Char('/') + rel; }
    // The shared INI file; tests that reopen it with a second TMyReg check that values really
    // reached the file.
    QString iniName() const { return path(QStringLiteral("Lumidex3.ini")); }
    // One file per table case: QSettings shares open files within a process.
    QString iniName(const char* caseName) const
    {
        return path(QString::fromLatin1(caseName) + QStringLiteral(".ini"));
    }
    // Overwrites the shared INI file with raw text, so tests can feed values the store itself
    // would never write, such as non-numbers or numbered keys with gaps.
    void writeIni(const char* text) const
    {
        QFile f(iniName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    void makeFolder(const QString& rel) const { ASSERT_TRUE(QDir().mkpath(path(rel))); }
    // Creates an empty file, making any missing parent folders first; only the open is asserted,
    // so a failed mkpath shows up there.
    void makeFile(const QString& rel) const
    {
        QDir().mkpath(QFileInfo(path(rel)).absolutePath());
        QFile f(path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QTemporaryDir m_dir;
};

// --- The settings store --------------------------------------------------------------------

TEST_F(SettingsStore, IntegerQuirksReadAsTheProgramUsesThem)
{
    // stored is nullopt when the key must stay absent; read picks the getter under test and
    // expected is what it returns.
    struct Case
    {
        const char* name;
        const char* value;
        std::optional<int> stored;
        std::function<int(const TMyReg&)> read;
        int expected;
    };
    const auto raster = [](const TMyReg& r) { return r.editRaster(); };
    const auto update = [](const TMyReg& r) { return r.LumidexUpDate(); };
    const auto start = [](const TMyReg& r) { return r.GetStartActie(); };
    // The table pins these ranges: EditRaster keeps 1..99 and falls back to 5 otherwise;
    // LumidexUpdate returns the stored value minus one (11 gives 10, 100 gives 99), with 0 or
    // anything above 100 giving 5; StartActie keeps 2 and turns 3 into 0.
    const Case cases[] = {
        {"raster_missing", settingname::EditRaster, std::nullopt, raster, 5},
        {"raster_zero", settingname::EditRaster, 0, raster, 5},
        {"raster_150", settingname::EditRaster, 150, raster, 5},
        {"raster_100", settingname::EditRaster, 100, raster, 5},
        {"raster_negative", settingname::EditRaster, -4, raster, 5},
        {"raster_99_kept", settingname::EditRaster, 99, raster, 99},
        {"raster_1_kept", settingname::EditRaster, 1, raster, 1},
        {"update_missing", settingname::LumidexUpdate, std::nullopt, update, 5},
        {"update_zero_is_default", settingname::LumidexUpdate, 0, update, 5},
        {"update_one_is_no_checks", settingname::LumidexUpdate, 1, update, 0},
        {"update_stored_plus_one", settingname::LumidexUpdate, 11, update, 10},
        {"update_max", settingname::LumidexUpdate, 100, update, 99},
        {"update_above_max", settingname::LumidexUpdate, 101, update, 5},
        {"start_open_last", settingname::StartActie, 2, start, 2},
        {"start_unknown", settingname::StartActie, 3, start, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMyReg reg(iniName(c.name));
        // Only writes when the case has a value, so the missing cases test a key that is not in
        // the file at all.
        if (c.stored)
            reg.SchrijfInteger(QString::fromLatin1(c.value), *c.stored);
        EXPECT_EQ(c.read(reg), c.expected);
    }
}

// Setting 0 puts 1 in the file and reads back as 0; setting 250 reads back as 99, the top of the
// range.
TEST_F(SettingsStore, UpdateIntervalIsStoredPlusOne)
{
    TMyReg reg(iniName());
    reg.setLumidexUpDate(0);
    EXPECT_EQ(reg.LeesInteger(QString::fromLatin1(settingname::LumidexUpdate)), 1);
    EXPECT_EQ(reg.LumidexUpDate(), 0);
    reg.setLumidexUpDate(250);
    EXPECT_EQ(reg.LumidexUpDate(), 99);
}

// Tests that values with commas, semicolons, non-ASCII letters, the "?:" placeholder and negative
// window coordinates survive the INI encoding unchanged.
TEST_F(SettingsStore, ValuesSurviveTheFile)
{
    const WindowPlacement placement{-20, -99, 480, 640, WindowPlacement::Maximised};
    const QStringList recent = {
        s("/home/anna/adres.LX3"),
        s("/home/anna/leden, 2024.LX3"),
        s("/media/anna/STICK/ö.LX3"),
        s("/tmp/4.LX3"),
        s("/tmp/5.LX3"),
        s("/tmp/6.LX3"),
        s("/tmp/7.LX3"),
        s("/tmp/8.LX3"),
    };
    {
        // The writing store lives in its own scope and is synced, so the second TMyReg reads what
        // is on disk.
        TMyReg reg(iniName());
        reg.SchrijfString(QString::fromLatin1(settingname::LXRThema), s("Glas;glas donker.vsf"));
        reg.SchrijfString(QString::fromLatin1(settingname::LumidexWork), s("?:/werk, oud/é"));
        // 0xFC080001 does not fit a positive qint32, so it is written as a negative number;
        // options() must still return the same 32 bits unsigned.
        reg.SchrijfInteger(QString::fromLatin1(settingname::LmdxOptie), qint32(0xFC080001));
        reg.SchrijfInteger(QString::fromLatin1(settingname::StartActie), 2);
        reg.SchrijfWinState(placement);
        // Nine names are written and only the first eight are read back, so the recent list holds
        // at most eight entries.
        reg.setRecentFiles(recent + QStringList{s("/tmp/9.LX3")});
        EXPECT_TRUE(reg.sync());
    }
    TMyReg reg(iniName());
    EXPECT_EQ(reg.theme(), s("Glas;glas donker.vsf"));
    EXPECT_EQ(reg.LeesString(QString::fromLatin1(settingname::LumidexWork)), s("?:/werk, oud/é"));
    EXPECT_EQ(reg.options(), 0xFC080001u);
    EXPECT_FALSE(reg.ShowToolBar());
    EXPECT_EQ(reg.LeesWinState(), placement);
    EXPECT_EQ(reg.recentFiles(), recent);
    // With StartActie 2 stored, GetLastFile gives the newest recent entry.
    EXPECT_EQ(reg.GetLastFile(), recent.first());
}

// The placement is kept under the key FormSet as a 20-byte blob: four little-endian int32 values
// (x, y, width, height) followed by four bytes that are zero for the Normal state.
TEST_F(SettingsStore, WindowPlacementIsTheTwentyByteBlock)
{
    {
        TMyReg reg(iniName());
        // An empty file has no placement, so the read yields nothing instead of a zeroed one.
        EXPECT_FALSE(reg.LeesWinState());
        reg.SchrijfWinState({10, -3, 300, 400, WindowPlacement::Normal});
    }
    const QByteArray bytes =
        QSettings(iniName(), QSettings::IniFormat).value(QStringLiteral("FormSet")).toByteArray();
    ASSERT_EQ(bytes.size(), 20);
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    EXPECT_EQ(le::i32(p + 0), 10);
    EXPECT_EQ(le::i32(p + 4), -3);
    EXPECT_EQ(le::i32(p + 8), 300);
    EXPECT_EQ(le::i32(p + 12), 400);
    EXPECT_EQ(bytes.mid(16), QByteArray(4, '\0'));

    // A blob shorter than 20 bytes is refused rather than read past its end.
    writeIni("[General]\nFormSet=@ByteArray(short)\n");
    EXPECT_FALSE(TMyReg(iniName()).LeesWinState());
}

// 4294967295 is beyond qint32 yet reads back as all option bits set; "veel" is not a number, so
// EditRaster falls back to 5; empty and missing keys give 0 or an empty string.
TEST_F(SettingsStore, HandEditedValuesReadSafely)
{
    writeIni("[General]\n"
             "LmdxOptie=4294967295\n"
             "EditRaster=veel\n"
             "ColorSelect=\n"
             "LumidexWork=/home/anna/werk, oud\n"
             "LastFile=/a.LX3\n"
             "LastFile3=/c.LX3\n");
    TMyReg reg(iniName());
    EXPECT_EQ(reg.options(), 0xFFFFFFFFu);
    EXPECT_EQ(reg.editRaster(), 5);
    EXPECT_EQ(reg.LeesInteger(QString::fromLatin1(settingname::ColorSelect)), 0);
    EXPECT_EQ(reg.LeesInteger(s("Ontbreekt")), 0);
    EXPECT_EQ(reg.LeesString(s("Ontbreekt")), QString());
    // A value containing a comma would normally be parsed as a list by QSettings' INI format; here
    // it comes back as one string.
    EXPECT_EQ(reg.LeesString(QString::fromLatin1(settingname::LumidexWork)),
              s("/home/anna/werk, oud"));
    // LastFile2 is missing, and the gap is skipped instead of ending the list, so LastFile and
    // LastFile3 both appear.
    EXPECT_EQ(reg.recentFiles(), (QStringList{s("/a.LX3"), s("/c.LX3")}));
    // With no theme stored the store answers "Windows".
    EXPECT_EQ(reg.theme(), s("Windows"));
    EXPECT_EQ(reg.GetLastFile(), QString()); // no start action stored
}

// SetLastPath moves an existing entry to the front without duplicating it; a shorter list then
// clears the higher numbered keys, so LastFile2 is gone from the file.
TEST_F(SettingsStore, RecentListMovesAndShrinks)
{
    TMyReg reg(iniName());
    reg.setRecentFiles({s("/a.LX3"), s("/b.LX3"), s("/c.LX3")});
    reg.SetLastPath(s("/c.LX3"));
    EXPECT_EQ(reg.recentFiles(), (QStringList{s("/c.LX3"), s("/a.LX3"), s("/b.LX3")}));
    reg.setRecentFiles({s("/z.LX3")});
    EXPECT_EQ(reg.recentFiles(), QStringList{s("/z.LX3")});
    EXPECT_EQ(reg.LeesString(s("LastFile2")), QString());
}

// SaveOptie takes the dialog's bits but keeps the stored bits in kKeptOnSave, so bits outside
// kKeptOnSave come only from the argument, and bits inside it only from the stored value.
TEST_F(SettingsStore, SaveOptieKeepsTheBitsItDoesNotOwn)
{
    using namespace programoption;
    struct Case
    {
        const char* name;
        quint32 stored;
        quint32 written;
        quint32 expected;
    };
    // The first case clears kNotifyAll while the stored high bits survive; the second writes all
    // ones and gets everything except kKeptOnSave; the third keeps kNoEmailCountQuestion but
    // replaces kHideToolbar with kLargeButtons.
    const Case cases[] = {
        {"kept_bits_survive_clear", 0xFC021000 | kNotifyAll, 0, 0xFC021000},
        {"kept_bits_not_set_by_dialog", 0, 0xFFFFFFFF, ~kKeptOnSave},
        {"email_question_bit_kept", kNoEmailCountQuestion | kHideToolbar, kLargeButtons,
         kNoEmailCountQuestion | kLargeButtons},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMyReg reg(iniName(c.name));
        reg.SchrijfInteger(QString::fromLatin1(settingname::LmdxOptie), qint32(c.stored));
        reg.SaveOptie(c.written);
        EXPECT_EQ(reg.options(), c.expected);
    }

    TMyReg reg(iniName());
    reg.SaveOptie(0);
    // A bit set with setOptionBits is one of the kept bits, so the next SaveOptie does not clear
    // it.
    reg.setOptionBits(kNoEmailCountQuestion, true);
    reg.SaveOptie(kHideToolbar);
    EXPECT_EQ(reg.options(), kNoEmailCountQuestion | kHideToolbar);
    EXPECT_FALSE(reg.ShowToolBar());
}

// GetLumidexMap(programFolder, candidates) returns the data folder with a trailing slash and may
// rewrite the stored value; storedAfter records whether it did.
TEST_F(SettingsStore, DataFolderRule)
{
    makeFolder(QStringLiteral("prog"));
    makeFolder(QStringLiteral("share/lumidex"));
    makeFolder(QStringLiteral("eigen"));
    // The program-folder answer carries a trailing slash, so the expected value is built with one.
    const QString prog = path(QStringLiteral("prog/"));
    const QString found = path(QStringLiteral("share/lumidex"));
    const QString foundSlash = found + QLatin1Char('/');
    const QString missing = path(QStringLiteral("nergens/lumidex"));
    struct Case
    {
        const char* name;
        QString stored;
        QStringList candidates;
        QString expected;
        QString storedAfter;
    };
    // The rules pinned here: a "?:" value or an existing stored folder is returned as is; an empty
    // or vanished value is replaced by the first existing candidate, which is then stored; a
    // vanished folder whose parent exists is kept when no candidate exists; with no candidate and
    // no usable value, or a relative value, the program folder is returned but nothing is stored.
    const Case cases[] = {
        {"placeholder_taken_as_is", s("?:/lumidex"), {found}, s("?:/lumidex/"), s("?:/lumidex")},
        {"existing_stored_folder", path(s("eigen")), {found}, path(s("eigen/")), path(s("eigen"))},
        {"first_existing_candidate_stored", QString(), {missing, found}, foundSlash, foundSlash},
        {"gone_folder_replaced", path(s("weg")), {found}, foundSlash, foundSlash},
        {"gone_folder_with_parent_kept", path(s("weg")), {}, path(s("weg/")), path(s("weg"))},
        {"gone_parent_gives_program", path(s("weg/ook")), {missing}, prog, path(s("weg/ook"))},
        {"nothing_gives_program", QString(), {missing}, prog, QString()},
        {"relative_gives_program", s("lumidex"), {}, prog, s("lumidex")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMyReg reg(iniName(c.name));
        // An empty stored value means the key is left out of the file.
        if (!c.stored.isEmpty())
            reg.SchrijfString(QString::fromLatin1(settingname::LumidexMap), c.stored);
        EXPECT_EQ(reg.GetLumidexMap(path(s("prog")), c.candidates), c.expected);
        EXPECT_EQ(reg.LeesString(QString::fromLatin1(settingname::LumidexMap)), c.storedAfter);
    }
}

// The default constructor places its file under the generic config location, ending in the
// installation's folder and Lumidex3.ini; every default data folder ends in /lumidex.
TEST(SettingsStoreLocation, UserFileIsTheIniFileOfTheInstallation)
{
    // Test mode points the configuration folder away from the user's; nothing is written.
    QStandardPaths::setTestModeEnabled(true);
    const TMyReg reg;
    EXPECT_TRUE(reg.fileName().endsWith(QStringLiteral("/Orvelle/Lumidex3.ini")))
        << reg.fileName().toStdString();
    EXPECT_TRUE(reg.fileName().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    for (const QString& folder : TMyReg::defaultDataFolders())
        EXPECT_TRUE(folder.endsWith(QStringLiteral("/lumidex")));
    // Test mode is switched off again so later tests in the process see the normal locations.
    QStandardPaths::setTestModeEnabled(false);
}

// --- The path service ----------------------------------------------------------------------

// Volumes are simulated below the temporary folder: mnt/E and mnt/P are mount points, anything
// else lies on the root file system.
class PathService : public SettingsStore
{
protected:
    // Program folder on volume P, address folder on volume E, and a data folder on the root file
    // system.
    void SetUp() override
    {
        makeFolder(QStringLiteral("mnt/P/prog"));
        makeFolder(QStringLiteral("mnt/E/adres"));
        makeFolder(QStringLiteral("data"));
    }
    // Maps a path to its volume root: below mnt/ the single next character names the volume, so
    // ".../mnt/E/adres/a.LX3" gives ".../mnt/E/"; any other path gives "/".
    TFilePaden::VolumeRoot volumes() const
    {
        const QString mnt = path(QStringLiteral("mnt/"));
        return [mnt](const QString& p) {
            if (p.startsWith(mnt))
                return mnt + p.mid(mnt.size(), 1) + QLatin1Char('/');
            return QStringLiteral("/");
        };
    }
    TFilePaden paden(QStringList dataFolders = {})
    {
        return TFilePaden(reg, path(QStringLiteral("mnt/P/prog")), dataFolders, volumes());
    }
    void store(const char* name, const QString& value)
    {
        reg.SchrijfString(QString::fromLatin1(name), value);
    }

    // Declared before E and P and built from the base fixture's m_dir, which already exists
    // because base subobjects are constructed before members.
    TMyReg reg{iniName()};
    const QString E = path(QStringLiteral("mnt/E"));
    const QString P = path(QStringLiteral("mnt/P"));
};

// A "?:" prefix stands for the volume of the open file, or of the program folder while no file is
// open.
TEST_F(PathService, PlaceholderFollowsTheOpenFilesVolume)
{
    TFilePaden p = paden();
    store(settingname::LumidexWork, s("?:/werk"));
    store(settingname::LumidexMap, s("?:/data"));
    // Before a file is open the placeholder means the program's volume.
    EXPECT_EQ(p.Workmap(), P + s("/werk/"));

    p.setFilePath(E + s("/adres/eerste.LX3"));
    // A placeholder file path resolves against the volume of the file set before it, here E.
    p.setFilePath(s("?:/adres/tweede.LX3"));
    EXPECT_EQ(p.FilePath(), E + s("/adres/tweede.LX3"));
    EXPECT_EQ(p.Workmap(), E + s("/werk/"));
    EXPECT_EQ(p.dataFolder(), E + s("/data/"));
    // With false as the second argument the placeholder uses the program's volume P instead of the
    // file's.
    EXPECT_EQ(p.SetDriveLetter(s("?:/werk"), false), P + s("/werk"));

    // On the root file system the placeholder vanishes.
    p.setFilePath(s("/srv/adres.LX3"));
    // On the root file system the volume part is empty, so "?:/werk" becomes "/werk/".
    EXPECT_EQ(p.DriveLX3(), QString());
    EXPECT_EQ(p.Workmap(), s("/werk/"));
}

// The environment is set for the whole process; LUMIDEX_TEST_MAP therefore stays set for the tests
// that follow.
TEST_F(PathService, SetDriveLetterCases)
{
    qputenv("LUMIDEX_TEST_MAP", "/srv/gedeeld");
    qunsetenv("LUMIDEX_TEST_ONBEKEND");
    TFilePaden p = paden();
    p.setFilePath(E + s("/adres/a.LX3"));
    struct Case
    {
        const char* name;
        QString in;
        QString expected;
    };
    // %NAME% is replaced only when the variable exists; an unknown name or a lone percent sign is
    // left as written. "?:" gets a slash inserted when none follows, and an empty input gives the
    // open file's folder.
    const Case cases[] = {
        {"placeholder_alone", s("?:"), E + s("/")},
        {"placeholder_without_slash", s("?:werk"), E + s("/werk")},
        {"absolute_unchanged", s("/opt/x"), s("/opt/x")},
        {"empty_is_file_folder", QString(), E + s("/adres/")},
        {"environment", s("%LUMIDEX_TEST_MAP%/sub"), s("/srv/gedeeld/sub")},
        {"unknown_variable_kept", s("/a/%LUMIDEX_TEST_ONBEKEND%/b"),
         s("/a/%LUMIDEX_TEST_ONBEKEND%/b")},
        {"lone_percent_kept", s("/a/50%/%LUMIDEX_TEST_MAP%"), s("/a/50%//srv/gedeeld")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p.SetDriveLetter(c.in), c.expected);
    }
}

// Without a volume callback the real mount is used; even for a file that does not exist yet,
// DriveLX3 is the temporary folder's root path minus its trailing slash, which is empty when that
// root is "/".
TEST_F(PathService, SystemVolumeOfAFileNotYetMade)
{
    TFilePaden p(reg, path(QStringLiteral("mnt/P/prog")), {});
    p.setFilePath(path(QStringLiteral("nog/niet/daar.LX3")));
    QString root = QStorageInfo(m_dir.path()).rootPath();
    if (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    EXPECT_EQ(p.DriveLX3(), root);
}

TEST_F(PathService, FileNames)
{
    struct Case
    {
        const char* name;
        QString set;
        bool noFname;
        QString folder;
        QString fname;
        QString caption;
    };
    // Only an .LX3 extension, in any case, counts as an address file and loses its extension in
    // the caption; .Lx4, text files and names without an extension set NoFname, clear FilePath and
    // Fname, but keep the full name in the caption.
    const Case cases[] = {
        {"address_file", s("/d/adres.LX3"), false, s("/d/"), s("adres.LX3"), s("adres")},
        {"lower_case_extension", s("/d/adres.lx3"), false, s("/d/"), s("adres.lx3"), s("adres")},
        {"new_format", s("/d/adres.Lx4"), false, s("/d/"), s("adres.Lx4"), s("adres.Lx4")},
        {"text_file", s("/d/klanten.csv"), true, s("/d/"), QString(), s("klanten.csv")},
        {"no_extension", s("/d/LX3"), true, s("/d/"), QString(), s("LX3")},
        {"no_name", QString(), true, QString(), QString(), QString()},
    };
    TFilePaden p = paden();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // UOpenen is reset before each case because every setFilePath, even with an empty name,
        // sets it to 2.
        p.setUOpenen(0);
        p.setFilePath(c.set);
        EXPECT_EQ(p.NoFname(), c.noFname);
        EXPECT_EQ(p.FilePath(), c.noFname ? QString() : c.set);
        EXPECT_EQ(p.FPonly(), c.folder);
        EXPECT_EQ(p.Fname(), c.fname);
        EXPECT_EQ(p.Caption_Fname(), c.caption);
        EXPECT_EQ(p.UOpenen(), 2);
    }
}

TEST_F(PathService, ExtraDataPathSearchOrder)
{
    // Bit i of a case's placed value puts the file in folders[i].
    enum Where
    {
        Data = 1,
        Program = 2,
        File = 4
    };
    const QString folders[] = {path(s("data/")), path(s("mnt/P/prog/")), E + s("/adres/")};
    struct Case
    {
        const char* name;
        int placed;
        int preference;
        bool dataFolderSet;
        int expected; // index into folders
    };
    // The low bits of preference give the starting folder (0 data, 1 program, 2 file) and the
    // search wraps around from there; 0x1000 limits it to the starting folder. When the file is
    // found nowhere, the result names a folder the table pins per case, with and without a stored
    // data folder.
    const Case cases[] = {
        {"everywhere_from_data", Data | Program | File, 0, true, 0},
        {"everywhere_from_program", Data | Program | File, 1, true, 1},
        {"everywhere_from_file", Data | Program | File, 2, true, 2},
        {"cycle_wraps_to_data", Data, 1, true, 0},
        {"cycle_wraps_to_program", Program, 2, true, 1},
        {"only_first_not_found_elsewhere", Program, 0x1000, true, 0},
        {"only_first_found", File, 0x1002, true, 2},
        {"nowhere_with_data_folder", 0, 0, true, 0},
        {"nowhere_from_program_with_data_folder", 0, 1, true, 1},
        {"nowhere_without_data_folder", 0, 0, false, 2},
        {"nowhere_from_program_without_data_folder", 0, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 3; ++i) {
            // The three folders are shared by all cases, so the file is first removed from each
            // and then placed only where the case wants it.
            QFile::remove(folders[i] + s("Feestdagen.txt"));
            if (c.placed & (1 << i))
                makeFile(folders[i].mid(m_dir.path().size() + 1) + s("Feestdagen.txt"));
        }
        // A separate INI file per case keeps one case's stored data folder from leaking into the
        // next.
        TMyReg fresh(iniName(c.name));
        if (c.dataFolderSet)
            fresh.SchrijfString(QString::fromLatin1(settingname::LumidexMap), folders[0]);
        TFilePaden p(fresh, path(s("mnt/P/prog")), {}, volumes());
        p.setFilePath(E + s("/adres/a.LX3"));
        // Without a data folder the first candidate is the program's folder.
        const QString expected =
            (!c.dataFolderSet && c.expected == 0 ? folders[1] : folders[c.expected]) +
            s("Feestdagen.txt");
        EXPECT_EQ(p.ExtraDataPath(s("Feestdagen.txt"), c.preference), expected);
    }
}

TEST_F(PathService, ExtraDataPathWithoutOpenFileNeverUsesTheWorkingDirectory)
{
    store(settingname::LumidexMap, path(s("data")));
    TFilePaden p = paden();
    // With no file open, a search limited to the file's folder gives an empty result rather than a
    // name in the current directory.
    EXPECT_EQ(p.ExtraDataPath(s("help.chm"), 0x1002), QString());
    EXPECT_EQ(p.ExtraDataPath(s("help.chm"), 2), path(s("data/help.chm")));
    // An absolute name is returned unchanged, whatever the preference.
    EXPECT_EQ(p.ExtraDataPath(s("/opt/help.chm"), 0), s("/opt/help.chm"));
}

TEST_F(PathService, MakeFullPath)
{
    qputenv("LUMIDEX_TEST_MAP", "/srv/gedeeld");
    TFilePaden p = paden();
    const QString folder = E + s("/adres/");
    struct Case
    {
        const char* name;
        QString in;
        QString expected;
    };
    // URLs and mailto links pass through; a colon inside a plain file name is not taken as a
    // scheme; other relative names are joined to the open file's folder.
    const Case cases[] = {
        {"url", s("https://voorbeeld.nl/a.jpg"), s("https://voorbeeld.nl/a.jpg")},
        {"mail", s("mailto:anna@voorbeeld.nl"), s("mailto:anna@voorbeeld.nl")},
        {"absolute", s("/foto/a.jpg"), s("/foto/a.jpg")},
        {"bare_name", s("a.jpg"), folder + s("a.jpg")},
        {"relative_folder", s("foto/a.jpg"), folder + s("foto/a.jpg")},
        {"colon_in_name", s("foto 12:30.jpg"), folder + s("foto 12:30.jpg")},
        {"placeholder", s("?:/foto/a.jpg"), E + s("/foto/a.jpg")},
        {"environment", s("%LUMIDEX_TEST_MAP%/a.jpg"), s("/srv/gedeeld/a.jpg")},
    };
    // Before any file is open a bare name comes back unchanged.
    EXPECT_EQ(p.MakeFullPath(s("a.jpg")), s("a.jpg")) << "no file open";
    p.setFilePath(E + s("/adres/a.LX3"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p.MakeFullPath(c.in), c.expected);
    }
}

TEST_F(PathService, DefaultMap)
{
    store(settingname::LumidexWork, path(s("werk")));
    const QString work = path(s("werk/"));
    const QString fileFolder = E + s("/adres/");
    TFilePaden p = paden();
    // With no file open the answer is the work folder.
    EXPECT_EQ(p.DefaultMap(s("/nergens/x.csv"), 0), work) << "no file open";
    p.setFilePath(E + s("/adres/a.LX3"));
    EXPECT_EQ(p.DefaultMap(path(s("data/x.csv")), 0), path(s("data/")));
    // An existing folder gives itself with flag 0x01 and its parent folder with 0.
    EXPECT_EQ(p.DefaultMap(path(s("data")), 0x01), path(s("data/")));
    EXPECT_EQ(p.DefaultMap(path(s("data")), 0), m_dir.path() + s("/")) << "folder of the name";
    // A name in a folder that does not exist gives the open file's folder, or the work folder with
    // flag 0x02.
    EXPECT_EQ(p.DefaultMap(path(s("weg/x.csv")), 0), fileFolder);
    EXPECT_EQ(p.DefaultMap(path(s("weg/x.csv")), 0x02), work);
    EXPECT_EQ(p.DefaultMap(s("?:/adres/x.csv"), 0), fileFolder);
}

TEST_F(PathService, ProfileFileNames)
{
    store(settingname::LumidexWork, path(s("werk")));
    makeFolder(s("werk"));
    TFilePaden p = paden();
    p.setFilePath(E + s("/adres/leden.LX3"));
    // An address file's profile is its own name with the .PFL extension, beside it.
    EXPECT_EQ(p.PFL_Fname(true, 0x12AB), E + s("/adres/leden.PFL"));
    makeFile(s("mnt/E/adres/leden.PFL"));

    p.setFilePath(E + s("/adres/import.csv"));
    // For a file that is not an address file, false gives no profile name; true gives one in the
    // work folder named by the number in eight hex digits, so 0xFE12AB becomes 00FE12AB.PFL.
    EXPECT_EQ(p.PFL_Fname(false, 0x12AB), QString());
    const QString alternative = p.PFL_Fname(true, 0xFE12AB);
    EXPECT_EQ(alternative, path(s("werk/00FE12AB.PFL")));
    makeFile(s("werk/00FE12AB.PFL"));

    // The alternative profile goes with the unnamed file; the named file's profile stays.
    p.setFilePath(E + s("/adres/leden.LX3"));
    EXPECT_FALSE(QFile::exists(alternative));
    EXPECT_TRUE(QFile::exists(E + s("/adres/leden.PFL")));
}

TEST_F(PathService, SideFileNames)
{
    const QString folder = E + s("/adres/");
    struct Case
    {
        const char* name;
        qint32 suffixNumber;
        qint32 key;
        quint32 recordId;
        int kind;
        QString expected; // after the folder; empty = no name
    };
    // The name is the file number and the record ID in eight hex digits each, then a suffix: a
    // Value32Off value of 1..100 as two hex digits (3 gives "03", 100 gives "64"), otherwise "1"
    // plus the key in hex (5 gives "105", 0x1F gives "11F"). The kind picks the extension; kinds 0
    // and 12 give no name.
    const Case cases[] = {
        {"picture_with_suffix", 3, 9, 26, 4, s("0012ABCD0000001A03.jpg")},
        {"highest_suffix", 100, 9, 26, 8, s("0012ABCD0000001A64.png")},
        {"no_suffix_uses_key", 0, 5, 26, 1, s("0012ABCD0000001A105.bmp")},
        {"suffix_above_100_uses_key", 101, 0x1F, 26, 10, s("0012ABCD0000001A11F.tiff")},
        {"memo", 7, 9, 0xFFFFFFFF, 11, s("0012ABCDFFFFFFFF07.lxm")},
        {"kind_zero", 3, 9, 26, 0, QString()},
        {"kind_twelve", 3, 9, 26, 12, QString()},
    };
    TFilePaden p = paden();
    FieldDef field;
    field.setI32(FieldDef::Value32Off, 3);
    // Without an open file there is no folder to put the name in, so the result is empty.
    EXPECT_EQ(p.MemoGraphName(0x12ABCD, 26, field, 4), QString()) << "no file open";
    p.setFilePath(E + s("/adres/a.LX3"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field.setI32(FieldDef::Value32Off, c.suffixNumber);
        field.setKey(c.key);
        EXPECT_EQ(p.MemoGraphName(0x12ABCD, c.recordId, field, c.kind),
                  c.expected.isEmpty() ? QString() : folder + c.expected);
    }
}

} // namespace
