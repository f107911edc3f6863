/*
 * Turns a protection request into header flags, a protection byte and password verifier lines in
 * the file info, and later checks typed passwords against those verifiers. applyProtection
 * validates the main password before touching the file, so codes 361 and 307 leave the file
 * unchanged, while code 308 still applies everything but the second password. setMode is the one
 * place that rewrites the mode bits and the second-password flag. liftProtection clears only the
 * header flags and leaves the protection byte for the next save.
 */
#include "protection.h"

#include "core/addressfile.h"

namespace {

constexpr quint32 kSecondPassword = 0x04000000;
constexpr int kPasswordLine = 0;
constexpr int kFieldPasswordLine = 3;
constexpr int kMaxPassword = 100;

void setMode(AddressFile& f, int mode, bool second)
{
    // The mode bits and the second-password flag are both cleared first, so no earlier mode or
    // flag lingers.
    quint32 flags = f.header.flags() & ~(AddressFileHeader::kProtectionMask | kSecondPassword);
    flags |= quint32(mode) & AddressFileHeader::kProtectionMask;
    if (second)
        flags |= kSecondPassword;
    f.header.setFlags(flags);
}

} // namespace

ProtectionOutcome applyProtection(AddressFile& f, const ProtectionRequest& r, int iterations)
{
    ProtectionOutcome out;
    if (r.mode <= 0 || r.mode > 3) {
        // No protection: passwords, encryption and mode go.
        f.fileInfo.SetData(QString(), kPasswordLine);
        f.fileInfo.SetData(QString(), kFieldPasswordLine);
        f.fileInfo.Purge(0);
        setMode(f, 0, false);
        f.header.setU8(AddressFileHeader::ProtectionOff, 0);
        out.applied = true;
        return out;
    }
    // This check runs before the confirmation check, so a short password that also does not match
    // reports 361.
    if (r.encrypt && r.password.size() < 4) {
        out.messageCode = 361;
        return out;
    }
    if (r.password.isEmpty() || r.password != r.passwordAgain || r.password.size() > kMaxPassword) {
        out.messageCode = 307;
        return out;
    }
    auto [verifier, cipher] = FileCipher::create(r.password, iterations);
    f.fileInfo.SetData(verifier.toText(), kPasswordLine);
    bool second = false;
    // Only mode 3 can have a second password. An invalid field password gives 308, but the main
    // protection is still applied, without the second password.
    if (r.mode == 3 && r.fieldDefinitionPassword) {
        if (r.fieldPassword.size() >= 3 && r.fieldPassword == r.fieldPasswordAgain &&
            r.fieldPassword.size() <= kMaxPassword) {
            auto [fieldVerifier, unused] = FileCipher::create(r.fieldPassword, iterations);
            f.fileInfo.SetData(fieldVerifier.toText(), kFieldPasswordLine);
            second = true;
        } else {
            out.messageCode = 308;
        }
    }
    if (!second) {
        f.fileInfo.SetData(QString(), kFieldPasswordLine);
        f.fileInfo.Purge(kPasswordLine + 1);
    }
    setMode(f, r.mode, second);
    // Example: mode 3 with a second password gives 0x30 | 0x40 = 0x70, with kEncrypted added when
    // encrypting.
    quint8 byte = quint8(r.mode << 4);
    if (second)
        byte |= 0x40;
    if (r.encrypt)
        byte |= AddressFileHeader::kEncrypted;
    f.header.setU8(AddressFileHeader::ProtectionOff, byte);
    out.applied = true;
    // Also without encryption: a file that asks for its password is saved with a tag under
    // this key.
    out.cipher = std::move(cipher);
    return out;
}

bool checkPassword(const AddressFile& f, const QString& password, bool fieldDefinitions,
                   int minIterations)
{
    const bool second = fieldDefinitions && (f.header.flags() & kSecondPassword);
    const auto v = PasswordVerifier::fromText(
        f.fileInfo.GetData(second ? kFieldPasswordLine : kPasswordLine), minIterations);
    // A verifier text that fromText rejects makes every password fail.
    return v && FileCipher::matches(password, *v);
}

void liftProtection(AddressFile& f)
{
    // The protection byte keeps the mode (bits 4..5); the writer restores it from there.
    f.header.setFlags(f.header.flags() & ~(AddressFileHeader::kProtectionMask | kSecondPassword));
}
