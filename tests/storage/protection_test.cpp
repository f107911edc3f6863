#include "core/addressfile.h"
#include "storage/addressfilereader.h"
#include "storage/addressfilewriter.h"
#include "storage/basiclayout.h"
#include "core/clock.h"
#include "storage/protection.h"

#include <gtest/gtest.h>

namespace {

// Fast key derivation for tests; files keep the number they were made with.
constexpr int kIterations = 1000;
const FixedClock kClock(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 10)));

std::unique_ptr<AddressFile> addresses()
{
    auto f = makeBasicAddressFile(&kClock);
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
    r.passwordAgain = pw;
    return r;
}

LoadResult readWith(const QByteArray& bytes, std::optional<QString> password)
{
    ReadOptions o;
    o.clock = &kClock;
    o.password = [password] { return password; };
    return readAddressFile(bytes, o);
}

TEST(Protection, PasswordRules)
{
    auto f = addresses();
    EXPECT_EQ(applyProtection(*f, request(3, true, QStringLiteral("abc")), kIterations).messageCode, 361);
    ProtectionRequest mismatch = request(2, false, QStringLiteral("geheim"));
    mismatch.passwordAgain = QStringLiteral("geheime");
    EXPECT_EQ(applyProtection(*f, mismatch, kIterations).messageCode, 307);
    EXPECT_EQ(f->header.protectionMode(), 0); // nothing applied

    ProtectionRequest two = request(3, false, QStringLiteral("geheim"));
    two.fieldDefinitionPassword = true;
    two.fieldPassword = two.fieldPasswordAgain = QStringLiteral("ab");
    const ProtectionOutcome dropped = applyProtection(*f, two, kIterations);
    EXPECT_TRUE(dropped.applied);
    EXPECT_EQ(dropped.messageCode, 308);
    EXPECT_EQ(f->header.protectionMode(), 3);
    EXPECT_FALSE(f->header.flags() & 0x04000000u);
    EXPECT_TRUE(checkPassword(*f, QStringLiteral("geheim"), false));
    EXPECT_FALSE(checkPassword(*f, QStringLiteral("Geheim"), false));
    // The file keeps a verifier, never the password.
    EXPECT_FALSE(f->fileInfo.GetText().contains(QStringLiteral("geheim")));

    two.fieldPassword = two.fieldPasswordAgain = QStringLiteral("velden");
    ASSERT_TRUE(applyProtection(*f, two, kIterations).applied);
    EXPECT_TRUE(f->header.flags() & 0x04000000u);
    EXPECT_TRUE(checkPassword(*f, QStringLiteral("velden"), true));
    EXPECT_FALSE(checkPassword(*f, QStringLiteral("geheim"), true));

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
    o.cipher = p.cipher.get();
    const QByteArray bytes = addressFileBytes(*f, o);
    ASSERT_FALSE(bytes.isEmpty());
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
    EXPECT_EQ(readWith(bytes, std::nullopt).error, LoadError::NeedsPassword);

    // A changed byte in a record is damage, not a wrong password.
    QByteArray tampered = bytes;
    tampered[tampered.size() - 20] = char(tampered[tampered.size() - 20] ^ 0x01);
    EXPECT_EQ(readWith(tampered, QStringLiteral("zeer geheim")).error, LoadError::Damaged);

    // Saved again (as under a new name: new file ID) it still opens with the same password,
    // and each save seals with fresh nonces.
    SaveOptions again;
    again.cipher = ok.cipher.get();
    again.newIdentity = true;
    const QByteArray second = addressFileBytes(*ok.file, again);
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
    EXPECT_TRUE(bytes.contains("Geheimsma")); // not encrypted, only guarded
    EXPECT_EQ(readWith(bytes, QStringLiteral("dicht")).error, LoadError::WrongPassword);
    LoadResult r = readWith(bytes, QStringLiteral("open"));
    ASSERT_TRUE(r.ok());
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
    EXPECT_EQ(r.error, LoadError::ForeignProtection);
    EXPECT_TRUE(r.message.contains(QStringLiteral("oudere versie")));
}

TEST(Protection, EncryptedSaveNeedsTheCipher)
{
    auto f = addresses();
    ASSERT_TRUE(applyProtection(*f, request(3, true, QStringLiteral("geheim")), kIterations).applied);
    EXPECT_TRUE(addressFileBytes(*f).isEmpty()); // no cipher given: nothing is written
}

} // namespace
