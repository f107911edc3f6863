/*
 * Main window of the record-card program: it turns the start arguments into a file name plus an
 * optional "/F field;value" search, decides how a stored window placement is used, and wires the
 * record grid, header panel, commands, status panels and timers together. Every command action
 * ends in runCommand, which handles the file and navigation commands itself and otherwise offers
 * the id to each group handler in turn. The open file (m_file), the status panel labels and the
 * message asker are shared by all methods. Startup runs the constructor, which ends in the no-file
 * state, then start(), which opens a file and may queue a search that the post-open timer carries
 * out.
 */
#include "mainwindow.h"

#include "mainwindow_p.h"
#include "picturefiles.h"

#include "calc/formulaengine.h"
#include "calc/veldvoorwaarde.h"
#include "core/addressfile.h"
#include "core/messagecatalogue.h"
#include "core/version.h"
#include "edit/recordedit.h"
#include "edit/selectioncommands.h"
#include "headerpanel.h"
#include "links/openlink.h"
#include "mymessage.h"
#include "newedit.h"
#include "recordgrid.h"
#include "recordgridmodel.h"
#include "storage/addressfilereader.h"
#include "storage/addressfilewriter.h"
#include "storage/datafiles.h"
#include "storage/filekind.h"
#include "storage/programsettings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace mainwindowdetail;

// Rebuilds one command line from separate arguments, so that parseStartCommand sees the same text
// whether the arguments came split or whole.
QString joinStartArguments(const QStringList& arguments)
{
    QStringList parts;
    for (QString a : arguments) {
        // The desktop may hand over a file as a URL (an entry's %u, or a file manager).
        if (a.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl url(a);
            if (url.isLocalFile())
                a = url.toLocalFile();
        }
        // An argument with a blank is quoted unless it already starts with a quote, so "C:\My
        // Files\a.adr" becomes one quoted word and an already quoted one gets no second pair.
        parts << (a.contains(u' ') && !a.startsWith(u'"') ? u'"' + a + u'"' : a);
    }
    return parts.join(u' ');
}

// Splits the line into the file name and the "/F" search. Example: "\"C:\a b\x.adr\" /F Naam;Jan"
// gives searchField "Naam", searchValue "Jan" and fileName "C:\a b\x.adr".
StartCommand parseStartCommand(const QString& commandLine)
{
    StartCommand command;
    QString rest = commandLine;
    // Only a "/F " that starts a word: a folder called "F oo" is part of a file name.
    qsizetype at = -1;
    // When no hit starts a word, the last indexOf returns -1, so at ends at -1 and no search is
    // taken.
    for (qsizetype from = 0; (at = rest.indexOf(QLatin1String("/F "), from)) >= 0; from = at + 1) {
        if (at == 0 || rest.at(at - 1) == u' ')
            break;
    }
    if (at >= 0) {
        const qsizetype begin = at + 3;
        qsizetype end = 0;
        QString search;
        // A quoted value runs to the closing quote, or to the end of the line when there is none;
        // end is set past the closing quote.
        if (begin < rest.size() && rest.at(begin) == u'"') {
            qsizetype close = rest.indexOf(u'"', begin + 1);
            if (close < 0)
                close = rest.size();
            search = rest.mid(begin + 1, close - begin - 1);
            end = qMin(close + 1, rest.size());
        } else {
            qsizetype blank = rest.indexOf(u' ', begin);
            if (blank < 0)
                blank = rest.size();
            search = rest.mid(begin, blank - begin);
            end = blank;
        }
        // One blank after the switch goes with it, so the words around it are not left with two
        // blanks between them.
        if (end < rest.size() && rest.at(end) == u' ')
            ++end;
        rest.remove(at, end - at);
        // Without a semicolon the whole value is the field name and the search value stays empty;
        // with ";Jan" the field name is empty, which start() treats as no search.
        const qsizetype semicolon = search.indexOf(u';');
        command.searchField = search.left(semicolon < 0 ? search.size() : semicolon);
        command.searchValue = semicolon < 0 ? QString() : search.mid(semicolon + 1);
    }
    rest = rest.trimmed();
    // All leading and trailing quotes are stripped, so a file name quoted once or twice comes out
    // bare; quotes inside the name stay.
    while (rest.startsWith(u'"'))
        rest.remove(0, 1);
    while (rest.endsWith(u'"'))
        rest.chop(1);
    command.fileName = rest.trimmed();
    return command;
}

