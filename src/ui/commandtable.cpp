/*
 * Describes every main-window command in static tables: menus, one entry per CommandId in id order
 * (checked at compile time), and tool buttons with icons and an optional drop-down. isEnabled and
 * isVisible turn a CommandState into each command's state from its Enabling and Visibility values.
 * CommandActions::build creates one QAction per command and places it in the menu bar, submenus
 * and tool bar; apply then refreshes enabled and visible flags, and setRecentFiles relabels the
 * recent-file entries. Both use the actions made by build, so build must run first.
 */
#include "commandtable.h"

#include "storage/documentstate.h"

#include <QAction>
#include <QDir>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <iterator>

namespace {

using C = CommandId;
using E = Enabling;
using V = Visibility;
using M = MenuId;

// Menus appear in the menu bar in this order; each collects the commands carrying its id, in table
// order.
constexpr MenuSpec kMenus[] = {
    {M::File, "&Bestand"},          {M::Edit, "B&ewerken"}, {M::Select, "&Selecteren/Zoeken"},
    {M::Settings, "&Instellingen"}, {M::Help, "&Help"},
};

// Shared submenu title; build compares titles by text, so commands using it end up in one submenu
// as long as no other submenu title comes between them.
constexpr const char* kChangedRecords = "&Gewijzigde Records";

// clang-format off
constexpr CommandSpec kCommands[] = {
    {C::Open, M::File, nullptr, "&Openen ...", "Ctrl+O", "Bestand openen", false, E::Always, V::Shown, true},
    {C::New, M::File, nullptr, "&Nieuw ...", "Ctrl+N", "Nieuw bestand maken", false, E::Always, V::Shown, true},
    {C::Save, M::File, nullptr, "&Bewaren ...", "Ctrl+S", "Bewaar huidig bestand", false, E::Writable, V::Shown, true},
    {C::SaveAs, M::File, nullptr, "B&ewaren als ...", "", "Bewaar met nieuwe naam, of als txt, csv, prn bestand", false, E::SaveAs, V::Shown, true},
    {C::CopyFile, M::File, nullptr, "&Kopieer bestand ...", "", "Kopieer huidig bestand", false, E::FileOpen, V::Shown, true},
    {C::PrintList, M::File, nullptr, "&Lijst afdrukken ...", "", "Lijst afdrukken", true, E::FileOpen, V::Shown, true},
    {C::PrintForm, M::File, nullptr, "&Formulier afdrukken ...", "", "Fomulier afdrukken", false, E::FileOpen, V::Shown, true},
    {C::PrintLabels, M::File, nullptr, "E&tiketten afdrukken ...", "", "Etiketten en enveloppen afdrukken", false, E::FileOpen, V::Shown, false},
    {C::PrinterSetup, M::File, nullptr, "&Printer instellen ...", "", "", false, E::Always, V::Shown, true},
    {C::Recent1, M::File, nullptr, "&1", "", "", true, E::Always, V::RecentEntry, true},
    {C::Recent2, M::File, nullptr, "&2", "", "", false, E::Always, V::RecentEntry, true},
    {C::Recent3, M::File, nullptr, "&3", "", "", false, E::Always, V::RecentEntry, true},
    {C::Recent4, M::File, nullptr, "&4", "", "", false, E::Always, V::RecentEntry, true},
    {C::Recent5, M::File, nullptr, "&5", "", "", false, E::Always, V::RecentEntry, true},
    {C::Recent6, M::File, nullptr, "&6", "", "", false, E::Always, V::RecentEntry, true},
    {C::Recent7, M::File, nullptr, "&7", "", "", false, E::Always, V::RecentEntry, true},
    {C::Recent8, M::File, nullptr, "&8", "", "", false, E::Always, V::RecentEntry, true},
    {C::Close, M::File, nullptr, "&Sluiten", "Alt+F4", "Programma verlaten", true, E::Always, V::Shown, true},

    {C::Edit, M::Edit, nullptr, "Be&werk ...", "F5", "Bewerk huidig record", false, E::FileOpen, V::Shown, true},
    {C::NewRecord, M::Edit, nullptr, "&Nieuw record", "F2", "Voeg een nieuw record toe", false, E::Writable, V::Shown, true},
    {C::InsertRecord, M::Edit, nullptr, "Record invoegen ...", "", "Nieuw record boven huidig record invoegen", false, E::Writable, V::Hidden, false},
    {C::DeleteRecord, M::Edit, nullptr, "&Verwijder record ...", "", "Verwijder huidig record", false, E::Writable, V::Shown, true},
    {C::LinkRecords, M::Edit, nullptr, "Koppel Re&cords ...", "Ctrl+F9", "", false, E::Writable, V::Shown, true},
    {C::FieldOperations, M::Edit, nullptr, "V&eld bewerkingen ...", "", "Zoek & vervang en meer ...", true, E::Writable, V::Shown, true},
    {C::SplitFields, M::Edit, nullptr, "Ve&lden splitsen ...", "", "Velden splitsen & samenvoegen", false, E::Writable, V::Shown, true},
    {C::Undo, M::Edit, nullptr, "&Ongedaan maken ...", "Ctrl+Z", "Laatste bewerking(en) ongedaan maken", true, E::Writable, V::Shown, true},
    {C::CopyField, M::Edit, nullptr, "Kopieer vel&d", "", "Kopieer geselecteerd veld naar klembord (Ctrl+C)", true, E::FileOpen, V::Shown, true},
    {C::CopyRecord, M::Edit, nullptr, "&Kopieer record ...", "Ctrl+R", "Record kopiëren naar het klembord", false, E::FileOpen, V::Shown, true},
    {C::Paste, M::Edit, nullptr, "&Plakken", "Ctrl+P", "Gegevens van klembord plakken", false, E::Writable, V::Shown, true},
    {C::Email, M::Edit, nullptr, "E-&mail ...", "", "", true, E::FileOpen, V::Shown, true},
    {C::Sort, M::Edit, nullptr, "&Sorteren ...", "", "Sorteren op een veld", true, E::FileOpen, V::Shown, true},
    {C::Statistics, M::Edit, nullptr, "Statistische be&rekening ...", "", "Berekend totaal, gemiddelde, afwijking, enz.", false, E::FileOpen, V::Shown, true},

    {C::QuerySelect, M::Select, nullptr, "Selecteren / &Zoeken ...", "F8", "Uitgebreide selectie en zoek mogelijkheden", false, E::FileOpen, V::Shown, true},
    {C::SimpleSearch, M::Select, nullptr, "Ee&nvoudig Zoeken/Selecteren ...", "Ctrl+F", "Zoeken en selecteren in alle velden", false, E::FileOpen, V::Shown, true},
    {C::EqualFields, M::Select, nullptr, "&Selecteer records met gelijke velden ...", "", "", false, E::FileOpen, V::Shown, true},
    {C::Birthdays, M::Select, nullptr, "Verjaar&dagen ...", "", "Zoek verjaardagen", false, E::FileOpen, V::Shown, true},
    {C::SelectAll, M::Select, nullptr, "&Alles selecteren", "Ctrl+A", "Alle records selecteren", false, E::FileOpen, V::Shown, true},
    {C::InvertSelection, M::Select, nullptr, "&Wissel selectie", "", "", true, E::FileOpen, V::Shown, true},
    {C::DeleteSelected, M::Select, nullptr, "&Verwijder geselecteerde records ...", "", "Geselecteerde records verwijderen", false, E::Writable, V::Shown, true},
    {C::ClearSelection, M::Select, nullptr, "Selectie &opheffen", "F4", "Opheffen van de selectie", false, E::FileOpen, V::Shown, true},
    {C::SelectChanged, M::Select, kChangedRecords, "&Selecteren", "", "Selecteer de gewijzigde records", false, E::FileOpen, V::Shown, true},
    {C::ClearChangedMarks, M::Select, kChangedRecords, "&Indicatie wissen", "", "Indicatie gewijzigde records wissen (streepje in selectie kolom)", false, E::FileOpen, V::Shown, true},
    {C::RememberSelection, M::Select, nullptr, "On&thoud(en) selectie ...", "", "", true, E::FileOpen, V::Shown, false},
    {C::SaveSelected, M::Select, nullptr, "Bewaa&r geselecteerde records ...", "", "Geselecteerde records bewaren", false, E::FileOpen, V::Shown, true},

    {C::ListSettings, M::Settings, nullptr, "&Lijst ...", "", "Lijst Instellingen", false, E::FileOpen, V::Shown, true},
    {C::FieldFormat, M::Settings, nullptr, "&Veld Opmaak ...", "", "Voorwaardelijke veld opmaak", false, E::FieldsUnlocked, V::Shown, true},
    {C::ListProfiles, M::Settings, nullptr, "Lijst &profielen ...", "", "Bewaar/laad lijst instellingen", false, E::FileOpen, V::Shown, true},
    {C::SortSettings, M::Settings, nullptr, "S&orteren ...", "", "Sorteer mogelijkheden instellen", false, E::FileOpen, V::Shown, true},
    {C::FieldDefinitions, M::Settings, nullptr, "V&elden definiëren ...", "", "Velden aanmaken/wijzigen", true, E::FieldsUnlocked, V::Shown, true},
    {C::FieldPlacement, M::Settings, nullptr, "Vel&den plaatsen ...", "", "Velden verplaatsen op bewerkscherm", false, E::FieldsUnlocked, V::Shown, true},
    {C::ChoiceLists, M::Settings, nullptr, "&Keuze- en selectielijsten ...", "", "Veldtype keuzelijst en selectielijst instellen", false, E::Writable, V::Shown, true},
    {C::Formula, M::Settings, nullptr, "&Formule ...", "", "Veldtype \"Formule\" instellen", false, E::FileOpen, V::Shown, true},
    {C::Barcode, M::Settings, nullptr, "Streepjes&code ...", "", "Veldtype \"Streepjescode\" instellen", false, E::FileOpen, V::Shown, true},
    {C::AutoFill, M::Settings, nullptr, "Veld &automatisch invullen ...", "", "Veld automatisch invullen", false, E::FieldsUnlocked, V::Shown, true},
    {C::ExtraSettings, M::Settings, nullptr, "E&xtra instellingen ...", "", "Diverse algemene instellingen", true, E::Always, V::WhenFieldsUnlocked, true},
    {C::RemoveProtection, M::Settings, nullptr, "Op&heffen beveiliging ...", "", "", false, E::FileOpen, V::WhenFieldsLocked, true},

    {C::HelpTopics, M::Help, nullptr, "Help &onderwerpen ...", "", "", false, E::Always, V::Shown, false},
    {C::QuestionsAndAnswers, M::Help, nullptr, "&Vragen en Antwoorden", "", "", false, E::Always, V::Shown, false},
    {C::Information, M::Help, nullptr, "I&nformatie ...", "", "", false, E::Always, V::Shown, true},

    {C::Print, M::None, nullptr, "Afdrukken", "", "Afdrukken", false, E::FileOpen, V::Shown, true},
    {C::OpenLink, M::None, nullptr, "Internet / Open bestand", "", "Internet / Open bestand", false, E::FileOpen, V::Shown, true},
    {C::CellSize, M::None, nullptr, "Bereken Cel H×B", "F12", "Bereken Cel H×B (F12)", false, E::FileOpen, V::Shown, false},
    {C::Filter, M::None, nullptr, "Filter", "F9", "Filter (F9)", false, E::FileOpen, V::Shown, true},
    {C::ShowLinked, M::None, nullptr, "Toon gekoppelde records", "", "Toon gekoppelde records", false, E::FileOpen, V::Shown, true},
    {C::FirstRecord, M::None, nullptr, "Eerste record", "", "Eerste record", false, E::FileOpen, V::Shown, true},
    {C::LastRecord, M::None, nullptr, "Laatste record", "", "Laatste record", false, E::FileOpen, V::Shown, true},
    {C::PreviousSelected, M::None, nullptr, "Vorig geselecteerd record", "", "Vorig geselecteerd record", false, E::FileOpen, V::Shown, true},
    {C::GroupSelection, M::None, nullptr, "Selectie groeperen", "", "Selectie groeperen (na sorteren)", false, E::FileOpen, V::Shown, true},
    {C::NextSelected, M::None, nullptr, "Volgend geselecteerd record", "", "Volgend geselecteerd record", false, E::FileOpen, V::Shown, true},
    {C::Help, M::None, nullptr, "Help", "F1", "Help", false, E::Always, V::Shown, false},
};
// clang-format on

constexpr bool commandsInOrder()
{
    // Each entry must sit at the index of its id, since commandSpec and m_actions index by id and
    // recentCommand relies on Recent1 to Recent8 following each other.
    for (size_t i = 0; i < std::size(kCommands); ++i) {
        if (size_t(kCommands[i].id) != i)
            return false;
    }
    // The table must also cover every id once, kCommandCount entries in all.
    return std::size(kCommands) == size_t(kCommandCount);
}
// Stops the build if an entry is added, removed or moved out of CommandId order.
static_assert(commandsInOrder(), "one table entry per command, in CommandId order");

// The print tool button offers these three commands as its drop-down menu.
constexpr CommandId kPrintDropDown[] = {C::PrintList, C::PrintForm, C::PrintLabels};

// clang-format off
constexpr ToolButtonSpec kToolButtons[] = {
    {C::New, "Nieuw bestand maken", QStyle::SP_FileIcon, false, {}},
    {C::Open, "Bestand openen", QStyle::SP_DialogOpenButton, false, {}},
    {C::Save, "Bewaar huidig bestand", QStyle::SP_DialogSaveButton, false, {}},
    {C::Print, "Afdrukken", QStyle::SP_FileDialogListView, true, kPrintDropDown},
    {C::Edit, "Bewerk huidig record", QStyle::SP_FileDialogContentsView, true, {}},
    {C::NewRecord, "Voeg een nieuw record toe", QStyle::SP_FileDialogNewFolder, false, {}},
    {C::DeleteRecord, "Verwijder huidig record", QStyle::SP_TrashIcon, false, {}},
    {C::QuerySelect, "Uitgebreide selectie mogelijkheid (F8)", QStyle::SP_FileDialogInfoView, true, {}},
    {C::OpenLink, "Internet / Open bestand", QStyle::SP_DriveNetIcon, false, {}},
    {C::CellSize, "Bereken Cel H×B (F12)", QStyle::SP_TitleBarMaxButton, false, {}},
    {C::ListSettings, "Lijst Instellingen", QStyle::SP_FileDialogDetailedView, false, {}},
    {C::Filter, "Filter (F9)", QStyle::SP_DialogResetButton, false, {}},
    {C::ShowLinked, "Toon gekoppelde records", QStyle::SP_FileLinkIcon, false, {}},
    {C::FirstRecord, "Eerste record", QStyle::SP_MediaSkipBackward, true, {}},
    {C::LastRecord, "Laatste record", QStyle::SP_MediaSkipForward, false, {}},
    {C::PreviousSelected, "Vorig geselecteerd record", QStyle::SP_ArrowBack, true, {}},
    {C::GroupSelection, "Selectie groeperen (na sorteren)", QStyle::SP_ArrowUp, false, {}},
    {C::NextSelected, "Volgend geselecteerd record", QStyle::SP_ArrowForward, false, {}},
    {C::Help, "Help", QStyle::SP_DialogHelpButton, true, {}},
};
// clang-format on

/// Icon names of the freedesktop theme, used when the desktop has a theme; the standard
/// pixmaps of the tool bar table stand in otherwise.
const char* themeIconName(CommandId id)
{
    // Commands without a theme name give an empty string.
    switch (id) {
    case C::New:
        return "document-new";
    case C::Open:
        return "document-open";
    case C::Save:
        return "document-save";
    case C::Print:
        return "document-print";
    case C::Edit:
        return "accessories-text-editor";
    case C::NewRecord:
        return "list-add";
    case C::DeleteRecord:
        return "list-remove";
    case C::QuerySelect:
        return "edit-find";
    case C::OpenLink:
        return "web-browser";
    case C::CellSize:
        return "zoom-fit-best";
    case C::ListSettings:
        return "document-properties";
    case C::Filter:
        return "format-justify-fill";
    case C::ShowLinked:
        return "insert-link";
    case C::FirstRecord:
        return "go-first";
    case C::LastRecord:
        return "go-last";
    case C::PreviousSelected:
        return "go-previous";
    case C::GroupSelection:
        return "view-sort-ascending";
    case C::NextSelected:
        return "go-next";
    case C::Help:
        return "help-browser";
    default:
        return "";
    }
}

} // namespace

