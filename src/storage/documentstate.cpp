/*
 * Implements the change byte, the recent-file list, and the auto-save and lock-retry rules. None
 * of them holds a timer or a dialog. The caller reports what happened (a command's changes, a
 * timer tick, a lock result, an answer) and gets back a decision to carry out. ChangeBits::mark
 * and AutoSavePolicy::onAnswer are the two functions that write to the file's header.
 */
#include "documentstate.h"

#include "core/addressfile.h"
#include "core/clock.h"
#include "core/dosdatetime.h"
#include "core/messagecatalogue.h"
#include "filekind.h"

#include <climits>

namespace {

// Header flag that, in protection mode 3, is the second password guarding the field definitions.
constexpr quint32 kSecondPassword = 0x04000000;
constexpr int kMsPerMinute = 60000;

} // namespace

bool ChangeBits::fieldDefinitionsLocked(const AddressFileHeader& header)
{
    const int mode = header.protectionMode();
    return mode == 1 || mode == 2 || (mode == 3 && header.hasFlag(kSecondPassword));
}

void ChangeBits::mark(quint8 bits, AddressFile& file, const Clock& clock)
{
    // kKeepDate is stripped before the OR, so 0x80 never enters the change byte; mark(0x84) adds
    // 0x04 and leaves the date alone.
    quint8 add = bits & quint8(~kKeepDate);
    // Only kLayout is dropped while locked. The kRecordData half of kFieldDefinitions still gets
    // through, so mark(kFieldDefinitions) in mode 1 adds just 0x04.
    if (fieldDefinitionsLocked(file.header))
        add &= quint8(~kLayout);
    m_bits |= add;
    if (!(bits & kKeepDate))
        file.header.setChanged(dosdatetime::fromDateTime(clock.now()));
}

bool RecentFiles::add(const QString& path)
{
    if (path.isEmpty() ||
        fileExtension(path).compare(QLatin1String(".BAK"), Qt::CaseInsensitive) == 0)
        return false;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].compare(path, Qt::CaseInsensitive) == 0) {
            // Already on top with the same spelling means no change. With another spelling the
            // entry is removed and prepended again, which counts as a change.
            if (i == 0 && m_entries[0] == path)
                return false;
            m_entries.removeAt(i);
            break;
        }
    }
    m_entries.prepend(path);
    if (m_entries.size() > kMaxEntries)
        m_entries.resize(kMaxEntries);
    return true;
}

void RecentFiles::setEntries(const QStringList& entries)
{
    m_entries.clear();
    for (const QString& e : entries) {
        // The limit is checked before the empty test, so skipped empty entries do not count
        // towards the 8.
        if (m_entries.size() == kMaxEntries)
            break;
        if (!e.isEmpty())
            m_entries.append(e);
    }
}

AutoSavePolicy AutoSavePolicy::of(const AddressFileHeader& header)
{
    return AutoSavePolicy(header.u8(AddressFileHeader::AutoSaveOff));
}

AutoSavePolicy::Timer AutoSavePolicy::arm(bool hasUnsaved, bool running,
                                          int runningIntervalMs) const
{
    if (!hasUnsaved || minutes() == 0)
        return Timer::Stop;
    // Restarting after every command would put the save off for as long as the user works.
    if (running && runningIntervalMs == intervalMs())
        return Timer::Keep;
    return Timer::Start;
}

AutoSavePolicy::Action AutoSavePolicy::decide(bool hasUnsaved, bool busy) const
{
    if (busy || !hasUnsaved || minutes() == 0)
        return Action::None;
    return asks() ? Action::Ask : Action::Save;
}

AutoSavePolicy::AnswerOutcome AutoSavePolicy::onAnswer(MessageResult answer,
                                                       AddressFileHeader& header)
{
    AnswerOutcome out;
    // No, or any other answer, returns the default outcome: no save and no message.
    if (answer == MessageResult::Yes) {
        out.save = true;
    } else if (answer == MessageResult::Cancel) {
        const quint8 setting = header.u8(AddressFileHeader::AutoSaveOff);
        // Only the minute bits are cleared; for example 0x8A (ask, 10 minutes) becomes 0x80.
        header.setU8(AddressFileHeader::AutoSaveOff, setting & quint8(~kMinutesMask));
        out.messageCode = int(MessageCode::AutoSaveOff);
    }
    return out;
}

LockRetryPolicy::LockRetryPolicy(int minutes)
    : m_minutes(qBound(0, minutes, INT_MAX / kMsPerMinute))
{}

LockRetryPolicy::OpenOutcome LockRetryPolicy::afterOpen(LockFile::Result result) const
{
    OpenOutcome out;
    // Held and Failed both keep the default outcome: writable, no message, no timer.
    if (result == LockFile::Result::HeldByOther) {
        out.readOnly = true;
        out.messageCode = int(MessageCode::FileInUseReadOnly);
        out.captionSuffix = QStringLiteral(" [alleen lezen]");
        out.startRetryTimer = enabled();
    }
    return out;
}

LockRetryPolicy::Action LockRetryPolicy::afterRetry(LockFile::Result result,
                                                    bool recordsSelected) const
{
    // Any result other than Held, including Failed, keeps waiting.
    if (result != LockFile::Result::Held)
        return Action::KeepWaiting;
    return recordsSelected ? Action::Ask : Action::Reload;
}

LockRetryPolicy::Action LockRetryPolicy::afterQuestion(MessageResult answer)
{
    return answer == MessageResult::Yes ? Action::Reload : Action::GiveBack;
}