// Maximised always wins. Normal geometry is applied only when both sides exceed 75 and the corner
// is on the desktop: on 1920x1080, left 1880 fails because it must be below 1870, and left -120
// fails because it must be at least -99. Any other state keeps the default geometry.
PlacementUse placementUse(const WindowPlacement& p, const QSize& desktop)
{
    if (p.state == WindowPlacement::Maximised)
        return PlacementUse::Maximise;
    if (p.state == WindowPlacement::Normal && p.width > 75 && p.height > 75 && p.left >= -99 &&
        p.left < desktop.width() - 50 && p.top < desktop.height() - 50)
        return PlacementUse::Apply;
    return PlacementUse::Keep;
}

TSDIAppForm::TSDIAppForm(TMyReg& settings, MessageAsker* asker, QWidget* parent)
    : QMainWindow(parent), m_settings(settings),
      m_paths(settings, QCoreApplication::applicationDirPath(), TMyReg::defaultDataFolders()),
      m_asker(asker), m_toolBar(new QToolBar(QStringLiteral("Werkbalk"), this)),
      m_centre(new QWidget(this)), m_grid(new RecordGrid(m_centre)),
      m_infoLabel(new QLabel(m_centre)), m_postOpenTimer(new QTimer(this)),
      m_autoSaveTimer(new QTimer(this)), m_lockTimer(new QTimer(this)),
      m_flashTimer(new QTimer(this))
{
    setWindowTitle(QStringLiteral("Lumidex Voor Windows"));
    if (!m_asker) {
        // The program's message dialog, a child of the window it is centred over.
        m_asker = new TMyMessage(this);
    }
    // Every question the window asks goes through this wrapper, which passes it to the chosen
    // asker and posts a FlashTabStrip command.
    m_flashingAsker = std::make_unique<FlashingAsker>(
        *m_asker, [this] { postCommand(DeferredCommand::FlashTabStrip); });
    // The wrapper must be built from the original asker before m_asker is replaced by it; the
    // member unique_ptr owns the wrapper.
    m_asker = m_flashingAsker.get();
    m_passwordPrompt = [this](const QString& name) { return askPassword(this, name); };
    // An absent or unreadable holiday file gives an empty list, so the constructor never fails on
    // it.
    m_holidays.LoadHoliday(datafiles::readLines(m_paths.ExtraDataPath(TFeestdagen::FeestdagFile()))
                               .value_or(QStringList()),
                           true);

    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setMovable(false);
    addToolBar(m_toolBar);
    // The actions exist only after build, and connectCommands looks each one up through
    // action(id), so this order must stay.
    m_commands.build(*this, *m_toolBar);
    connectCommands();
    connectEdit();
    connectSearch();
    connectGridMenus();
    // A double-click on a link opens it instead of the edit screen.
    m_grid->setLinkOpener([this](int record, int field) {
        return OpenCellLink(record, field,
                            openflags::kOpen | openflags::kSilent | openflags::kNoDialog);
    });
    connectMedia();
    m_recent.setEntries(m_settings.recentFiles());

    auto* layout = new QVBoxLayout(m_centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new HeaderPanel(m_centre);
    // The header is added before the grid so it sits above it in the column layout.
    layout->addWidget(m_header);
    connectLists();
    layout->addWidget(m_grid);
    m_infoLabel->setAlignment(Qt::AlignCenter);
    m_infoLabel->hide();
    setCentralWidget(m_centre);
    connect(m_grid, &RecordGrid::statusTextChanged, this,
            [this](const QString& text) { setStatus(SearchPanel, text); });
    // The busy text replaces the message panel and is painted at once, because the event loop may
    // not run while the work goes on; an empty text puts back the saved text and clears the saved
    // copy.
    connect(m_grid, &RecordGrid::busyTextChanged, this, [this](const QString& text) {
        // Shown while the work runs, then the panel is as it was.
        if (!text.isEmpty()) {
            m_busyTextBefore = statusText(MessagePanel);
            setStatus(MessagePanel, text);
            m_panels[MessagePanel]->repaint();
        } else {
            setStatus(MessagePanel, std::exchange(m_busyTextBefore, QString()));
        }
    });
    connect(m_grid, &RecordGrid::currentRecordChanged, this, [this] {
        const int row = m_grid->currentRow();
        // Rows count from 1; without a current record row is 0 or less and the panel shows the
        // "RecNr" placeholder.
        setStatus(RecordPanel, row > 0 ? QString::number(row) : QStringLiteral("RecNr"));
        m_header->showRecord(m_grid->currentIndex());
    });

    buildStatusBar();

    m_postOpenTimer->setObjectName(QStringLiteral("postOpenTimer"));
    m_folderWritable = [](const QString& folder) { return QFileInfo(folder).isWritable(); };
    m_autoSaveTimer->setObjectName(QStringLiteral("autoSaveTimer"));
    m_lockTimer->setObjectName(QStringLiteral("lockTimer"));
    m_flashTimer->setObjectName(QStringLiteral("flashTimer"));
    m_flashTimer->setInterval(kFlashMs);
    connect(m_postOpenTimer, &QTimer::timeout, this, &TSDIAppForm::postOpenTick);
    connect(m_autoSaveTimer, &QTimer::timeout, this, &TSDIAppForm::autoSaveTick);
    connect(m_lockTimer, &QTimer::timeout, this, &TSDIAppForm::lockRetryTick);
    connect(m_flashTimer, &QTimer::timeout, this, &TSDIAppForm::flashTick);

    // The filter is installed on the application, so this window sees the events of every widget;
    // the destructor removes it again.
    m_lastInput.start();
    qApp->installEventFilter(this);
    setAcceptDrops(true);
    resize(1100, 660);
    ShowNoFile();
}

TSDIAppForm::~TSDIAppForm()
{
    // The filter must go before the window's members are destroyed, or events would still reach a
    // half-destroyed object.
    qApp->removeEventFilter(this);
    // The grid is a child and outlives the file it shows.
    m_grid->setFile(nullptr);
}

void TSDIAppForm::buildStatusBar()
{
    // Panel widths are given for 96 dpi; at 144 dpi scale is 1.5 and a width of 100 becomes 150.
    const double scale = logicalDpiX() / 96.0;
    for (int i = 0; i < kStatusPanels; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("statusPanel%1").arg(i));
        label->setMinimumWidth(int(kPanelWidths[i] * scale));
        // Only the message panel stretches; the count panel sits at the right and the others keep
        // a fixed width.
        if (i == MessagePanel) {
            statusBar()->addWidget(label, 1);
        } else if (i == CountPanel) {
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            statusBar()->addPermanentWidget(label);
        } else {
            label->setFixedWidth(int(kPanelWidths[i] * scale));
            statusBar()->addWidget(label);
        }
        m_panels[size_t(i)] = label;
    }
    m_panels[RecordPanel]->setAlignment(Qt::AlignCenter);
    m_panels[RecordPanel]->setText(QStringLiteral("RecNr"));
    m_panels[SearchPanel]->setText(QStringLiteral("Zoek:"));
}

