/*
 * Tests password protection of address files. applyProtection sets a protection mode, optional
 * encryption and password verifiers on an AddressFile, and checkPassword compares a candidate
 * against them. addressFileBytes writes the file, and readAddressFile reads it, asking for the
 * password through a callback. The reader reports failures as LoadError values such as
 * WrongPassword, NeedsPassword, ForeignProtection or Damaged. A fixed clock and a low iteration
 * count keep the runs stable and fast. The later tests clear protection bits, flip single bits,
 * strip the verifier tag or raise the stored cost, and check that each change is refused as damage
 * or leaves the read contents unchanged.
 */
#include "core/addressfile.h"
#include "storage/addressfilereader.h"
#include "storage/addressfilewriter.h"
#include "storage/basiclayout.h"
#include "core/clock.h"
#include "storage/protection.h"

#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Fast key derivation for tests; files keep the number they were made with.
constexpr int kIterations = 1000;
// A fixed time, so the files the tests make do not depend on when they run.
const FixedClock kClock(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 10)));

std::unique_ptr<AddressFile> addresses()
{
    auto f = makeBasicAddressFile(&kClock);
    // Adds a second record. Both records then get a name, birth date, postcode and two-line
    // remark, which the encryption test looks for in the output bytes.
    f->records.InitNewRecord(f->records.AddRecord(), true);
    using namespace basiclayout;
    for (int i = 1; i <= 2; ++i) {
        TGegevens& r = f->records.RecordAt(i);
        r.SetVeldStr(Naam, i == 1 ? QStringLiteral("Geheimsma, Joost") : QStringLiteral("Verborgen, Anna"));
        r.SetVeldStr(GebDatum, QStringLiteral("19500301"));
        r.SetVeldStr(Postcode, QStringLiteral("9876 ZX"));
        r.SetVeldStr(Opmerking, QStringLiteral("regel een\r\nregel twee"));
    }
    return f;
}

ProtectionRequest request(int mode, bool encrypt, const QString& pw)
{
    ProtectionRequest r;
    r.mode = mode;
    r.encrypt = encrypt;
    r.password = pw;
    // Both password entries match, so a request fails only on the rule a test sets up.
    r.passwordAgain = pw;
    return r;
}

LoadResult readWith(const QByteArray& bytes, std::optional<QString> password)
{
    ReadOptions o;
    o.clock = &kClock;
    // The callback returns the given password, or nullopt when none is given.
    o.password = [password] { return password; };
    // minIterations lowers the accepted cost floor to the test's count. Without it the reader
    // refuses these files, as the last test shows.
    o.minIterations = kIterations;
    return readAddressFile(bytes, o);
}

TEST(Protection, PasswordRules)
{
    auto f = addresses();
    // Mode 3 with encryption and a three-letter password is refused with code 361. Entries that
    // differ give 307.
    EXPECT_EQ(applyProtection(*f, request(3, true, QStringLiteral("abc")), kIterations).messageCode, 361);
    ProtectionRequest mismatch = request(2, false, QStringLiteral("geheim"));
    mismatch.passwordAgain = QStringLiteral("geheime");
    EXPECT_EQ(applyProtection(*f, mismatch, kIterations).messageCode, 307);
    // A refused request leaves the mode at 0.
    EXPECT_EQ(f->header.protectionMode(), 0); // nothing applied

    ProtectionRequest two = request(3, false, QStringLiteral("geheim"));
    two.fieldDefinitionPassword = true;
    two.fieldPassword = two.fieldPasswordAgain = QStringLiteral("ab");
    // A two-letter field-definition password is dropped: the file password is still applied, the
    // outcome reports code 308, and flag bit 0x04000000 stays clear.
    const ProtectionOutcome dropped = applyProtection(*f, two, kIterations);
    EXPECT_TRUE(dropped.applied);
    EXPECT_EQ(dropped.messageCode, 308);
    EXPECT_EQ(f->header.protectionMode(), 3);
    EXPECT_FALSE(f->header.flags() & 0x04000000u);
    EXPECT_TRUE(checkPassword(*f, QStringLiteral("geheim"), false, kIterations));
    // Passwords are case sensitive.
    EXPECT_FALSE(checkPassword(*f, QStringLiteral("Geheim"), false, kIterations));
    // The file keeps a verifier, never the password.
    EXPECT_FALSE(f->fileInfo.GetText().contains(QStringLiteral("geheim")));

    two.fieldPassword = two.fieldPasswordAgain = QStringLiteral("velden");
    ASSERT_TRUE(applyProtection(*f, two, kIterations).applied);
    // A longer field password is kept and sets that bit. The last argument of checkPassword picks
    // which of the two passwords is checked.
    EXPECT_TRUE(f->header.flags() & 0x04000000u);
    EXPECT_TRUE(checkPassword(*f, QStringLiteral("velden"), true, kIterations));
    EXPECT_FALSE(checkPassword(*f, QStringLiteral("geheim"), true, kIterations));

    // Mode 0 removes the protection and clears the stored verifier line.
    ASSERT_TRUE(applyProtection(*f, request(0, false, QString()), kIterations).applied);
    EXPECT_EQ(f->header.protectionMode(), 0);
    EXPECT_TRUE(f->fileInfo.GetData(0).isEmpty());
}

