#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStyle>

#include <array>
#include <span>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

/// Every command of the main window: its menus, its tool bar and its shortcuts. The numbers
/// are only positions in the tables below, never stored.
enum class CommandId
{
    // "&Bestand"
    Open,
    New,
    Save,
    SaveAs,
    CopyFile,
    PrintList,
    PrintForm,
    PrintLabels,
    PrinterSetup,
    Recent1,
    Recent2,
    Recent3,
    Recent4,
    Recent5,
    Recent6,
    Recent7,
    Recent8,
    Close,
    // "B&ewerken"
    Edit,
    NewRecord,
    InsertRecord,
    DeleteRecord,
    LinkRecords,
    FieldOperations,
    SplitFields,
    Undo,
    CopyField,
    CopyRecord,
    Paste,
    Email,
    Sort,
    Statistics,
    // "&Selecteren/Zoeken"
    QuerySelect,
    SimpleSearch,
    EqualFields,
    Birthdays,
    SelectAll,
    InvertSelection,
    DeleteSelected,
    ClearSelection,
    SelectChanged,
    ClearChangedMarks,
    RememberSelection,
    SaveSelected,
    // "&Instellingen"
    ListSettings,
    FieldFormat,
    ListProfiles,
    SortSettings,
    FieldDefinitions,
    FieldPlacement,
    ChoiceLists,
    Formula,
    Barcode,
    AutoFill,
    ExtraSettings,
    RemoveProtection,
    // "&Help"
    HelpTopics,
    QuestionsAndAnswers,
    Information,
    // Only on the tool bar.
    Print,
    OpenLink,
    CellSize,
    Filter,
    ShowLinked,
    FirstRecord,
    LastRecord,
    PreviousSelected,
    GroupSelection,
    NextSelected,
    Help,
};
inline constexpr int kCommandCount = int(CommandId::Help) + 1;

enum class MenuId
{
    None, // tool bar only
    File,
    Edit,
    Select,
    Settings,
    Help,
};

/// When a command may be used. Commands that need a file are off while none is open; those
/// that change the file also while it is read-only.
enum class Enabling
{
    Always,
    FileOpen,
    Writable,       // a file is open and not read-only
    FieldsUnlocked, // writable, and the field definitions are not locked
    SaveAs,         // a file is open, writable or offered to be copied elsewhere
};

/// When a command is in its menu at all.
enum class Visibility
{
    Shown,
    Hidden,
    WhenFieldsUnlocked, // "E&xtra instellingen ..."
    WhenFieldsLocked,   // "Op&heffen beveiliging ...", offered instead
    RecentEntry,        // "&1".."&8": only when the recent-file list has that entry
};

struct CommandSpec
{
    CommandId id;
    MenuId menu;
    const char* submenu;  // nullptr, or the submenu of `menu` the command sits in
    const char* text;     // with its accelerator
    const char* shortcut; // portable key text, "" for none; each at most once in the table
    const char* hint;     // status bar text, "" for none
    bool separatorBefore;
    Enabling enabling;
    Visibility visibility;
    /// Whether the command does something yet; the others stay disabled.
    bool available;
};

/// One button of the tool bar, left to right.
struct ToolButtonSpec
{
    CommandId id;
    const char* toolTip;
    QStyle::StandardPixmap icon;
    bool separatorBefore;
    /// The commands of the button's drop-down menu (none for a plain button).
    std::span<const CommandId> dropDown;
};

/// The state the enabling of the commands depends on.
struct CommandState
{
    bool fileOpen = false;
    bool readOnly = false;     // protection "Alleen lezen", or another instance has the file
    bool fieldsLocked = false; // the field definitions are protected
    bool copyOffered = false;  // read-only in a protected folder: "Bewaren als" stays usable
    int recentCount = 0;
};

/// The menus in menu-bar order with their texts.
struct MenuSpec
{
    MenuId id;
    const char* text;
};

std::span<const MenuSpec> menuSpecs();
/// All commands, in `CommandId` order, which is also their order within each menu.
std::span<const CommandSpec> commandSpecs();
const CommandSpec& commandSpec(CommandId id);
std::span<const ToolButtonSpec> toolButtonSpecs();

bool isEnabled(const CommandSpec& spec, const CommandState& state);
bool isVisible(const CommandSpec& spec, const CommandState& state);
/// The recent-file command of entry `index` (0-based).
CommandId recentCommand(int index);

/// "&Openen ..." -> "Openen ...", "&&" -> "&"; an "&" before a blank marks no key and stays
/// ("Zoek & vervang").
QString withoutAccelerators(const QString& text);
/// A hint as the status bar shows it: without accelerators and line breaks.
QString statusHint(const QString& hint);

/// The actions of all commands, built once from the tables into the window's menus and tool
/// bar. One action per command: a menu item and its tool button share it, so enabling and
/// shortcuts are set in one place.
class CommandActions final
{
public:
    CommandActions() = default;
    CommandActions(const CommandActions&) = delete;
    CommandActions& operator=(const CommandActions&) = delete;

    /// Creates the actions as children of `window`, its menus and `toolBar`.
    void build(QMainWindow& window, QToolBar& toolBar);
    QAction* action(CommandId id) const { return m_actions[size_t(id)]; }
    /// Enables and shows the actions as `state` asks.
    void apply(const CommandState& state);
    /// The texts "&1 name".."&8 name" of the recent-file commands.
    void setRecentFiles(const QStringList& paths);

private:
    std::array<QAction*, kCommandCount> m_actions{};
    QList<QMenu*> m_submenus;
};