void TSDIAppForm::connectCommands()
{
    for (const CommandSpec& spec : commandSpecs()) {
        const CommandId id = spec.id;
        connect(action(id), &QAction::triggered, this, [this, id] { runCommand(id); });
    }
}

void TSDIAppForm::runCommand(CommandId id)
{
    // The recent-file ids are consecutive from Recent1, so Recent1 + 2 opens entry 2; ids outside
    // the list fall through to the switch.
    const int recent = int(id) - int(CommandId::Recent1);
    if (recent >= 0 && recent < RecentFiles::kMaxEntries) {
        openRecent(recent);
        return;
    }
    switch (id) {
    case CommandId::Open:
        openWithDialog();
        break;
    case CommandId::New:
        newFileWithDialog();
        break;
    case CommandId::Save:
        SaveFile();
        break;
    case CommandId::SaveAs:
        saveAsWithDialog();
        break;
    case CommandId::SaveSelected:
        saveSelectionWithDialog();
        break;
    case CommandId::Close:
        close();
        break;
    case CommandId::Information:
        showInformation();
        break;
    case CommandId::CopyField:
        copyCurrentField();
        break;
    case CommandId::RemoveProtection:
        // In a folder that may not be written, the way out is a copy in one that may.
        if (m_inProtectedFolder)
            copyFileWithDialog();
        else
            liftProtectionWithPassword();
        break;
    case CommandId::CopyFile:
        copyFileWithDialog();
        break;
    case CommandId::FirstRecord:
        // LastRow 0 means no record rows, since rows count from 1.
        if (m_file && m_file->records.LastRow() > 0)
            m_grid->setCurrentRow(1);
        break;
    case CommandId::LastRecord:
        if (m_file && m_file->records.LastRow() > 0)
            m_grid->setCurrentRow(m_file->records.LastRow());
        break;
    default:
        // The first group handler that returns true ends the chain; an id no handler takes does
        // nothing.
        if (runEditCommand(id) || runSearchCommand(id) || runCalcCommand(id) ||
            runFieldCommand(id) || runLinkCommand(id) || runExchangeCommand(id) ||
            runPrintCommand(id) || runListCommand(id))
            break;
        // Commands of parts of the program still to come are disabled.
        break;
    }
}