TEST(Protection, EncryptedFileHidesItsContentsAndOpensOnlyWithThePassword)
{
    auto f = addresses();
    ProtectionOutcome p = applyProtection(*f, request(3, true, QStringLiteral("zeer geheim")), kIterations);
    ASSERT_TRUE(p.applied && p.cipher);
    SaveOptions o;
    // The writer seals the file with the cipher from the outcome.
    o.cipher = p.cipher.get();
    const QByteArray bytes = addressFileBytes(*f, o);
    ASSERT_FALSE(bytes.isEmpty());
    // No record value, field name or the password appears anywhere in the saved bytes.
    for (const char* secret : {"Geheimsma", "Verborgen", "regel", "19500301", "9876", "Naam",
                               "Opmerking", "zeer geheim"})
        EXPECT_FALSE(bytes.contains(secret)) << secret;

    LoadResult ok = readWith(bytes, QStringLiteral("zeer geheim"));
    ASSERT_TRUE(ok.ok()) << ok.message.toStdString();
    ASSERT_TRUE(ok.cipher);
    const TGegevens& r = ok.file->records.RecordAt(2);
    EXPECT_EQ(r.VeldStr(basiclayout::Naam).toText(), QStringLiteral("Verborgen, Anna"));
    EXPECT_EQ(r.VeldStr(basiclayout::GebDatum).toText(), QStringLiteral("19500301"));
    EXPECT_EQ(r.VeldStr(basiclayout::Postcode).toText(), QStringLiteral("9876 ZX"));
    EXPECT_EQ(r.VeldStr(basiclayout::Opmerking).toText(), QStringLiteral("regel een\r\nregel twee"));
    EXPECT_EQ(ok.file->fieldName(basiclayout::Naam), QStringLiteral("&Naam :"));

    const LoadResult wrong = readWith(bytes, QStringLiteral("zeer geheim!"));
    EXPECT_EQ(wrong.error, LoadError::WrongPassword);
    EXPECT_EQ(wrong.message, QStringLiteral("Toegang geweigerd, wachtwoord is niet correct"));
    // When the callback gives no password, the read stops with NeedsPassword.
    EXPECT_EQ(readWith(bytes, std::nullopt).error, LoadError::NeedsPassword);

    // A changed byte in a record is damage, not a wrong password.
    QByteArray tampered = bytes;
    // Flipping the low bit of a byte 20 from the end, inside a record, makes the right password
    // read as Damaged, not WrongPassword.
    tampered[tampered.size() - 20] = char(tampered[tampered.size() - 20] ^ 0x01);
    EXPECT_EQ(readWith(tampered, QStringLiteral("zeer geheim")).error, LoadError::Damaged);

    // Saved again (as under a new name: new file ID) it still opens with the same password,
    // and each save seals with fresh nonces.
    SaveOptions again;
    again.cipher = ok.cipher.get();
    // newIdentity gives the copy a new file id, as when saved under a new name.
    again.newIdentity = true;
    const QByteArray second = addressFileBytes(*ok.file, again);
    // Fresh nonces make the bytes differ even though the contents are the same.
    EXPECT_NE(second, bytes);
    LoadResult reopened = readWith(second, QStringLiteral("zeer geheim"));
    ASSERT_TRUE(reopened.ok()) << reopened.message.toStdString();
    EXPECT_EQ(reopened.file->records.RecordAt(1).VeldStr(basiclayout::Naam).toText(),
              QStringLiteral("Geheimsma, Joost"));
}