std::span<const MenuSpec> menuSpecs()
{
    // Spans over the static tables, valid for the whole run of the program.
    return kMenus;
}

std::span<const CommandSpec> commandSpecs()
{
    return kCommands;
}

const CommandSpec& commandSpec(CommandId id)
{
    // Indexing by id holds because of the order check above.
    return kCommands[size_t(id)];
}

std::span<const ToolButtonSpec> toolButtonSpecs()
{
    return kToolButtons;
}

CommandId recentCommand(int index)
{
    // Index 0 gives Recent1 and 7 gives Recent8; there is no range check, so the caller keeps the
    // index within the recent entries.
    return CommandId(int(CommandId::Recent1) + index);
}

namespace {
// Recent-file places listed in the menu even when fewer files are known.
constexpr int kAlwaysShownRecent = 2;
}

bool isEnabled(const CommandSpec& spec, const CommandState& state)
{
    // A command marked unavailable in the table's last column is never enabled, whatever the
    // state.
    if (!spec.available)
        return false;
    // A recent entry is enabled when its place is filled: with 3 recent files Recent1 to Recent3
    // are enabled and the rest are not.
    if (spec.visibility == Visibility::RecentEntry)
        return int(spec.id) - int(CommandId::Recent1) < state.recentCount;
    // Writing needs an open file that is not read-only; FieldsUnlocked also needs unlocked fields.
    const bool writable = state.fileOpen && !state.readOnly;
    switch (spec.enabling) {
    case Enabling::Always:
        return true;
    case Enabling::FileOpen:
        return state.fileOpen;
    case Enabling::Writable:
        return writable;
    case Enabling::FieldsUnlocked:
        return writable && !state.fieldsLocked;
    case Enabling::SaveAs:
        // Save as stays usable for a read-only file when a copy is offered.
        return state.fileOpen && (!state.readOnly || state.copyOffered);
    }
    // Reached only with a value outside the enum.
    return false;
}