void TSDIAppForm::restorePlacement()
{
    if (m_settings.options() & programoption::kNoWindowPlacement)
        return;
    const std::optional<WindowPlacement> placement = m_settings.LeesWinState();
    const QScreen* desktop = screen();
    // Without a screen the placement is judged against 1024x768.
    const QSize desktopSize = desktop ? desktop->virtualSize() : QSize(1024, 768);
    switch (placement ? placementUse(*placement, desktopSize) : PlacementUse::Keep) {
    case PlacementUse::Maximise:
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    case PlacementUse::Apply:
        resize(placement->width, placement->height);
        move(placement->left, placement->top);
        break;
    case PlacementUse::Keep:
        break;
    }
    // A size stored on a larger screen, or the tool bar's own width, must not put the status
    // bar and the right-hand columns out of reach.
    if (desktop) {
        // Example: a stored 1600x1000 on an available area of 1366x728 is shrunk to that size,
        // then x and y are bounded so the whole frame lies inside the area.
        const QRect room = desktop->availableGeometry();
        resize(size().boundedTo(room.size()));
        if (!room.contains(QRect(pos(), size())))
            move(qBound(room.left(), x(), room.right() - width() + 1),
                 qBound(room.top(), y(), room.bottom() - height() + 1));
    }
}

void TSDIAppForm::storePlacement()
{
    // A minimised window would come back as a bar nobody finds.
    if (isMinimized())
        return;
    WindowPlacement p;
    const bool maximised = isMaximized();
    // When maximised the normal geometry is stored, so un-maximising after the next start returns
    // to a usable size; the Maximised state makes placementUse ignore the geometry on restore.
    const QRect normal = maximised ? normalGeometry() : QRect(pos(), size());
    p.top = normal.y();
    p.left = normal.x();
    p.height = normal.height();
    p.width = normal.width();
    p.state = maximised ? WindowPlacement::Maximised : WindowPlacement::Normal;
    m_settings.SchrijfWinState(p);
}

void TSDIAppForm::start(const StartCommand& command)
{
    ShowNoFile();
    const QString name =
        command.fileName.isEmpty() ? QString() : m_paths.SetDriveLetter(command.fileName, false);
    // The search is only queued when OpenFile left the post-open timer running, the file has more
    // than one record and a field name was given; postOpenTick carries it out later.
    if (!name.isEmpty() && QFileInfo(name).isFile()) {
        OpenFile(name, 3);
        if (m_file && m_postOpenTimer->isActive() && m_file->records.recordCount() > 1 &&
            !command.searchField.isEmpty()) {
            m_searchField = startSearchField(command.searchField);
            if (m_searchField > 0) {
                m_searchValue = command.searchValue;
                m_postOpenAction = kStartSearch;
            }
        }
    } else {
        if (!name.isEmpty()) {
            CommandScope scope(*this, 0);
            ShowMessageCode(*m_asker, int(MessageCode::FileNotFound), name);
        }
        // Without a file that can be opened, the start action setting decides: 1 shows the open
        // dialog, 2 reopens the last file if it still exists, any other value leaves the window
        // empty.
        switch (m_settings.GetStartActie()) {
        case 1:
            openWithDialog();
            break;
        case 2: {
            const QString last = m_settings.GetLastFile();
            if (!last.isEmpty()) {
                CommandScope scope(*this, commandmode::kOpening);
                if (QFileInfo(last).isFile())
                    loadFile(QFileInfo(last).absoluteFilePath(), false);
                else
                    ShowMessageCode(*m_asker, int(MessageCode::FileNotFound), last);
            }
            break;
        }
        default:
            break;
        }
    }
    m_toolBar->setVisible(m_settings.ShowToolBar());
}

