/*
 * Runs the main window's background work around user commands. A depth counter marks commands:
 * PrepareForCommand raises it and stops the post-open timer, and ResumeTimers lowers it. Once the
 * depth is back at zero, ResumeTimers re-arms auto-save, restarts the post-open timer and reposts
 * the deferred commands held meanwhile. The post-open, auto-save and lock-retry ticks return early
 * while commandRunning() holds, and event() holds posted deferred events instead of running them.
 * The first post-open tick finishes opening a file; later ticks use the input time recorded by
 * eventFilter to re-lock or refresh.
 */
#include "mainwindow.h"

#include "mainwindow_p.h"
#include "recordgridmodel.h"

using namespace mainwindowdetail;

// Timers, idle work and deferred commands of the main window.

void TSDIAppForm::PrepareForCommand(int mode)
{
    // A command works on stored values: an open cell editor commits first.
    if (m_commandDepth == 0)
        m_grid->endGridEdit(true);
    // Only the outermost command commits the cell editor; an inner command only deepens the count.
    // Each PrepareForCommand therefore needs exactly one matching ResumeTimers.
    ++m_commandDepth;
    StopTimers(mode);
}

// Only the post-open timer is stopped; the mode argument is accepted but not used.
void TSDIAppForm::StopTimers(int mode)
{
    Q_UNUSED(mode);
    // The auto-save and lock timers keep running: their slots see the running command and let
    // the tick pass. Commands nest (a save inside the close question), so "busy" is a depth,
    // not a flag that the inner command would clear for the outer one.
    m_postOpenTimer->stop();
}

// The depth never goes below zero, so an extra call leaves it at zero.
void TSDIAppForm::ResumeTimers()
{
    if (m_commandDepth > 0)
        --m_commandDepth;
    // Inner commands end here, and so does a closing window. Only the end of the outermost
    // command, with the window staying open, restarts timers and replays held events.
    if (m_commandDepth > 0 || m_closing)
        return;
    armAutoSave();
    if (m_file)
        m_postOpenTimer->start();
    // The held list is swapped out before posting, so anything held later starts a fresh list.
    // Each event is posted rather than run here, so it reaches event() after the caller has
    // returned. Example: two events held during a save question are posted in arrival order when
    // the depth drops from 1 to 0.
    const QList<std::pair<int, int>> held = std::exchange(m_heldCommands, {});
    for (const auto& [code, argument] : held)
        QCoreApplication::postEvent(this, new DeferredEvent(code, argument));
}

// The policy taken from the file header weighs unsaved changes and the timer's current state. It
// stops the timer, starts it with the policy's interval, or leaves it as it is.
void TSDIAppForm::armAutoSave()
{
    if (!m_file || isReadOnly() || m_closing) {
        m_autoSaveTimer->stop();
        return;
    }
    const AutoSavePolicy policy = AutoSavePolicy::of(m_file->header);
    switch (policy.arm(m_changes.hasUnsaved(), m_autoSaveTimer->isActive(),
                       m_autoSaveTimer->interval())) {
    case AutoSavePolicy::Timer::Stop:
        m_autoSaveTimer->stop();
        break;
    case AutoSavePolicy::Timer::Start:
        m_autoSaveTimer->start(policy.intervalMs());
        break;
    case AutoSavePolicy::Timer::Keep:
        break;
    }
}