bool isVisible(const CommandSpec& spec, const CommandState& state)
{
    // A read-only file offers the protection command too: its settings cannot be changed.
    const bool settingsOpen = !state.readOnly && !state.fieldsLocked;
    switch (spec.visibility) {
    case Visibility::Shown:
        return true;
    case Visibility::Hidden:
        return false;
    case Visibility::WhenFieldsUnlocked:
        return settingsOpen;
    case Visibility::WhenFieldsLocked:
        return !settingsOpen;
    case Visibility::RecentEntry:
        // The first two places are always in the menu (empty ones disabled); the others come
        // as the list fills.
        return int(spec.id) - int(CommandId::Recent1) <
               std::max(kAlwaysShownRecent, state.recentCount);
    }
    return false;
}

QString withoutAccelerators(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&&" gives one "&" and "&x" gives x; an "&" before a space or at the end is kept, so
        // "Zoek & vervang" stays as it is and "B&ewerken" becomes "Bewerken".
        if (text.at(i) == u'&' && i + 1 < text.size() && text.at(i + 1) != u' ') {
            ++i; // "&&" keeps one "&"; "&x" keeps the x
        }
        out += text.at(i);
    }
    return out;
}

QString statusHint(const QString& hint)
{
    // Accelerators and carriage returns are dropped and line feeds become spaces, so a two-line
    // hint fits on one status line.
    QString out = withoutAccelerators(hint);
    out.remove(u'\r');
    out.replace(u'\n', u' ');
    return out;
}