// Returns the first field whose stored name matches exactly, ignoring case, or whose comparable
// form matches; fields count from 1 and 0 means none. m_file must be set.
int TSDIAppForm::startSearchField(const QString& name) const
{
    const QString wanted = comparableFieldName(name);
    for (int field = 1; field <= m_file->fieldCount(); ++field) {
        const QString stored = m_file->fieldName(field);
        if (stored.compare(name, Qt::CaseInsensitive) == 0 ||
            comparableFieldName(stored).compare(wanted, Qt::CaseInsensitive) == 0)
            return field;
    }
    return 0;
}

QString TSDIAppForm::filePath() const
{
    return m_file ? m_openPath : QString();
}

bool TSDIAppForm::isReadOnly() const
{
    // Read-only when the file could not be locked for writing or its header has protection mode 2;
    // without a file it is never read-only.
    return m_file && (m_readOnlyByLock || m_file->header.protectionMode() == 2);
}

QString TSDIAppForm::statusText(int panel) const
{
    // Out-of-range panels give an empty text here, but setStatus does no such check, so its
    // callers must pass a valid panel.
    return panel >= 0 && panel < kStatusPanels ? m_panels[size_t(panel)]->text() : QString();
}

void TSDIAppForm::setStatus(int panel, const QString& text)
{
    m_panels[size_t(panel)]->setText(text);
}

// A non-empty text hides the grid and shows the label over the centre; an empty text hides the
// label and shows the grid again only when a file is open.
void TSDIAppForm::InfoLabel(const QString& text)
{
    if (!text.isEmpty()) {
        m_grid->hide();
        m_infoLabel->setText(text);
        placeInfoLabel();
        m_infoLabel->show();
        m_infoLabel->raise();
        // The flag keeps the override cursor set once, since each set would need its own restore.
        if (!m_waitCursor) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            m_waitCursor = true;
        }
        // Painting the label needs the event loop, but user input is held back so no click acts on
        // the half-loaded window.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    m_infoLabel->hide();
    m_grid->setVisible(m_file != nullptr);
    if (m_waitCursor) {
        QGuiApplication::restoreOverrideCursor();
        m_waitCursor = false;
    }
}

void TSDIAppForm::placeInfoLabel()
{
    m_infoLabel->adjustSize();
    const QSize size = m_infoLabel->size();
    // Centred across the width and a third of the way down.
    m_infoLabel->move((m_centre->width() - size.width()) / 2, m_centre->height() / 3);
}

