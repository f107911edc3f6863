/*
 * Tests the rules around an open address file. It covers how a path is classified from its
 * extension, its header bytes and the dialog's filter, how save names get the LX3 extension, and
 * which change bits a mark records, stamps and clears. It also covers the bounded recent-files
 * list, when auto-save saves, asks or waits and how its timer is armed, and what a second instance
 * does while another holds the file's lock. Each test starts from makeBasicAddressFile with a
 * fixed clock and bends one header byte, flag or answer, so each expectation rests on that one
 * change.
 */
#include "storage/documentstate.h"

#include "core/addressfile.h"
#include "core/clock.h"
#include "core/dosdatetime.h"
#include "storage/addressfilewriter.h"
#include "storage/basiclayout.h"
#include "storage/filekind.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Both times in this file use an even second count. DOS date-times store seconds in two-second
// steps, so such times round-trip exactly.
const FixedClock kClock(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 10)));

/// The first bytes of a real address file, to bend for the header checks.
QByteArray addressFileHeaderBytes()
{
    auto f = makeBasicAddressFile(&kClock);
    // Only the header part of a complete written file is kept, which is what FileKind reads when
    // it looks at the bytes.
    return addressFileBytes(*f).left(AddressFileHeader::size);
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    // Parent folders are created first, so names like map.txt/e can make a folder called map.txt.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // An open failure is not reported; the path is returned either way.
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// Cases with no bytes are never written, so their paths do not exist. A known extension decides
// first, with name_beats_header giving 3 despite a valid header. A valid header then gives 1 under
// any other name. Anything else falls back to filterIndex, and in strict mode 5 is capped to 3
// while 2 stays 2.
TEST(FileKind, ExtensionThenHeaderThenDialogType)
{
    QTemporaryDir dir;
    const QByteArray header = addressFileHeaderBytes();
    const auto bent = [&](int offset, char value) {
        QByteArray b = header;
        b[offset] = value;
        return b;
    };
    QByteArray noRecords = header;
    // A zero record count makes the header fail the sniffing, as no_records in damage_test also
    // shows.
    noRecords.replace(AddressFileHeader::RecordCountOff, 4, QByteArray(4, '\0'));

    const struct
    {
        const char* name;
        QString file;
        // An empty value also marks the lx4, csv and other name-only cases, whose kind comes from
        // the extension alone.
        QByteArray bytes; // empty: the file does not exist
        int filterIndex;
        bool strict;
        int kind;
    } cases[] = {
        {"lx4_by_name", QStringLiteral("a.lx4"), {}, 3, false, 1},
        {"csv_by_name", QStringLiteral("a.Csv"), {}, 1, false, 3},
        {"prn_by_name", QStringLiteral("a.PRN"), {}, 1, false, 3},
        {"html_by_name", QStringLiteral("a.html"), {}, 1, false, 5},
        {"xml_by_name", QStringLiteral("a.XML"), {}, 1, false, 6},
        {"name_beats_header", QStringLiteral("b.txt"), header, 1, false, 3},
        {"header_any_name", QStringLiteral("c.dat"), header, 3, false, 1},
        {"header_no_extension", QStringLiteral("d"), header, 3, false, 1},
        {"extension_only_of_file_name", QStringLiteral("map.txt/e"), header, 3, false, 1},
        {"backup_not_sniffed", QStringLiteral("f.bak"), header, 2, false, 2},
        {"version_17", QStringLiteral("g.dat"), bent(AddressFileHeader::VersionOff, 17), 2, false,
         2},
        {"no_fields", QStringLiteral("h.dat"), bent(AddressFileHeader::FieldCountOff, 0), 2, false,
         2},
        {"101_fields", QStringLiteral("i.dat"), bent(AddressFileHeader::FieldCountOff, 101), 2,
         false, 2},
        {"no_records", QStringLiteral("j.dat"), noRecords, 2, false, 2},
        {"short_file", QStringLiteral("k.dat"), header.left(123), 2, false, 2},
        {"missing_file", QStringLiteral("l.dat"), {}, 5, false, 5},
        {"strict_caps_at_text", QStringLiteral("m.dat"), {}, 5, true, 3},
        {"strict_keeps_low", QStringLiteral("n.dat"), {}, 2, true, 2},
    };
    for (const auto& c : cases) {
        const QString path =
            c.bytes.isEmpty() ? dir.filePath(c.file) : writeFile(dir, c.file, c.bytes);
        EXPECT_EQ(FileKind(path, c.filterIndex, c.strict), c.kind) << c.name;
    }
}

TEST(FileKind, SaveNameGetsTheAddressExtension)
{
    const struct
    {
        const char* name;
        QString in;
        QString out;
    } cases[] = {
        {"lx4", QStringLiteral("/d/adres.LX4"), QStringLiteral("/d/adres.LX3")},
        {"other", QStringLiteral("/d/adres.txt"), QStringLiteral("/d/adres.LX3")},
        {"none", QStringLiteral("/d/adres"), QStringLiteral("/d/adres.LX3")},
        {"lower_kept", QStringLiteral("/d/adres.lx3"), QStringLiteral("/d/adres.lx3")},
        {"last_dot", QStringLiteral("/d/adres.v2.lx4"), QStringLiteral("/d/adres.v2.LX3")},
        {"dot_in_folder", QStringLiteral("/d.e/adres"), QStringLiteral("/d.e/adres.LX3")},
    };
    // The last extension is replaced by LX3 unless it is already lx3 in any case, which keeps the
    // lower spelling. No extension gets LX3 added, and a dot in a folder name is not taken for an
    // extension.
    for (const auto& c : cases)
        EXPECT_EQ(withAddressExtension(c.in), c.out) << c.name;
}

TEST(ChangeBits, LayoutIsDroppedWhileFieldDefinitionsAreLocked)
{
    // This bit alone locks nothing; with mode 3 it locks the field definitions.
    constexpr quint32 kSecondPassword = 0x04000000;
    const struct
    {
        const char* name;
        quint32 flags;
        bool locked;
    } cases[] = {
        {"none", 0, false},
        {"fields_locked", 1, true},
        {"read_only", 2, true},
        {"password", 3, false},
        {"password_and_fields", 3 | kSecondPassword, true},
        {"second_password_without_mode", kSecondPassword, false},
    };
    // Flag values 1, 2 and 3 combined with the second password lock the definitions. While locked,
    // a field-definition mark is kept as a record-data change and a layout mark leaves nothing
    // unsaved.
    for (const auto& c : cases) {
        auto f = makeBasicAddressFile(&kClock);
        f->header.setFlags(c.flags);
        ChangeBits bits;
        bits.mark(ChangeBits::kFieldDefinitions, *f, kClock);
        EXPECT_EQ(bits.value(), c.locked ? ChangeBits::kRecordData : ChangeBits::kFieldDefinitions)
            << c.name;
        bits.clearAll();
        bits.mark(ChangeBits::kLayout, *f, kClock);
        EXPECT_EQ(bits.hasUnsaved(), !c.locked) << c.name;
    }
}

TEST(ChangeBits, MarkStampsTheDateUnlessAskedNotTo)
{
    auto f = makeBasicAddressFile(&kClock);
    // A zero change date shows whether the next mark wrote a new one.
    f->header.setChanged(0);
    FixedClock later(QDateTime(QDate(2027, 1, 2), QTime(3, 4, 6)));
    ChangeBits bits;

    // kKeepDate stops the stamping of the date and is itself dropped from the stored bits.
    bits.mark(ChangeBits::kSettings | ChangeBits::kKeepDate, *f, later);
    EXPECT_EQ(f->header.changed(), 0);
    EXPECT_EQ(bits.value(), ChangeBits::kSettings); // 0x80 is never stored

    bits.mark(ChangeBits::kRecordData, *f, later);
    // Without kKeepDate the mark writes later's time in DOS form, and it converts back exactly
    // because 6 seconds is even.
    EXPECT_EQ(dosdatetime::toDateTime(f->header.changed()), later.now());
}

TEST(ChangeBits, SaveClearsOnlyTheUnsavedBits)
{
    auto f = makeBasicAddressFile(&kClock);
    ChangeBits bits;
    // kTransient is set in the bits yet hasUnsaved stays false, so hasUnsaved counts only some of
    // the bits.
    bits.mark(ChangeBits::kTransient, *f, kClock);
    EXPECT_FALSE(bits.hasUnsaved()); // a mark alone is nothing to save

    bits.mark(ChangeBits::kSettings | ChangeBits::kProtection, *f, kClock);
    EXPECT_TRUE(bits.hasUnsaved());
    // saved clears kSettings but leaves kProtection and kTransient, and hasUnsaved then reports
    // false.
    bits.saved();
    EXPECT_FALSE(bits.hasUnsaved());
    EXPECT_EQ(bits.value(), ChangeBits::kProtection | ChangeBits::kTransient);
    bits.mark(ChangeBits::kRecordData, *f, kClock);
    // clearMarks drops kProtection and kTransient, keeping the unsaved kRecordData.
    bits.clearMarks();
    EXPECT_EQ(bits.value(), ChangeBits::kRecordData);
}

TEST(RecentFiles, NewestFirstEightAtMost)
{
    RecentFiles recent;
    // Each new path returns true even when the list is full and the oldest entry falls off.
    for (int i = 1; i <= 9; ++i)
        EXPECT_TRUE(recent.add(QStringLiteral("/d/f%1.LX3").arg(i)));
    ASSERT_EQ(recent.entries().size(), 8);
    EXPECT_EQ(recent.entries().first(), QStringLiteral("/d/f9.LX3"));
    EXPECT_EQ(recent.entries().last(), QStringLiteral("/d/f2.LX3")); // f1 fell off

    // Equal ignoring case: moves up with the new spelling, nothing falls off.
    EXPECT_TRUE(recent.add(QStringLiteral("/D/F4.lx3")));
    EXPECT_EQ(recent.entries(),
              QStringList({QStringLiteral("/D/F4.lx3"), QStringLiteral("/d/f9.LX3"),
                           QStringLiteral("/d/f8.LX3"), QStringLiteral("/d/f7.LX3"),
                           QStringLiteral("/d/f6.LX3"), QStringLiteral("/d/f5.LX3"),
                           QStringLiteral("/d/f3.LX3"), QStringLiteral("/d/f2.LX3")}));
    // Adding the entry that is already first is no change and returns false.
    EXPECT_FALSE(recent.add(QStringLiteral("/D/F4.lx3")));

    // Backup names in either case and an empty path are refused and leave the list as it was.
    EXPECT_FALSE(recent.add(QStringLiteral("/d/f9.BAK")));
    EXPECT_FALSE(recent.add(QStringLiteral("/d/f9.bak")));
    EXPECT_FALSE(recent.add(QString()));
    EXPECT_EQ(recent.entries().first(), QStringLiteral("/D/F4.lx3"));
}

TEST(RecentFiles, LoadingSkipsGapsAndKeepsEight)
{
    QStringList stored;
    // Ten stored paths with an empty second slot.
    for (int i = 1; i <= 10; ++i)
        stored << (i == 2 ? QString() : QStringLiteral("/d/f%1.LX3").arg(i));
    RecentFiles recent;
    // The empty slot is skipped and f1 and f3 to f9 are kept, which drops f10.
    recent.setEntries(stored);
    ASSERT_EQ(recent.entries().size(), 8);
    EXPECT_EQ(recent.entries()[1], QStringLiteral("/d/f3.LX3"));
    EXPECT_EQ(recent.entries().last(), QStringLiteral("/d/f9.LX3"));
}

// The low seven bits of the setting are minutes and 0x80 asks first. 0x80 | 10 is 10 minutes =
// 600000 ms with A::Ask, and 0x7F is 127 minutes. Zero minutes gives no action and no interval
// whether or not 0x80 is set, and nothing is done while busy or with nothing unsaved.
TEST(AutoSavePolicy, WhenToSaveOrAsk)
{
    using A = AutoSavePolicy::Action;
    const struct
    {
        const char* name;
        quint8 setting;
        bool unsaved;
        bool busy;
        A action;
        int intervalMs;
    } cases[] = {
        {"saves", 5, true, false, A::Save, 300000},
        {"asks", 0x80 | 10, true, false, A::Ask, 600000},
        {"longest", 0x7F, true, false, A::Save, 127 * 60000},
        {"nothing_unsaved", 5, false, false, A::None, 300000},
        {"busy", 0x80 | 5, true, true, A::None, 300000},
        {"zero_minutes", 0, true, false, A::None, 0},
        {"zero_minutes_asking", 0x80, true, false, A::None, 0},
    };
    for (const auto& c : cases) {
        const AutoSavePolicy p(c.setting);
        EXPECT_EQ(p.decide(c.unsaved, c.busy), c.action) << c.name;
        EXPECT_EQ(p.intervalMs(), c.intervalMs) << c.name;
    }
}

// The third argument of arm is an interval in ms. Passing the policy's own 300000 gives Keep, so
// repeated arming does not restart the countdown, while a different interval restarts it. A false
// first argument, or a policy of zero minutes, stops it.
TEST(AutoSavePolicy, TimerIsNotPutOffByEveryCommand)
{
    using T = AutoSavePolicy::Timer;
    const AutoSavePolicy p(5);
    EXPECT_EQ(p.arm(true, false, 0), T::Start);
    EXPECT_EQ(p.arm(true, true, 300000), T::Keep);
    EXPECT_EQ(p.arm(true, true, 600000), T::Start); // the setting changed
    EXPECT_EQ(p.arm(false, true, 300000), T::Stop);
    EXPECT_EQ(AutoSavePolicy(0x80).arm(true, true, 300000), T::Stop);
}

TEST(AutoSavePolicy, CancelSwitchesAutoSaveOffForTheFile)
{
    auto f = makeBasicAddressFile(&kClock);
    f->header.setU8(AddressFileHeader::AutoSaveOff, 0x80 | 10);

    // No skips this save and keeps the setting, so the next decide still asks.
    auto out = AutoSavePolicy::onAnswer(MessageResult::No, f->header);
    EXPECT_FALSE(out.save);
    EXPECT_EQ(out.messageCode, 0);
    EXPECT_EQ(AutoSavePolicy::of(f->header).decide(true, false), AutoSavePolicy::Action::Ask);

    out = AutoSavePolicy::onAnswer(MessageResult::Yes, f->header);
    EXPECT_TRUE(out.save);
    EXPECT_EQ(f->header.u8(AddressFileHeader::AutoSaveOff), 0x80 | 10);

    // Cancel clears the minutes but keeps 0x80, returns message 360, and from then on decide gives
    // None.
    out = AutoSavePolicy::onAnswer(MessageResult::Cancel, f->header);
    EXPECT_FALSE(out.save);
    EXPECT_EQ(out.messageCode, 360);
    EXPECT_EQ(f->header.u8(AddressFileHeader::AutoSaveOff), 0x80);
    EXPECT_EQ(AutoSavePolicy::of(f->header).decide(true, false), AutoSavePolicy::Action::None);

    // The setting travels with the file.
    const QByteArray bytes = addressFileBytes(*f);
    EXPECT_EQ(quint8(bytes[AddressFileHeader::AutoSaveOff]), 0x80);
}

TEST(LockRetryPolicy, OpeningALockedFile)
{
    // The default policy retries every 300000 ms.
    const LockRetryPolicy every5;
    EXPECT_EQ(every5.intervalMs(), 300000);

    // A lock held by someone else opens the file read-only, shows message 304, marks the caption
    // and starts retrying. With interval 0 no retry timer is started.
    const auto locked = every5.afterOpen(LockFile::Result::HeldByOther);
    EXPECT_TRUE(locked.readOnly);
    EXPECT_EQ(locked.messageCode, 304);
    EXPECT_EQ(locked.captionSuffix, QStringLiteral(" [alleen lezen]"));
    EXPECT_TRUE(locked.startRetryTimer);
    EXPECT_FALSE(LockRetryPolicy(0).afterOpen(LockFile::Result::HeldByOther).startRetryTimer);

    // A lock held by this instance, and a failed lock attempt, both open normally with no message,
    // suffix or timer.
    for (auto r : {LockFile::Result::Held, LockFile::Result::Failed}) {
        const auto out = every5.afterOpen(r);
        EXPECT_FALSE(out.readOnly);
        EXPECT_EQ(out.messageCode, 0);
        EXPECT_TRUE(out.captionSuffix.isEmpty());
        EXPECT_FALSE(out.startRetryTimer);
    }
}

TEST(LockRetryPolicy, SecondInstanceBecomesWritableWhenTheFirstCloses)
{
    QTemporaryDir dir;
    const QString address = dir.filePath(QStringLiteral("adres.LX3"));
    const LockRetryPolicy policy;
    using A = LockRetryPolicy::Action;

    auto first = std::make_unique<LockFile>(QStringLiteral("anna"));
    ASSERT_EQ(first->acquire(address), LockFile::Result::Held);
    LockFile second(QStringLiteral("bert"));
    ASSERT_TRUE(policy.afterOpen(second.acquire(address)).readOnly);
    // Retrying while the first instance still holds the lock gives KeepWaiting.
    EXPECT_EQ(policy.afterRetry(second.acquire(address), true), A::KeepWaiting);

    first.reset(); // the first instance closes the file
    // With records selected the user is asked first; No gives the lock back.
    EXPECT_EQ(policy.afterRetry(second.acquire(address), true), A::Ask);
    EXPECT_EQ(LockRetryPolicy::afterQuestion(MessageResult::No), A::GiveBack);
    // After No the lock is given back, so the next acquire starts without it.
    second.release();
    EXPECT_EQ(policy.afterRetry(second.acquire(address), false), A::Reload);
    EXPECT_EQ(LockRetryPolicy::afterQuestion(MessageResult::Yes), A::Reload);
    // After the Reload path the second instance holds the lock.
    EXPECT_TRUE(second.isHeld());
}

} // namespace