void CommandActions::build(QMainWindow& window, QToolBar& toolBar)
{
    for (const CommandSpec& spec : kCommands) {
        // One action per command, parented to the window and stored by id for action(); menus and
        // the tool bar share it, so its enabled state shows in both.
        auto* action = new QAction(QString::fromUtf8(spec.text), &window);
        // Empty strings in the table mean no shortcut or no hint.
        if (*spec.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(spec.shortcut)));
        if (*spec.hint)
            action->setStatusTip(QString::fromUtf8(spec.hint));
        // The object name carries the numeric id, so the action can be found by name.
        action->setObjectName(QStringLiteral("command%1").arg(int(spec.id)));
        // Shortcuts of commands that are only on the tool bar work without a menu item too.
        if (spec.menu == MenuId::None)
            window.addAction(action);
        m_actions[size_t(spec.id)] = action;
    }

    // Each menu scans the whole table; a separator flagged on a submenu entry goes into the parent
    // menu, before the submenu.
    for (const MenuSpec& menuSpec : kMenus) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromUtf8(menuSpec.text));
        QMenu* submenu = nullptr;
        const char* submenuText = nullptr;
        for (const CommandSpec& spec : kCommands) {
            if (spec.menu != menuSpec.id)
                continue;
            if (spec.separatorBefore)
                menu->addSeparator();
            if (!spec.submenu) {
                menu->addAction(action(spec.id));
                continue;
            }
            // A title differing from the last submenu title opens a new submenu; an entry with the
            // same title joins the last one, even after plain entries in between.
            if (!submenuText || qstrcmp(submenuText, spec.submenu) != 0) {
                submenuText = spec.submenu;
                submenu = menu->addMenu(QString::fromUtf8(spec.submenu));
                // Kept so apply can enable each submenu from the state of its commands.
                m_submenus.append(submenu);
            }
            submenu->addAction(action(spec.id));
        }
    }

    toolBar.setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const ToolButtonSpec& button : kToolButtons) {
        if (button.separatorBefore)
            toolBar.addSeparator();
        QAction* a = action(button.id);
        // A theme icon is preferred; with none, the standard pixmap from the tool button table is
        // used.
        QIcon icon = QIcon::fromTheme(QString::fromLatin1(themeIconName(button.id)));
        if (icon.isNull())
            icon = window.style()->standardIcon(button.icon);
        a->setIcon(icon);
        // The menus show the text and the tool bar the icon, as in most programs.
        a->setIconVisibleInMenu(false);
        a->setToolTip(QString::fromUtf8(button.toolTip));
        toolBar.addAction(a);
        if (!button.dropDown.empty()) {
            // The drop-down is owned by the tool bar and holds the same actions as the menus.
            auto* menu = new QMenu(&toolBar);
            for (CommandId id : button.dropDown)
                menu->addAction(action(id));
            a->setMenu(menu);
            // MenuButtonPopup makes a click run the action and the arrow open the drop-down list.
            if (auto* tool = qobject_cast<QToolButton*>(toolBar.widgetForAction(a)))
                tool->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
}

void CommandActions::apply(const CommandState& state)
{
    // Run whenever the state changes; each action's flags come from the table entry and the given
    // state.
    for (const CommandSpec& spec : kCommands) {
        QAction* a = action(spec.id);
        a->setEnabled(isEnabled(spec, state));
        a->setVisible(isVisible(spec, state));
    }
    // A submenu offers something only when one of its commands can be used.
    for (QMenu* submenu : m_submenus) {
        const QList<QAction*> items = submenu->actions();
        // A submenu's own entry is disabled when none of its actions is enabled.
        submenu->menuAction()->setEnabled(std::any_of(
            items.begin(), items.end(), [](const QAction* a) { return a->isEnabled(); }));
    }
}

void CommandActions::setRecentFiles(const QStringList& paths)
{
    // Every place is relabelled; places past the list get a number with an empty name and are
    // disabled or hidden by apply through recentCount.
    for (int i = 0; i < RecentFiles::kMaxEntries; ++i) {
        const QString path = i < paths.size() ? QDir::toNativeSeparators(paths.at(i)) : QString();
        // An "&" in a file name is no accelerator.
        QString shown = path;
        // A name such as "a&b.adr" becomes "&1 a&&b.adr", shown unchanged with 1 as accelerator.
        shown.replace(u'&', QStringLiteral("&&"));
        action(recentCommand(i))->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
    }
}