TEST(Protection, PasswordWithoutEncryptionAndLiftingForTheSession)
{
    auto f = addresses();
    ASSERT_TRUE(applyProtection(*f, request(3, false, QStringLiteral("open")), kIterations).applied);
    const QByteArray bytes = addressFileBytes(*f);
    // Without encryption the record text is stored in the clear; only the password is asked for.
    EXPECT_TRUE(bytes.contains("Geheimsma")); // not encrypted, only guarded
    EXPECT_EQ(readWith(bytes, QStringLiteral("dicht")).error, LoadError::WrongPassword);
    LoadResult r = readWith(bytes, QStringLiteral("open"));
    ASSERT_TRUE(r.ok());
    // Lifting clears the mode for this session only. The saved file still carries mode 3 and still
    // needs the password.
    liftProtection(*r.file);
    EXPECT_EQ(r.file->header.protectionMode(), 0);
    LoadResult saved = readWith(addressFileBytes(*r.file), QStringLiteral("open"));
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.file->header.protectionMode(), 3);
}

TEST(Protection, FilesOfTheOlderProtectionAreRefusedForWhatTheyAre)
{
    auto f = addresses();
    ASSERT_TRUE(applyProtection(*f, request(3, false, QStringLiteral("open")), kIterations).applied);
    f->fileInfo.SetData(QStringLiteral("\u00a7\u00b1x7"), 0); // an older program's stored password
    const LoadResult r = readWith(addressFileBytes(*f), QStringLiteral("open"));
    // A stored password line in the older form is refused as ForeignProtection, with a message
    // that mentions the older version.
    EXPECT_EQ(r.error, LoadError::ForeignProtection);
    EXPECT_TRUE(r.message.contains(QStringLiteral("oudere versie")));
}

TEST(Protection, EncryptedSaveNeedsTheCipher)
{
    auto f = addresses();
    ASSERT_TRUE(applyProtection(*f, request(3, true, QStringLiteral("geheim")), kIterations).applied);
    // No cipher is given, so an encrypted file produces no bytes at all.
    EXPECT_TRUE(addressFileBytes(*f).isEmpty()); // no cipher given: nothing is written
}

// Everything that decides how a protected file is read, as text: what a changed byte must not
// alter without the file being refused.
QString snapshot(const AddressFile& f)
{
    // Mode, encryption flag and counts come first, then each field's name, type and width, then
    // each record's id, values and cell height, and last the options as hex.
    QString out = QStringLiteral("mode %1 enc %2 fields %3 records %4\n")
                      .arg(f.header.protectionMode())
                      .arg(f.header.isEncrypted())
                      .arg(f.fieldCount())
                      .arg(f.records.recordCount());
    for (int i = 1; i <= f.fieldCount(); ++i)
        out += QStringLiteral("%1 %2 %3\n")
                   .arg(f.fieldName(i))
                   .arg(f.fields.at(i).type())
                   .arg(f.fields.at(i).width());
    for (int r = 1; r <= f.records.recordCount(); ++r) {
        const TGegevens& rec = f.records.RecordAt(r);
        out += QString::number(rec.RecID());
        for (int i = 1; i <= f.fieldCount(); ++i)
            out += u'|' + rec.VeldStr(i).toText();
        out += QStringLiteral("|%1\n").arg(rec.CelHoogte);
    }
    out += f.options.SaveData().toHex();
    return out;
}