// Skips while a command runs or no file is open. An interval below kIdlePostOpenMs marks the first
// tick after the timer was given a shorter one. Setting the idle interval makes that block run
// only once until the interval is lowered again.
void TSDIAppForm::postOpenTick()
{
    if (commandRunning() || !m_file)
        return;
    QString profileMessage;
    if (m_postOpenTimer->interval() < kIdlePostOpenMs) {
        m_postOpenTimer->setInterval(kIdlePostOpenMs);
        setAcceptDrops(true);
        // The message stored in the file options is taken out and deleted, so it appears only
        // once; it is shown at the end of this tick.
        profileMessage = m_file->options.GetData(QStringLiteral("Msg"), 0);
        if (!profileMessage.isEmpty())
            m_file->options.DelData(QStringLiteral("Msg"), 0);
        // With records present, no current row and a pending action below 2, the grid moves to row
        // 1, the first record.
        if (m_postOpenAction < 2 && m_file->records.LastRow() > 0 && m_grid->currentRow() < 1)
            m_grid->setCurrentRow(1);
    }

    // A layout change made while loading is reported once. A writable file is also marked as
    // having changed record data, so that data gets saved.
    if (m_layoutChangedOnLoad) {
        m_layoutChangedOnLoad = false;
        setStatus(MessagePanel, QStringLiteral("File Compressed"));
        if (!isReadOnly())
            markChanged(ChangeBits::kRecordData);
    }

    // The pending action is cleared before it runs, so it runs only once even if it leads to
    // another tick.
    runPostOpenAction(std::exchange(m_postOpenAction, kNoAction));

    const int idle = idleSeconds();
    // Re-locking needs all of these: a visible grid, a protected and encrypted file, no unsaved
    // changes, and more than kRelockAfterIdleSeconds without input.
    if (m_grid->isVisible() && m_file->header.protectionMode() != 0 &&
        m_file->header.isEncrypted() && !m_changes.hasUnsaved() && idle > kRelockAfterIdleSeconds) {
        // Nobody is at the computer: lock the data away until the password is given again.
        const QString path = m_openPath;
        // The path is copied first so the reload opens the file that was open. The scope holds
        // other ticks and deferred events back during the reload, and the return skips the refresh
        // and message of this tick.
        CommandScope scope(*this, 0);
        ShowNoFile();
        loadFile(path, false);
        // Any action left pending by the reload is dropped.
        m_postOpenAction = kNoAction;
        return;
    }
    // While the user stays idle longer than kRefreshAfterIdleSeconds, the current row is redrawn
    // on every tick.
    if (m_grid->isVisible() && idle > kRefreshAfterIdleSeconds)
        m_grid->refreshRow(m_grid->currentRow());

    // The message is asked as a question when field definitions are not locked and the header does
    // not suppress it. Otherwise it goes to the message panel, but only if the panel is empty, so
    // it never overwrites another status.
    if (!profileMessage.isEmpty()) {
        if (!ChangeBits::fieldDefinitionsLocked(m_file->header) &&
            !m_file->header.hasFlag(kSuppressProfileMessage)) {
            CommandScope scope(*this, 0);
            m_asker->ask(
                makeMessageRequest(QStringLiteral("Profielen"), profileMessage, 0, 2600, 3000));
        } else if (statusText(MessagePanel).isEmpty()) {
            setStatus(MessagePanel, profileMessage);
        }
    }
}

// Carries out the action chosen when the file was opened; values without a case do nothing.
void TSDIAppForm::runPostOpenAction(int action)
{
    switch (action) {
    case kLastRecord:
    case kLastRecordAndScreen: {
        // Rows count from 1 here, as row 1 is the first record, so the record count is also the
        // number of the last row. With no records the current row stays.
        const int last = m_grid->gridModel()->recordRowCount();
        if (last > 0)
            m_grid->setCurrentRow(last);
        if (action == kLastRecordAndScreen)
            runEditCommand(CommandId::Edit);
        break;
    }
    case kOpenScreen:
        runEditCommand(CommandId::Edit);
        break;
    case kFromTemplate: {
        runEditCommand(CommandId::Edit);
        // The edit screen opens first; the scope then holds timers and deferred events back while
        // the modal message waits for an answer.
        CommandScope scope(*this, 0);
        m_asker->ask(makeMessageRequest(
            QStringLiteral("Nieuw Lumidex bestand"),
            QStringLiteral("Dit is een nieuw Lumidex bestand gebaseerd op een sjabloon."), 0, 110,
            30000));
        break;
    }
    case kCopyFile:
        copyFileWithDialog();
        break;
    case kBackupHelp:
        // There is no help window to open: the status bar says what to do with the backup.
        setStatus(MessagePanel,
                  QStringLiteral("Back-up bestand geopend: bewaar het met \"Bewaren als ...\" "
                                 "onder de oorspronkelijke naam om het bestand te herstellen."));
        break;
    case kStartSearch:
        // The start search of the command line shows only the records holding the value.
        if (const int field = std::exchange(m_searchField, 0); field > 0)
            filterOnValue(field, m_searchValue, true);
        break;
    default:
        break;
    }
}