void TSDIAppForm::UpdateCaptionAndCommands()
{
    // Values may have changed under the header's live texts.
    m_header->showRecord(m_grid->currentIndex());
    CommandState state;
    state.fileOpen = m_file != nullptr;
    state.readOnly = isReadOnly();
    state.fieldsLocked = m_file && ChangeBits::fieldDefinitionsLocked(m_file->header);
    state.copyOffered = m_inProtectedFolder;
    state.recentCount = int(m_recent.entries().size());

    // Example: a changed file with its filter on gives "name* [filter actief]"; a read-only file
    // never gets the mark and stops auto-save.
    QString caption = m_file ? m_paths.Caption_Fname() : programName();
    if (m_file) {
        if (caption.isEmpty())
            caption = QStringLiteral("Nieuw bestand");
        // Unsaved changes: a mark after the name, as desktop programs show it.
        if (m_changes.hasUnsaved() && !state.readOnly)
            caption += u'*';
        if (state.readOnly) {
            caption += QStringLiteral(" [alleen lezen]");
            m_autoSaveTimer->stop();
        } else if (state.fieldsLocked) {
            caption += QStringLiteral(" [geen veldindeling]");
        }
        if (m_file->filter.isOn())
            caption += QStringLiteral(" [filter actief]");
    }
    setWindowTitle(caption);
    showRecordCount();
    m_commands.setRecentFiles(m_recent.entries());
    m_commands.apply(state);
    // Undo needs something to undo, the steps between selected records a selection.
    const int selected = m_file ? selectioncommands::SelCount(*m_file) : 0;
    // -1 without a file keeps the cell condition false.
    const int cells = m_file ? selectioncommands::CelCount(*m_file) : -1;
    // narrow only disables: an action that apply(state) turned off stays off whatever the
    // condition.
    const auto narrow = [this](CommandId id, bool condition) {
        action(id)->setEnabled(action(id)->isEnabled() && condition);
    };
    narrow(CommandId::Undo, !m_undo.isEmpty());
    narrow(CommandId::CopyField, m_grid->hasCurrentRecordCell());
    narrow(CommandId::PreviousSelected, selected > 0);
    narrow(CommandId::NextSelected, selected > 0 || cells > 0);
    // The hints name what the steps go to: selected records, or selected cells.
    action(CommandId::PreviousSelected)->setToolTip(QStringLiteral("Vorig geselecteerd"));
    action(CommandId::NextSelected)
        ->setToolTip(cells > 0 ? QStringLiteral("Volgend geselecteerd cel")
                               : QStringLiteral("Volgend geselecteerd"));
    narrow(CommandId::SaveSelected, selected > 0);
    // Grouping the selection at the next sort means something only while records are selected.
    narrow(CommandId::GroupSelection, selected > 0);
    action(CommandId::GroupSelection)->setVisible(selected > 0);
}

int TSDIAppForm::selectedCount() const
{
    return m_file ? qMax(0, selectioncommands::SelCount(*m_file)) : 0;
}

void TSDIAppForm::showRecordCount()
{
    QString text;
    if (m_file) {
        const int all = m_file->records.recordCount();
        const int shown = m_grid->gridModel()->recordRowCount();
        // Examples: filter on with 12 of 340 shown gives "12 van 340"; one record gives "1
        // record".
        text = m_file->filter.isOn() ? QStringLiteral("%1 van %2").arg(shown).arg(all)
               : all == 1            ? QStringLiteral("1 record")
                                     : QStringLiteral("%1 records").arg(all);
    }
    setStatus(CountPanel, text);
}

void TSDIAppForm::showSelectionCount()
{
    setStatus(SelectionPanel, m_file ? selectioncommands::statusText(*m_file) : QString());
    // The selection or the records shown changed: the column totals are computed anew.
    if (m_formulas)
        m_formulas->totals().drop();
}

void TSDIAppForm::showInformation()
{
    CommandScope scope(*this, 0);
    m_asker->ask(makeMessageRequest(
        QStringLiteral("Informatie"),
        programName() + QStringLiteral(" versie ") + programVersion() +
            QStringLiteral("\rKaartenbak voor adressen en andere gegevens\r\rQt ") +
            QString::fromLatin1(qVersion()),
        0));
}

void TSDIAppForm::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Accepted only when every dropped item is a local file and the source allows a copy.
    const bool files = !urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl& u) {
        return u.isLocalFile();
    });
    // The file is opened, not moved: whatever the source proposes, the action is a copy.
    if (files && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void TSDIAppForm::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The drop source waits until this handler returns: ask and open after that.
    if (urls.size() > 1) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                CommandScope scope(*this, 0);
                ShowMessageCode(*m_asker, int(MessageCode::TooManyDroppedFiles));
            },
            Qt::QueuedConnection);
        return;
    }
    const QString name = urls.constFirst().toLocalFile();
    // OpenFile runs from the event loop once the drop is over, so its dialogs do not hold up the
    // drag source.
    QMetaObject::invokeMethod(
        this, [this, name] { OpenFile(name, 3); }, Qt::QueuedConnection);
}