QByteArray encryptedAddresses(bool encrypt = true)
{
    auto f = addresses();
    // With encrypt false the file gets mode 3 and a password only. applyProtection still returns a
    // cipher in both cases, as the check below expects.
    ProtectionOutcome p =
        applyProtection(*f, request(3, encrypt, QStringLiteral("zeer geheim")), kIterations);
    EXPECT_TRUE(p.applied && p.cipher);
    SaveOptions o;
    o.cipher = p.cipher.get();
    return addressFileBytes(*f, o);
}

TEST(Protection, ClearedProtectionBitsMakeTheFileDamagedNotPlain)
{
    const QByteArray bytes = encryptedAddresses();
    ASSERT_TRUE(readWith(bytes, QStringLiteral("zeer geheim")).ok());
    const struct
    {
        const char* name;
        std::function<void(QByteArray&)> change;
    } cases[] = {
        {"encrypted_flag", [](QByteArray& b) { b[123] = char(b[123] & ~0x01); }},
        {"mode", [](QByteArray& b) { b[44] = char(b[44] & ~0x03); }},
        {"mode_and_flag",
         [](QByteArray& b) {
             b[44] = char(b[44] & ~0x03);
             b[123] = char(b[123] & ~0x01);
         }},
        {"mode_1", [](QByteArray& b) { b[44] = char((b[44] & ~0x03) | 0x01); }},
    };
    // The cases clear the encrypted flag's low bit in byte 123 and the mode bits in byte 44, or
    // set mode 1. Each must read as Damaged with no file returned, never as a plain file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray changed = bytes;
        c.change(changed);
        const LoadResult r = readWith(changed, QStringLiteral("zeer geheim"));
        EXPECT_EQ(r.error, LoadError::Damaged) << r.message.toStdString();
        EXPECT_EQ(r.file, nullptr);
    }
    // The same for a file that only asks for its password.
    QByteArray guarded = encryptedAddresses(false);
    ASSERT_TRUE(readWith(guarded, QStringLiteral("zeer geheim")).ok());
    // Clearing the mode bits of a password-only file is also Damaged.
    guarded[44] = char(guarded[44] & ~0x03);
    EXPECT_EQ(readWith(guarded, QStringLiteral("zeer geheim")).error, LoadError::Damaged);
}

TEST(Protection, EveryChangedByteOfAnEncryptedFileIsRefusedOrChangesNothing)
{
    const QByteArray bytes = encryptedAddresses();
    const LoadResult original = readWith(bytes, QStringLiteral("zeer geheim"));
    ASSERT_TRUE(original.ok()) << original.message.toStdString();
    const QString expected = snapshot(*original.file);
    std::vector<qsizetype> accepted;
    // Flips the lowest and the highest bit of every byte in turn. An offset is recorded when the
    // read succeeds but its snapshot differs from the original.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        for (const uchar flip : {uchar(0x01), uchar(0x80)}) {
            QByteArray changed = bytes;
            changed[i] = char(uchar(changed[i]) ^ flip);
            const LoadResult r = readWith(changed, QStringLiteral("zeer geheim"));
            if (r.ok() && snapshot(*r.file) != expected)
                accepted.push_back(i);
        }
    }
    // Any recorded offset fails the test; the message gives their count, the first one and the
    // file size.
    EXPECT_TRUE(accepted.empty()) << accepted.size() << " changes gave other values, first at byte "
                                  << (accepted.empty() ? -1 : accepted.front()) << " of "
                                  << bytes.size();
}