// With no file or a read-only file the tick stops its own timer. Otherwise the header's policy
// weighs unsaved changes and a running command, and either does nothing, saves, or asks.
void TSDIAppForm::autoSaveTick()
{
    if (!m_file || isReadOnly()) {
        m_autoSaveTimer->stop();
        return;
    }
    const AutoSavePolicy policy = AutoSavePolicy::of(m_file->header);
    switch (policy.decide(m_changes.hasUnsaved(), commandRunning())) {
    case AutoSavePolicy::Action::None:
        return;
    case AutoSavePolicy::Action::Save: {
        CommandScope scope(*this, 0);
        SaveFile();
        return;
    }
    case AutoSavePolicy::Action::Ask: {
        CommandScope scope(*this, 0);
        // The answer and the header decide whether to save and which follow-up message to show.
        // The change marks are cleared afterwards, whatever the answer was.
        const MessageAnswer answer = ShowMessageCode(*m_asker, int(MessageCode::AutoSaveUnsaved));
        const AutoSavePolicy::AnswerOutcome outcome =
            AutoSavePolicy::onAnswer(answer.result, m_file->header);
        if (outcome.save)
            SaveFile();
        if (outcome.messageCode)
            ShowMessageCode(*m_asker, outcome.messageCode);
        m_changes.clearMarks();
        return;
    }
    }
}

// Acts only while the file is read-only because another instance held the lock. The lock is tried
// again, and the policy built from the settings value weighs the result and whether records are
// selected.
void TSDIAppForm::lockRetryTick()
{
    if (commandRunning() || !m_file || !m_readOnlyByLock)
        return;
    CommandScope scope(*this, 0);
    const LockRetryPolicy policy(m_settings.LumidexUpDate());
    const QString path = m_openPath;
    LockRetryPolicy::Action action = policy.afterRetry(m_lock.acquire(path), selectedCount() > 0);
    if (action == LockRetryPolicy::Action::Ask) {
        const MessageAnswer answer = ShowMessageCode(*m_asker, int(MessageCode::NewDataAvailable));
        // The answer turns Ask into one of the other actions; the Ask case below is reached only
        // if afterQuestion returns Ask again.
        action = LockRetryPolicy::afterQuestion(answer.result);
    }
    switch (action) {
    case LockRetryPolicy::Action::KeepWaiting:
    case LockRetryPolicy::Action::Ask: // answered above
        break;
    // The lock just acquired is given back. m_readOnlyByLock stays set, so the next tick tries
    // again.
    case LockRetryPolicy::Action::GiveBack:
        m_lock.release();
        break;
    case LockRetryPolicy::Action::Reload:
        // What the other instance saved is read again; from now on this one may write.
        loadFile(path, true);
        break;
    }
}

// Whole seconds since the last key, mouse or wheel input seen by eventFilter; 2999 ms gives 2.
int TSDIAppForm::idleSeconds() const
{
    return int(m_lastInput.elapsed() / 1000);
}

// Queues the command on the event loop. It runs from event() once control returns there, or is
// held if a command is running at that moment.
void TSDIAppForm::postCommand(DeferredCommand code, int argument)
{
    QCoreApplication::postEvent(this, new DeferredEvent(int(code), argument));
}

