#pragma once

#include "core/messageasker.h"
#include "lockfile.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The state of the open document that the main window keeps between commands: which changes
// are unsaved, the recently used files, and the rules of automatic saving and of waiting for
// the lock of a file another instance has open. Timers, dialogs and the caption stay in the
// main window; these classes say what to do.

class AddressFile;
class AddressFileHeader;
class Clock;

/// The change byte of the program run: which kinds of unsaved changes the open file has.
class ChangeBits final
{
public:
    static constexpr quint8 kSettings = 0x01;   // settings kept in the file
    static constexpr quint8 kLayout = 0x02;     // grid and edit-screen layout
    static constexpr quint8 kRecordData = 0x04; // edits, deletions, pastes, imports
    static constexpr quint8 kFieldDefinitions = kLayout | kRecordData;
    static constexpr quint8 kProtection = 0x10; // marked together with kSettings
    static constexpr quint8 kTransient = 0x20;
    /// In the argument of `mark` only: leave the header's date of the last change alone.
    static constexpr quint8 kKeepDate = 0x80;
    static constexpr quint8 kUnsavedMask = 0x0F;

    /// Whether the field definitions may not be changed: protection mode 1 or 2, or mode 3
    /// with the second password that guards them.
    static bool fieldDefinitionsLocked(const AddressFileHeader& header);

    /// Marks `file` as changed: ORs `bits` (less kKeepDate) into the change byte, without
    /// kLayout while the field definitions are locked, and unless `bits` has kKeepDate sets
    /// the header's date of the last change to now (also when no bit was left to add).
    void mark(quint8 bits, AddressFile& file, const Clock& clock);

    quint8 value() const { return m_bits; }
    bool has(quint8 bits) const { return (m_bits & bits) != 0; }
    bool hasUnsaved() const { return (m_bits & kUnsavedMask) != 0; }
    /// After a successful save: the low 4 bits go, the marks (0x10, 0x20) stay.
    void saved() { m_bits &= quint8(~kUnsavedMask); }
    /// After the marks were acted on at the end of a command.
    void clearMarks() { m_bits &= kUnsavedMask; }
    /// For a file just opened or made.
    void clearAll() { m_bits = 0; }

private:
    quint8 m_bits = 0;
};

/// The recently used files, newest first, as shown under the commands "&1".."&8".
class RecentFiles final
{
public:
    static constexpr int kMaxEntries = 8;

    /// Puts `path` at the top. An entry equal to it ignoring case moves up and takes the
    /// spelling of `path`; otherwise the entries move down one and the eighth falls off.
    /// Backups (".BAK") and empty paths are not added; returns whether the list changed.
    bool add(const QString& path);
    const QStringList& entries() const { return m_entries; }
    /// The list as read from the program settings (`TMyReg::recentFiles`): empty entries are
    /// skipped, at most 8 are kept.
    void setEntries(const QStringList& entries);

private:
    QStringList m_entries;
};

/// Automatic saving as set in the file (header byte 120): the low 7 bits are the minutes
/// (0 = off), bit 0x80 asks first.
class AutoSavePolicy final
{
public:
    enum class Action
    {
        None, // nothing to do on this tick
        Save, // save as "Bewaren ..." does
        Ask,  // ask question 519, then `onAnswer`
    };
    /// What to do with the auto-save timer after a command.
    enum class Timer
    {
        Stop,
        Start, // (re)start with `intervalMs()`
        Keep,  // leave the running timer alone
    };
    struct AnswerOutcome
    {
        bool save = false;
        int messageCode = 0; // to show afterwards; 0 for none
    };

    static constexpr quint8 kMinutesMask = 0x7F;
    static constexpr quint8 kAskFirst = 0x80;

    explicit AutoSavePolicy(quint8 setting = 0) : m_setting(setting) {}
    static AutoSavePolicy of(const AddressFileHeader& header);

    quint8 setting() const { return m_setting; }
    int minutes() const { return m_setting & kMinutesMask; }
    /// 0 when automatic saving is off.
    int intervalMs() const { return minutes() * 60000; }
    bool asks() const { return (m_setting & kAskFirst) != 0; }

    /// The timer runs while there are unsaved changes and the minutes are not 0. A running
    /// timer with the right interval is kept, so that a user who keeps working is still
    /// saved for; one with another interval (the setting changed) is restarted.
    Timer arm(bool hasUnsaved, bool running, int runningIntervalMs) const;
    /// When the timer fires. While `busy` (a command or dialog is running) the tick is
    /// skipped; the running timer comes round again.
    Action decide(bool hasUnsaved, bool busy) const;
    /// The answer to question 519. Yes saves; No leaves things as they are (asked again on
    /// the next tick); Cancel switches automatic saving off for the file by setting the
    /// minutes in `header` to 0 and gives message 360. The ask-first bit is kept, so that
    /// setting minutes again later brings the question back as it was chosen.
    static AnswerOutcome onAnswer(MessageResult answer, AddressFileHeader& header);

private:
    quint8 m_setting;
};

/// Waiting for the lock of a file that another instance has open ("Netwerk update
/// controle": every n minutes, 5 by default, 0 = never).
class LockRetryPolicy final
{
public:
    static constexpr int kDefaultMinutes = 5;

    /// What to do after the lock was asked for when the file was opened.
    struct OpenOutcome
    {
        bool readOnly = false;
        int messageCode = 0;   // to show; 0 for none
        QString captionSuffix; // appended to the caption
        bool startRetryTimer = false;
    };
    /// What to do when the retry timer fired and the lock was asked for again.
    enum class Action
    {
        KeepWaiting, // still in use (or the lock cannot be had): stay read-only
        Reload,      // reload from disk, make the current record current again, reopen the
                     // edit screen when it was open; the file is writable from now on
        Ask,         // ask question 521 first, then `afterQuestion`
        GiveBack,    // release the lock just taken and keep waiting read-only
    };

    explicit LockRetryPolicy(int minutes = kDefaultMinutes);

    int minutes() const { return m_minutes; }
    int intervalMs() const { return m_minutes * 60000; }
    bool enabled() const { return m_minutes > 0; }

    /// Held: writable. HeldByOther: read-only, caption " [alleen lezen]", message 304, and
    /// the retry timer when enabled. Failed (no lock file can be made here: a read-only
    /// folder, a file system without locks) opens the file writable without a lock: a
    /// read-only folder refuses the save with its own message, and telling the user that
    /// someone else has the file open would be untrue.
    OpenOutcome afterOpen(LockFile::Result result) const;
    /// A retry that got the lock reloads, after question 521 when records are selected
    /// (the reload loses the selection).
    Action afterRetry(LockFile::Result result, bool recordsSelected) const;
    /// Yes (also the answer when the question times out) reloads. Otherwise the lock is
    /// given back: keeping it without reloading would let this instance overwrite what the
    /// other one saved.
    static Action afterQuestion(MessageResult answer);

private:
    int m_minutes;
};
