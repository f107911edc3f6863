/*
 * Checks the command table and the window built from it. The table-only tests check three things:
 * no shortcut is shared, no menu accelerator is shared within one menu, and the enabling,
 * visibility and status-hint helpers give the expected results for each file state. The window
 * tests build a real main window and inspect its QActions. They check shortcut clashes across all
 * of the window's actions and the exact enabled command list before and after a sample file is
 * opened. They also check that each command is placed on the tool bar or in a menu.
 */
#include "ui/commandtable.h"

#include "ui/mainwindow.h"

#include "core/addressfile.h"
#include "storage/programsettings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

// PortableText gives locale-independent names such as "Ctrl+S", so keys can be compared as strings
// and matched against literals.
QString portable(const QKeySequence& keys)
{
    return keys.toString(QKeySequence::PortableText);
}

TEST(CommandTable, each_shortcut_belongs_to_one_command)
{
    std::map<QString, const char*> owner;
    for (const CommandSpec& spec : commandSpecs()) {
        // An empty shortcut string means the command has no shortcut; the pointer is dereferenced,
        // so every spec must hold a string, even an empty one.
        if (!*spec.shortcut)
            continue;
        const QKeySequence keys(QString::fromLatin1(spec.shortcut));
        ASSERT_FALSE(keys.isEmpty()) << spec.text << ": " << spec.shortcut;
        // On a clash, emplace keeps the first owner and returns it, so the failure message can
        // name both commands.
        const auto [it, fresh] = owner.emplace(portable(keys), spec.text);
        EXPECT_TRUE(fresh) << spec.shortcut << " of " << spec.text << " also of " << it->second;
    }
}

// Qt picks none of two actions with the same shortcut and says nothing, so the check runs on
// everything the built window holds, the grid's own actions included.
TEST(CommandTable, built_window_has_no_ambiguous_shortcut)
{
    QTemporaryDir dir;
    TMyReg settings(dir.filePath(QStringLiteral("lumidex.ini")));
    ScriptedAsker asker;
    TSDIAppForm window(settings, &asker);

    std::map<QString, QString> owner;
    for (const QAction* action : window.findChildren<QAction*>()) {
        for (const QKeySequence& keys : action->shortcuts()) {
            const auto [it, fresh] = owner.emplace(portable(keys), action->text());
            EXPECT_TRUE(fresh) << portable(keys).toStdString() << " of "
                               << action->text().toStdString() << " also of "
                               << it->second.toStdString();
        }
    }
    // Map keys are unique, so a count of 1 only proves each key is present among the window's
    // actions.
    EXPECT_EQ(owner.count(QStringLiteral("Ctrl+S")), 1u);
    EXPECT_EQ(owner.count(QStringLiteral("F9")), 1u); // a tool bar command: no menu item
}

/// The letter after the "&" of a menu text, lower case; none for "&&" or a trailing "&".
QChar accelerator(const QString& text)
{
    // The loop stops one short of the end, so a trailing "&" is never read as a marker.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        // "&&" is an escaped ampersand. The index skips both characters, so in "Jan && Piet"
        // neither one counts.
        if (text.at(i + 1) == u'&') {
            ++i;
            continue;
        }
        // For "&Openen ..." this returns 'o'.
        return text.at(i + 1).toLower();
    }
    return {};
}

// Two items with one accelerator make Alt+letter cycle instead of choosing.
TEST(CommandTable, accelerators_are_unique_within_each_menu)
{
    using Place = std::pair<int, QString>; // menu (-1: the menu bar), submenu
    // Letters are collected per menu and submenu, so one letter may appear in different submenus
    // without a clash.
    std::map<Place, std::set<QChar>> used;
    for (const MenuSpec& menu : menuSpecs()) {
        const QChar key = accelerator(QString::fromUtf8(menu.text));
        // Menu bar entries are not skipped when they lack an accelerator. The null QChar then
        // counts as a key, so at most one top-level menu may have none.
        EXPECT_TRUE(used[Place(-1, QString())].insert(key).second) << menu.text;
    }
    for (const CommandSpec& spec : commandSpecs()) {
        // Commands with no menu, or hidden ones, never appear as menu items and so cannot clash.
        if (spec.menu == MenuId::None || spec.visibility == Visibility::Hidden)
            continue;
        const QChar key = accelerator(QString::fromUtf8(spec.text));
        if (key.isNull())
            continue;
        // A null submenu pointer maps to an empty string, the same key as the menu itself.
        const QString submenu = spec.submenu ? QString::fromUtf8(spec.submenu) : QString();
        EXPECT_TRUE(used[Place(int(spec.menu), submenu)].insert(key).second) << spec.text;
    }
}

