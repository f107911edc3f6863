/*
 * Tests ProfileFile, a binary .PFL file that sits beside an address file. It holds a header with a
 * file id, then items, each a fixed-size item header followed by a payload block. Items are added
 * with append(), listed with items() or items(kind), and read back through payload(). remove()
 * marks an item unused without shrinking the file, and compact() rewrites the file with only the
 * items still in use. Other checks cover read() refusing damaged positions and sizes, a failed
 * save leaving the file untouched, and static helpers that keep a last-used number per kind in an
 * AddressFileHeader.
 */
#include "storage/profilefile.h"

#include "core/addressfileheader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

ProfileItem item(int kind, const QString& name)
{
    ProfileItem i;
    i.kind = kind;
    i.name = name;
    // A non-zero extra value lets the tests see that extra data survives a round trip.
    i.extra[0] = 12;
    return i;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void overwrite(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Truncates first, so a shorter array leaves none of the old bytes behind.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file with two items: "Etiket A" (kind 1, 10 bytes) and "Lijst" (kind 2, 3 bytes).
QString twoItems(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(u"adres.PFL"_qs);
    ProfileFile f(path);
    // Both appends give file id 77, which read() later reports as fileId.
    EXPECT_TRUE(f.append(77, item(1, u"Etiket A"_qs), QByteArray(10, 'a')));
    EXPECT_TRUE(f.append(77, item(2, u"Lijst"_qs), QByteArrayLiteral("xyz")));
    return path;
}

} // namespace

TEST(ProfileFile, items_and_payloads_read_back_and_delete_works_in_place)
{
    QTemporaryDir dir;
    const QString path = twoItems(dir);
    // pathFor swaps the extension, whatever its case, for an upper-case .PFL.
    EXPECT_EQ(ProfileFile::pathFor(u"/a/b/adres.lx3"_qs), u"/a/b/adres.PFL"_qs);
    ProfileFile f(path);
    ASSERT_TRUE(f.read());
    EXPECT_EQ(f.fileId(), 77);
    ASSERT_EQ(f.items().size(), 2u);
    EXPECT_EQ(f.items()[0].name, u"Etiket A"_qs);
    EXPECT_EQ(f.items()[0].extra[0], 12);
    EXPECT_EQ(f.items(2).size(), 1u);
    EXPECT_EQ(f.payload(f.items(2)[0]), QByteArrayLiteral("xyz"));

    const qint64 size = QFile(path).size();
    // The file size stays the same: the removed item is marked unused in place.
    ASSERT_TRUE(f.remove(f.items(1)[0]));
    EXPECT_EQ(QFile(path).size(), size);
    ProfileFile again(path);
    ASSERT_TRUE(again.read());
    ASSERT_EQ(again.items().size(), 1u);
    EXPECT_EQ(again.items()[0].name, u"Lijst"_qs);
    // The removed item is counted as unused and no longer listed.
    EXPECT_EQ(again.unusedCount(), 1);
    EXPECT_EQ(again.payload(again.items()[0]), QByteArrayLiteral("xyz"));
}

TEST(ProfileFile, damaged_positions_and_sizes_are_refused_before_reading)
{
    QTemporaryDir dir;
    const QString path = twoItems(dir);
    const QByteArray good = contents(path);
    // The first item header starts right after the file header. The second starts after the first
    // item header and its 10-byte payload.
    const qint64 first = ProfileFile::kHeaderSize;
    const qint64 second = first + ProfileFile::kItemSize + 10;
    const struct
    {
        const char* what;
        qint64 offset; // -1: cut the file to `value` bytes
        quint32 value;
    } cases[] = {
        {"data position beyond the end", first + 32, 0x7fffff00},
        {"data position inside the item header", first + 32, quint32(first)},
        {"block beyond the end", first + 24, 0xfffffff0},
        {"data larger than its block", first + 28, 11},
        {"second block beyond the end", second + 24, 4},
        {"unknown kind", second + 36, 99},
        {"header cut short", -1, 100},
        {"item header cut short", -1, quint32(second + 40)},
        {"newer version", 4, 9},
    };
    // Each case either patches one little-endian value in a good file or cuts the file short. As
    // the case names show, the item header has the block size at 24, the data size at 28, the data
    // position at 32 and the kind at 36. The file header has the version at 4.
    for (const auto& c : cases) {
        QByteArray bad = good;
        if (c.offset < 0)
            bad.truncate(c.value);
        else
            qToLittleEndian<quint32>(c.value, bad.data() + c.offset);
        overwrite(path, bad);
        ProfileFile f(path);
        QString error;
        EXPECT_FALSE(f.read(&error)) << c.what;
        // Every damaged file must fail read() with a message that names the profile file.
        EXPECT_TRUE(error.contains(u"profiel bestand (.PFL)"_qs)) << c.what;
    }
}

TEST(ProfileFile, a_failed_save_leaves_the_file_as_it_was)
{
    QTemporaryDir dir;
    const QString path = twoItems(dir);
    const QByteArray before = contents(path);
    // Only the folder loses write permission, so no new file can be created next to the existing
    // one.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    ProfileFile f(path);
    ASSERT_TRUE(f.read());
    QString error;
    const bool saved = f.append(77, item(3, u"Weergave"_qs), QByteArray(50, 'v'), &error);
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (saved)
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    // The failed append reports its error and leaves the bytes on disk as they were.
    EXPECT_TRUE(error.startsWith(u"Profiel niet kunnen bewaren!"_qs));
    EXPECT_EQ(contents(path), before);
}

TEST(ProfileFile, compaction_keeps_the_items_in_use_with_their_data)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"c.PFL"_qs);
    ProfileFile f(path);
    // Twelve items cycle through kinds 1 to 3. Item i has 100 + i bytes of one letter, so P11
    // holds 111 bytes of 'l'.
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(f.append(5, item(1 + i % 3, QStringLiteral("P%1").arg(i)),
                             QByteArray(100 + i, char('a' + i))));
    const std::vector<ProfileItem> all = f.items();
    for (const ProfileItem& i : all)
        if (i.name != u"P0"_qs && i.name != u"P11"_qs)
            ASSERT_TRUE(f.remove(i));
    ASSERT_TRUE(f.read());
    EXPECT_TRUE(f.wantsCompaction());
    ASSERT_TRUE(f.compact());
    ProfileFile again(path);
    ASSERT_TRUE(again.read());
    EXPECT_EQ(again.unusedCount(), 0);
    ASSERT_EQ(again.items().size(), 2u);
    EXPECT_EQ(again.items()[0].name, u"P0"_qs);
    EXPECT_EQ(again.items()[1].name, u"P11"_qs);
    EXPECT_EQ(again.payload(again.items()[1]), QByteArray(111, 'l'));
    // After compaction the file is exactly the header, two item headers and the two payloads of
    // 100 and 111 bytes, with no unused space left.
    EXPECT_EQ(QFile(path).size(),
              ProfileFile::kHeaderSize + 2 * ProfileFile::kItemSize + 100 + 111);
}