TEST(Protection, AFileWrittenWithoutTheTagOpensOnceAndGetsItOnTheNextSave)
{
    const QByteArray tagged = encryptedAddresses();
    // The same file as written before the tag: the password line without "$" + tag.
    const qint32 infoSize = qint32(quint8(tagged[126]) | quint8(tagged[127]) << 8 |
                                   quint8(tagged[128]) << 16 | quint8(tagged[129]) << 24);
    const QByteArray info = tagged.mid(130, infoSize);
    const qsizetype lineEnd = info.indexOf("\r\n") < 0 ? info.size() : info.indexOf("\r\n");
    // The tag is "$" followed by kTagTextSize characters at the end of the first line of the
    // block. Removing those bytes gives the older, untagged form.
    const int cut = 1 + PasswordVerifier::kTagTextSize;
    QByteArray legacy = tagged;
    legacy.remove(130 + lineEnd - cut, cut);
    // Everything after the cut moved down by cut bytes, so every stored length or offset that
    // reaches past it is lowered by the same amount.
    auto shift = [&](int at) {
        qint32 v = qint32(quint8(legacy[at]) | quint8(legacy[at + 1]) << 8 |
                          quint8(legacy[at + 2]) << 16 | quint8(legacy[at + 3]) << 24);
        v -= cut;
        for (int k = 0; k < 4; ++k)
            legacy[at + k] = char((v >> (8 * k)) & 0xFF);
    };
    shift(126); // the block's length
    shift(40);  // records offset
    shift(116); // field table offset
    LoadResult old = readWith(legacy, QStringLiteral("zeer geheim"));
    ASSERT_TRUE(old.ok()) << old.message.toStdString();
    // The untagged file reads to the same snapshot as the tagged one.
    EXPECT_EQ(snapshot(*old.file), snapshot(*readWith(tagged, QStringLiteral("zeer geheim")).file));

    SaveOptions o;
    o.cipher = old.cipher.get();
    const QByteArray resaved = addressFileBytes(*old.file, o);
    // Resaving puts the tag back: the start of the block again holds four '$' characters.
    EXPECT_EQ(resaved.mid(130, 200).count('$'), 4);
    ASSERT_TRUE(readWith(resaved, QStringLiteral("zeer geheim")).ok());
    QByteArray changed = resaved;
    changed[123] = char(changed[123] & ~0x01);
    // With the tag back, clearing the encrypted flag is Damaged again.
    EXPECT_EQ(readWith(changed, QStringLiteral("zeer geheim")).error, LoadError::Damaged);
}

TEST(Protection, KeyDerivationCostOutsideTheSaneRangeIsDamageAtOnce)
{
    // Both costs are above the accepted range. Each must be refused as Damaged, and within two
    // seconds.
    for (const char* cost : {"100000000", "2400001"}) {
        auto f = addresses();
        ProtectionOutcome p =
            applyProtection(*f, request(3, true, QStringLiteral("zeer geheim")), kIterations);
        ASSERT_TRUE(p.applied);
        QString line = f->fileInfo.GetData(0);
        // The verifier line stores its cost after "LXP1$", so this replacement changes only the
        // cost.
        line.replace(QStringLiteral("LXP1$%1$").arg(kIterations),
                     QStringLiteral("LXP1$%1$").arg(QLatin1String(cost)));
        f->fileInfo.SetData(line, 0);
        SaveOptions o;
        o.cipher = p.cipher.get();
        const QByteArray bytes = addressFileBytes(*f, o);
        ASSERT_FALSE(bytes.isEmpty());
        QElapsedTimer timer;
        timer.start();
        const LoadResult r = readWith(bytes, QStringLiteral("zeer geheim"));
        EXPECT_EQ(r.error, LoadError::Damaged) << cost;
        EXPECT_LT(timer.elapsed(), 2000) << cost;
    }
    const QByteArray bytes = encryptedAddresses();
    // Our own cost is in range; the test cost is not, without the test's allowance.
    EXPECT_TRUE(PasswordVerifier::kMinIterations <= PasswordVerifier::kDefaultIterations &&
                PasswordVerifier::kDefaultIterations <= PasswordVerifier::kMaxIterations);
    // strict sets no minIterations, so the default floor applies and a file made with the test's
    // 1000 iterations is refused as Damaged.
    ReadOptions strict;
    strict.clock = &kClock;
    strict.password = [] { return std::optional<QString>(QStringLiteral("zeer geheim")); };
    EXPECT_EQ(readAddressFile(bytes, strict).error, LoadError::Damaged);
}

} // namespace