// One file state and the expected enabled result for each of the five enabling kinds.
struct EnablingCase
{
    const char* name;
    CommandState state;
    // Expected for Always, FileOpen, Writable, FieldsUnlocked, SaveAs.
    std::array<bool, 5> enabled;
};

TEST(CommandTable, enabling_follows_file_state)
{
    // Judging by the case names, the four flags read as file open, read only, fields locked and
    // copy offered, followed by the recent-file count. The empty state has no file, so only Always
    // is enabled.
    const EnablingCase cases[] = {
        {"no_file", {}, {true, false, false, false, false}},
        {"open", {true, false, false, false, 0}, {true, true, true, true, true}},
        {"fields_locked", {true, false, true, false, 0}, {true, true, true, false, true}},
        {"read_only", {true, true, false, false, 0}, {true, true, false, false, false}},
        {"read_only_copy_offered", {true, true, false, true, 0}, {true, true, false, false, true}},
    };
    const Enabling kinds[] = {Enabling::Always, Enabling::FileOpen, Enabling::Writable,
                              Enabling::FieldsUnlocked, Enabling::SaveAs};
    for (const EnablingCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t k = 0; k < std::size(kinds); ++k) {
            // Open's spec serves as a template; only its enabling kind and availability change, so
            // the test depends on no other command's settings.
            CommandSpec spec = commandSpec(CommandId::Open);
            spec.enabling = kinds[k];
            EXPECT_EQ(isEnabled(spec, c.state), c.enabled[k]) << "kind " << k;
            // An unavailable command is disabled in every state, whatever its enabling kind.
            spec.available = false;
            EXPECT_FALSE(isEnabled(spec, c.state)) << "kind " << k;
        }
    }
}

TEST(CommandTable, protection_swaps_extra_settings_for_removing_the_protection)
{
    const CommandSpec& extra = commandSpec(CommandId::ExtraSettings);
    const CommandSpec& lift = commandSpec(CommandId::RemoveProtection);
    // Locked fields and read-only both swap Extra settings for Remove protection, while a plain
    // open file shows Extra settings only.
    const CommandState open{true, false, false, false, 0};
    const CommandState locked{true, false, true, false, 0};
    const CommandState readOnly{true, true, false, false, 0};
    EXPECT_TRUE(isVisible(extra, open));
    EXPECT_FALSE(isVisible(lift, open));
    for (const CommandState& state : {locked, readOnly}) {
        EXPECT_FALSE(isVisible(extra, state));
        EXPECT_TRUE(isVisible(lift, state));
    }
    // InsertRecord is expected hidden even with a writable open file.
    EXPECT_FALSE(isVisible(commandSpec(CommandId::InsertRecord), open));
}

TEST(CommandTable, recent_file_items_one_and_two_stay_and_the_others_come_as_the_list_fills)
{
    CommandState state;
    // Items 1 and 2 are always visible, and the others appear as entries arrive. With 0 entries,
    // items 1 and 2 are visible but disabled; with 3 entries, items 1 to 3 are visible and
    // enabled.
    for (const int count : {0, 1, 2, 3, 8}) {
        state.recentCount = count;
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(isVisible(commandSpec(recentCommand(i)), state), i < std::max(2, count))
                << count << " entries, item " << i + 1;
            EXPECT_EQ(isEnabled(commandSpec(recentCommand(i)), state), i < count)
                << count << " entries, item " << i + 1;
        }
    }
}