TEST(ProfileFile, the_last_used_number_follows_deletions)
{
    AddressFileHeader h;
    const struct
    {
        int kind, stored, deleted, want;
    } cases[] = {
        {1, 3, 1, 2}, // an item before it: one lower
        {1, 3, 3, 0}, // the item itself: none
        {1, 3, 4, 3}, // an item after it: unchanged
        {8, 2, 1, 1}, // list print forms keep theirs in another byte
        {4, 2, 1, 0}, // remembered selections keep none
    };
    // Deleting an item numbered below the stored one lowers the number by one. Deleting that very
    // item clears it to 0, and deleting a later one leaves it unchanged. Kind 4 keeps no number at
    // all.
    for (const auto& c : cases) {
        ProfileFile::setLastUsed(h, c.kind, c.stored);
        ProfileFile::forgetLastUsed(h, c.kind, c.deleted);
        EXPECT_EQ(ProfileFile::lastUsed(h, c.kind), c.want) << c.kind << " " << c.deleted;
    }
    ProfileFile::setLastUsed(h, 8, 5);
    // Kind 8 keeps its number in header byte 104.
    EXPECT_EQ(h.u8(104), 5);
    // Kind 7 was never set here, so it reads 0.
    EXPECT_EQ(ProfileFile::lastUsed(h, 7), 0);
}
