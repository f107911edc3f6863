/*
 * Builds address files in memory, serializes them with addressFileBytes or SaveAddressFile and
 * reads them back with readAddressFile or LoadAddressFile. The round trips check header offsets
 * and flags, optional sections, selection-only and renumbered saves, backups on save and the basic
 * file's layout. Reader and writer share one fixed clock so that time stamps do not vary between
 * runs. A final test uses Lx3Builder to produce an old-version file whose option block is
 * overwritten, and expects the reader to refuse it.
 */
#include "core/addressfile.h"
#include "storage/addressfilereader.h"
#include "storage/addressfilewriter.h"
#include "storage/basiclayout.h"
#include "core/bytes.h"
#include "core/clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const FixedClock kClock(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 10)));

// The basic file already holds one record, so records - 1 are added; the names are 1-based, so
// basicWith(3) gives "Naam 1" to "Naam 3".
std::unique_ptr<AddressFile> basicWith(int records)
{
    auto f = makeBasicAddressFile(&kClock);
    for (int i = 1; i < records; ++i)
        f->records.InitNewRecord(f->records.AddRecord(), true);
    for (int i = 1; i <= records; ++i)
        f->records.RecordAt(i).SetVeldStr(basiclayout::Naam, QStringLiteral("Naam %1").arg(i));
    return f;
}

// A failed read is reported through the reader's own message while the test keeps running.
std::unique_ptr<AddressFile> reread(const QByteArray& bytes)
{
    ReadOptions options;
    options.clock = &kClock;
    LoadResult r = readAddressFile(bytes, options);
    EXPECT_TRUE(r.ok()) << r.message.toStdString();
    return std::move(r.file);
}

// The offsets are read back from the header itself, so the test catches a writer that fills them
// in from an estimate made before the option store grew.
TEST(Writer, HeaderCarriesTheTrueOffsets)
{
    auto f = basicWith(3);
    // A big option store moves the records well past any estimate.
    for (int i = 0; i < 500; ++i)
        f->options.SetData(QStringLiteral("ALG"), i, QString(40, u'x'));
    const QByteArray bytes = addressFileBytes(*f);
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qint32 fieldTable = le::i32(b + AddressFileHeader::FieldTableOffsetOff);
    const qint32 records = le::i32(b + AddressFileHeader::RecordsOffsetOff);
    // The field table starts with the key of field 1, and the low byte at +8 is its type, 36 as in
    // the basic layout.
    EXPECT_EQ(le::i32(b + fieldTable), f->fields.at(1).key());
    EXPECT_EQ(le::i32(b + fieldTable + 8) & 0xFF, 36); // the first field's type byte
    EXPECT_EQ(le::i32(b + records + f->recordSize() + 4 + 0), le::i32(b + records + f->recordSize() + 4))
        << "sanity";
    EXPECT_EQ(le::i32(b + records), f->records.RecordAt(1).RecID());
    EXPECT_FALSE(le::u32(b + AddressFileHeader::FlagsOff) & AddressFileHeader::kRecordsNotFollowing);
    auto back = reread(bytes);
    EXPECT_EQ(back->options.count(), f->options.count());
}

// With every quick-search column bit set, the writer must keep all of them; the protection byte
// 0x20 must come back as protection mode 2 with no encryption.
TEST(Writer, KeepsTheWholeQuickSearchColumnAndRestoresProtection)
{
    auto f = basicWith(1);
    // Column 0xFF: all of bits 6..13, bit 12 among them.
    f->header.setFlags(f->header.flags() | AddressFileHeader::kQuickSearchColumnMask);
    f->header.setU8(AddressFileHeader::ProtectionOff, 0x20); // lifted read-only protection
    auto back = reread(addressFileBytes(*f));
    EXPECT_EQ(back->header.flags() & AddressFileHeader::kQuickSearchColumnMask,
              AddressFileHeader::kQuickSearchColumnMask);
    EXPECT_EQ(back->header.protectionMode(), 2);
    EXPECT_FALSE(back->header.isEncrypted());
}