TEST(CommandTable, status_hints_lose_accelerators_and_line_breaks)
{
    // Single "&" markers are dropped and "&&" becomes "&". A CR/LF pair becomes one space, while
    // "& " and a trailing "&" are not markers and stay.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"&Openen ...", "Openen ..."}, {"Zoek & vervang en meer ...", "Zoek & vervang en meer ..."},
        {"Jan && Piet", "Jan & Piet"}, {"Eerste\r\nregel", "Eerste regel"},
        {"Einde &", "Einde &"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusHint(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

/// The window's commands as they stand: the texts of the enabled actions in table order.
QStringList enabledCommands(const TSDIAppForm& window)
{
    QStringList texts;
    for (const CommandSpec& spec : commandSpecs()) {
        // A command must be both enabled and visible to count. Accelerators are stripped so the
        // texts match the plain literals below.
        if (window.action(spec.id)->isEnabled() && window.action(spec.id)->isVisible())
            texts << withoutAccelerators(window.action(spec.id)->text());
    }
    return texts;
}

TEST(CommandTable, window_enables_what_is_built_for_the_file_state)
{
    QTemporaryDir dir;
    TMyReg settings(dir.filePath(QStringLiteral("lumidex.ini")));
    ScriptedAsker asker;
    TSDIAppForm window(settings, &asker);
    // With no file, only the six commands that need no file are enabled.
    EXPECT_EQ(enabledCommands(window),
              (QStringList{"Openen ...", "Nieuw ...", "Printer instellen ...", "Sluiten",
                           "Extra instellingen ...", "Informatie ..."}));

    const QString copy = dir.filePath(QStringLiteral("Voorbeeld.LX3"));
    // The sample is copied into the temporary directory, so opening and any writes touch only the
    // copy.
    ASSERT_TRUE(QFile::copy(QStringLiteral(LUMIDEX_SAMPLE_FILE), copy));
    ASSERT_TRUE(window.OpenFile(copy));
    // Opening adds the file as recent entry 1, shown with its number and native path separators.
    const QString recent = QStringLiteral("1 ") + QDir::toNativeSeparators(window.filePath());
    EXPECT_EQ(enabledCommands(window), (QStringList{"Openen ...",
                                                    "Nieuw ...",
                                                    "Bewaren ...",
                                                    "Bewaren als ...",
                                                    "Kopieer bestand ...",
                                                    "Lijst afdrukken ...",
                                                    "Formulier afdrukken ...",
                                                    "Printer instellen ...",
                                                    recent,
                                                    "Sluiten",
                                                    "Bewerk ...",
                                                    "Nieuw record",
                                                    "Verwijder record ...",
                                                    "Koppel Records ...",
                                                    "Veld bewerkingen ...",
                                                    "Velden splitsen ...",
                                                    "Kopieer veld",
                                                    "Kopieer record ...",
                                                    "Plakken",
                                                    "E-mail ...",
                                                    "Sorteren ...",
                                                    "Statistische berekening ...",
                                                    "Selecteren / Zoeken ...",
                                                    "Eenvoudig Zoeken/Selecteren ...",
                                                    "Selecteer records met gelijke velden ...",
                                                    "Verjaardagen ...",
                                                    "Alles selecteren",
                                                    "Wissel selectie",
                                                    "Verwijder geselecteerde records ...",
                                                    "Selectie opheffen",
                                                    "Selecteren",
                                                    "Indicatie wissen",
                                                    "Lijst ...",
                                                    "Veld Opmaak ...",
                                                    "Lijst profielen ...",
                                                    "Sorteren ...",
                                                    "Velden definiëren ...",
                                                    "Velden plaatsen ...",
                                                    "Keuze- en selectielijsten ...",
                                                    "Formule ...",
                                                    "Streepjescode ...",
                                                    "Veld automatisch invullen ...",
                                                    "Extra instellingen ...",
                                                    "Informatie ...",
                                                    "Afdrukken",
                                                    "Internet / Open bestand",
                                                    "Filter",
                                                    "Toon gekoppelde records",
                                                    "Eerste record",
                                                    "Laatste record"}));
    // Commands on the selection come with a selection.
    window.file()->records.RecordAt(1).SetSelected(true);
    // The selection flag is set on the record directly, so the window is told to refresh its
    // commands before they are read.
    window.UpdateCaptionAndCommands();
    const QStringList withSelection = enabledCommands(window);
    for (const char* text : {"Bewaar geselecteerde records ...", "Selectie groeperen",
                             "Vorig geselecteerd record", "Volgend geselecteerd record"})
        EXPECT_TRUE(withSelection.contains(QString::fromUtf8(text))) << text;

    // Every command can be reached: tool bar commands on the tool bar, the others in a menu.
    const auto* toolBar = window.findChild<QToolBar*>(QStringLiteral("toolBar"));
    for (const CommandSpec& spec : commandSpecs()) {
        QAction* action = window.action(spec.id);
        // associatedObjects lists every widget the action was added to; one QMenu among them means
        // a menu item.
        const QList<QObject*> places = action->associatedObjects();
        const bool inMenu = std::any_of(places.begin(), places.end(), [](QObject* o) {
            return qobject_cast<QMenu*>(o) != nullptr;
        });
        // Commands with no menu must be on the tool bar named "toolBar"; all others need a menu.
        if (spec.menu == MenuId::None)
            EXPECT_TRUE(toolBar->actions().contains(action)) << spec.text;
        else
            EXPECT_TRUE(inMenu) << spec.text;
    }
}

} // namespace