void TSDIAppForm::runDeferred(int code, int argument)
{
    switch (DeferredCommand(code)) {
    // Both codes are handled alike: formulas are recomputed before the grid reloads. The selection
    // count is shown even when no file is open.
    case DeferredCommand::RecountRows:
    case DeferredCommand::RebuildColumns:
        if (m_file) {
            formulasChanged(); // the field settings may have changed
            m_grid->reload();
        }
        showSelectionCount();
        break;
    case DeferredCommand::RefreshRow:
        if (m_file && m_grid->currentRow() > 0)
            m_grid->refreshRow(m_grid->currentRow());
        showSelectionCount();
        break;
    // Flashing starts only when the tab bar is visible and a tab other than the first is current;
    // flashTick counts m_flashCount down.
    case DeferredCommand::FlashTabStrip: {
        const auto* tabs = m_grid->findChild<QTabBar*>();
        if (tabs && tabs->isVisible() && tabs->currentIndex() > 0) {
            m_flashCount = kFlashTicks;
            m_flashTimer->start();
        }
        break;
    }
    case DeferredCommand::Reload:
        if (m_file) {
            CommandScope scope(*this, 0);
            loadFile(m_openPath, true);
        }
        break;
    case DeferredCommand::FocusGrid:
        if (m_grid->isVisible())
            m_grid->setFocus();
        break;
    // The argument picks one of three status texts; any other value leaves the status unchanged.
    case DeferredCommand::UpdateCheckResult: {
        // The texts begin with a no-break space, as they always have.
        const QChar nbsp(0x00A0);
        if (argument == 130)
            setStatus(MessagePanel, nbsp + QStringLiteral("Lumidex is up-to-date"));
        else if (argument == 131)
            setStatus(MessagePanel, nbsp + QStringLiteral("✋ Er is een Update beschikbaar ✋"));
        else if (argument == 133)
            setStatus(MessagePanel,
                      nbsp + QStringLiteral("Site niet bereikbaar voor controle nieuwe versie ⚠"));
        break;
    }
    default:
        // Codes not handled here go to runEditDeferred, and on to runSearchDeferred when that one
        // does not take them.
        if (!runEditDeferred(DeferredCommand(code), argument))
            runSearchDeferred(DeferredCommand(code), argument);
        break;
    }
}

// Each tick lowers the count and colours the current tab red on odd counts and default on even
// ones. Example: a count of 4 gives red, default, red, default, then a fifth tick resets the
// colour and stops the timer. A missing tab bar stops the timer at once.
void TSDIAppForm::flashTick()
{
    auto* tabs = m_grid->findChild<QTabBar*>();
    if (!tabs || m_flashCount <= 0) {
        if (tabs)
            tabs->setTabTextColor(tabs->currentIndex(), QColor());
        m_flashTimer->stop();
        return;
    }
    --m_flashCount;
    tabs->setTabTextColor(tabs->currentIndex(), m_flashCount % 2 ? QColor(Qt::red) : QColor());
}

// A deferred event runs only when no command is running. Otherwise it is held for ResumeTimers to
// repost, or dropped while the window closes. The event is accepted in every case.
bool TSDIAppForm::event(QEvent* event)
{
    if (event->type() == deferredEventType()) {
        const auto* deferred = static_cast<DeferredEvent*>(event);
        // Inside a modal dialog the nested event loop delivers posted events too: hold them
        // until the command is over.
        if (commandRunning()) {
            if (!m_closing)
                m_heldCommands.append({deferred->code, deferred->argument});
        } else {
            runDeferred(deferred->code, deferred->argument);
        }
        return true;
    }
    // Status tips go through statusHint into the message panel instead of Qt's default status bar
    // handling.
    if (event->type() == QEvent::StatusTip) {
        setStatus(MessagePanel, statusHint(static_cast<QStatusTipEvent*>(event)->tip()));
        return true;
    }
    return QMainWindow::event(event);
}

// Key presses, mouse presses, mouse moves and wheel events restart the idle clock. No event is
// consumed here; the base filter has the final say.
bool TSDIAppForm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        m_lastInput.restart();
        break;
    case QEvent::Resize: // the application-wide filter sees the central widget's too
        if (watched == m_centre)
            placeInfoLabel();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}