// Each optional section's flag is set only when its data is present; a single index entry counts
// as absent.
TEST(Writer, OptionalSectionsFollowTheirConditions)
{
    auto f = basicWith(1);
    f->options.SetData(QStringLiteral("XSV"), 3, QStringLiteral("extra"));
    f->labelExtraFields.setU8(0, 7);
    f->emailSettings.setU32(20, 1);
    f->emailSettings.setU32(0, 99);
    f->printItems.resize(2);
    f->printItems[1].setU8(0, 4);
    f->index.items.resize(1); // a single index entry is not written
    const QByteArray bytes = addressFileBytes(*f);
    auto back = reread(bytes);
    const quint32 flags = back->header.flags();
    EXPECT_TRUE(flags & AddressFileHeader::kLabelExtraPresent);
    EXPECT_TRUE(flags & AddressFileHeader::kEmailPresent);
    EXPECT_TRUE(flags & AddressFileHeader::kPrintItemsPresent);
    EXPECT_FALSE(flags & AddressFileHeader::kIndexPresent);
    EXPECT_EQ(back->labelExtraFields.u8(0), 7);
    EXPECT_EQ(back->emailSettings.u32(0), 99u);
    ASSERT_EQ(back->printItems.size(), 2u);
    EXPECT_EQ(back->printItems[1].u8(0), 4);
    // Writing the reread file again gives the same bytes, so reading and writing lose nothing.
    EXPECT_EQ(addressFileBytes(*back), bytes);
}

// Records 2 and 4 are selected; the partial file has two records with IDs 0 and 1, its next ID is
// 2, and the second one is "Naam 4". The records in memory are not touched.
TEST(Writer, SelectionOnlyAndRenumbering)
{
    auto f = basicWith(5);
    f->records.RecordAt(2).SetSelected(true);
    f->records.RecordAt(4).SetSelected(true);
    SaveOptions selection;
    selection.selectionOnly = true;
    auto part = reread(addressFileBytes(*f, selection));
    ASSERT_EQ(part->records.recordCount(), 2);
    EXPECT_EQ(part->records.RecordAt(2).RecID(), 1);
    EXPECT_EQ(part->header.nextId(), 2u);
    EXPECT_EQ(part->records.RecordAt(2).StrDirect(basiclayout::Naam), QStringLiteral("Naam 4"));
    EXPECT_EQ(f->records.RecordAt(4).RecID(), 3); // the records in memory keep their IDs

    // Renumbering moves links and link definitions to the new IDs.
    f->records.removeAt(1); // IDs are now 1..4
    f->fields.at(basiclayout::Plaats).setU8(FieldDef::Flags3Off, FieldDef::kMasterBit);
    f->records.RecordAt(3).SetMasterRec(4, basiclayout::Plaats);
    f->options.SetData(QStringLiteral("LNK"), 4, QStringLiteral("definitie"));
    SaveOptions renumber;
    renumber.renumber = true;
    auto back = reread(addressFileBytes(*f, renumber));
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(back->records.RecordAt(i).RecID(), i - 1);
    EXPECT_EQ(back->header.nextId(), 4u);
    EXPECT_EQ(back->records.RecordAt(3).MasterRecID(basiclayout::Plaats), 3);
    EXPECT_EQ(back->options.value(QStringLiteral("LNK"), 3), QStringLiteral("definitie"));
    EXPECT_TRUE(back->options.value(QStringLiteral("LNK"), 4).isEmpty());
}

// The second save copies the previous bytes to Adressen.BAK, leaves no Adressen.LX0 behind and
// marks the saved records with kChangedSaved.
TEST(Writer, SaveKeepsABackupAndFailsWithoutTouchingTheTarget)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Adressen.LX3"));
    auto f = basicWith(2);
    ASSERT_TRUE(SaveAddressFile(*f, path).ok);
    QFile first(path);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray v1 = first.readAll();
    first.close();
    f->records.RecordAt(1).SetVeldStr(basiclayout::Plaats, QStringLiteral("Zwolle"));
    ASSERT_TRUE(SaveAddressFile(*f, path).ok);
    QFile bak(dir.filePath(QStringLiteral("Adressen.BAK")));
    ASSERT_TRUE(bak.open(QIODevice::ReadOnly));
    EXPECT_EQ(bak.readAll(), v1);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Adressen.LX0"))));
    EXPECT_TRUE(f->records.RecordAt(1).attr & TGegevens::kChangedSaved);

    // A save that cannot make its temporary file (a full disk or a read-only folder) fails
    // and leaves the file as it was.
    f->records.RecordAt(1).SetVeldStr(basiclayout::Plaats, QStringLiteral("Ede"));
    SaveOptions failing;
    // The hook vetoes the OpenTemp step, so the save fails with a message and the file on disk
    // still holds "Zwolle".
    failing.beforeStep = [](SaveStep s) { return s != SaveStep::OpenTemp; };
    const SaveResult r = SaveAddressFile(*f, path, failing);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.isEmpty());
    LoadResult still = LoadAddressFile(path);
    ASSERT_TRUE(still.ok());
    EXPECT_EQ(still.file->records.RecordAt(1).StrDirect(basiclayout::Plaats), QStringLiteral("Zwolle"));
}

// The basic file has nine fields and one empty record; the table pins each field's type, position
// and name.
TEST(Writer, LayoutOfTheBasicFile)
{
    auto f = makeBasicAddressFile(&kClock);
    ASSERT_EQ(f->fieldCount(), 9);
    EXPECT_EQ(f->records.recordCount(), 1);
    EXPECT_TRUE(f->records.RecordAt(1).IsLeeg());
    const struct
    {
        int field;
        int type, x, y;
        const char16_t* name;
    } expected[] = {{1, 36, 375, 105, u"Bewerkt op :"}, {3, 33, 410, 30, u"&Geb. Datum"},
                    {6, 0, 264, 74, u"&Plaats :"},      {8, 15, 100, 135, u"&E-mail :"},
                    {9, 7, 100, 166, u"&Opmerking :"}};
    for (const auto& e : expected) {
        const FieldDef& d = f->fields.at(e.field);
        EXPECT_EQ(d.type(), e.type) << e.field;
        EXPECT_EQ(d.u16(FieldDef::PosXOff), e.x) << e.field;
        EXPECT_EQ(d.u16(FieldDef::PosYOff), e.y) << e.field;
        EXPECT_EQ(f->fieldName(e.field), QString::fromUtf16(e.name));
    }
    EXPECT_EQ(f->options.GetKID(f->fields, 2, 4), QStringLiteral("Achternaam, Voornaam voorvoegsel"));
    EXPECT_EQ(f->fields.at(6).u8(FieldDef::AutoFillFieldOff), 5);
}

} // namespace

#include "lx3builder.h"

namespace {

// The option block of older files may be scrambled in a way that cannot be undone: such a
// file is refused instead of opening without its field names.
TEST(Reader, ScrambledOptionsOfVersion15AreRefused)
{
    // A version 15 file that reads normally before the change proves the later refusal comes from
    // the overwritten option bytes alone.
    Lx3Builder b;
    b.setVersion(15);
    const int naam = b.addField(Lx3Builder::Field(0).named(QStringLiteral("Naam")));
    b.addRecord(0).values = {{naam, QStringLiteral("Anna")}};
    QByteArray bytes = b.build();
    ASSERT_TRUE(reread(bytes));
    // Skips the four-byte length at the start of the option store, so the overwrite hits its
    // content.
    const qsizetype options = b.layout().optionStore + 4; // behind the length
    for (int i = 0; i < 4; ++i)
        bytes[options + i] = char(0x80 ^ i); // "KOL1" no more
    ReadOptions o;
    o.clock = &kClock;
    const LoadResult r = readAddressFile(bytes, o);
    // The reader answers Unsupported, and its message names version 15.
    EXPECT_EQ(r.error, LoadError::Unsupported);
    EXPECT_TRUE(r.message.contains(QStringLiteral("versie 15")));
}

} // namespace
