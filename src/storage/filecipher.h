#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

/// A stored password verifier: salt and key-derivation settings plus the derived check value,
/// never the password itself. Kept as one text line in the file information block.
struct PasswordVerifier
{
    static constexpr int kDefaultIterations = 600000;
    int iterations = kDefaultIterations;
    QByteArray salt;  // 16 random bytes
    QByteArray check; // 32 bytes derived from the password and the salt

    /// "LXP1$" + iterations + "$" + salt + "$" + check (base64).
    QString toText() const;
    /// Nothing for a line that is not a verifier of this form.
    static std::optional<PasswordVerifier> fromText(const QString& line);
    /// Whether a line holds a verifier of this form (the prefix is enough).
    static bool looksLikeVerifier(const QString& line);
};

/// The encryption of a protected file, unlocked with its password.
///
/// Text blocks are sealed with AES-256-GCM, each with a fresh random nonce stored in front of
/// it and the record's fixed part as authenticated data, so a block cannot be read without
/// the password nor changed or moved unnoticed. Values inside the fixed part that must keep
/// their size are XORed with an AES-CTR keystream derived from the record's nonce and the
/// field's key: unique per record, field and save.
class FileCipher final
{
public:
    static constexpr int kNonceSize = 12;
    static constexpr int kTagSize = 16;
    static constexpr int kOverhead = kNonceSize + kTagSize;

    ~FileCipher();
    FileCipher(const FileCipher&) = delete;
    FileCipher& operator=(const FileCipher&) = delete;

    /// A new verifier (random salt) and the cipher for `password`.
    static std::pair<PasswordVerifier, std::unique_ptr<FileCipher>>
    create(const QString& password, int iterations = PasswordVerifier::kDefaultIterations);
    /// The cipher when `password` matches the verifier; nullptr for a wrong password.
    static std::unique_ptr<FileCipher> unlock(const QString& password, const PasswordVerifier& v);
    /// Whether `password` matches (without keeping a cipher).
    static bool matches(const QString& password, const PasswordVerifier& v);

    /// nonce + ciphertext + tag, with a fresh nonce or the given one (12 bytes, never used
    /// twice with this key).
    QByteArray seal(QByteArrayView plain, QByteArrayView associated,
                    QByteArrayView nonce = {}) const;
    /// False when the block is too short, was changed, or belongs elsewhere.
    bool open(QByteArrayView sealed, QByteArrayView associated, QByteArray* plain) const;
    /// XORs `size` bytes at `p` with the keystream of (nonce, fieldKey); applying it twice
    /// gives the bytes back.
    void mask(uchar* p, int size, QByteArrayView nonce, qint32 fieldKey) const;
    static QByteArray randomNonce();
    /// Types whose fixed-part values are masked in encrypted files: date, time, postcode.
    static bool masksType(int type) { return type == 33 || type == 34 || type == 37; }
    /// Authenticated data of the option store's block.
    static QByteArrayView optionsAssociatedData() { return "opties"; }

private:
    FileCipher() = default;
    static std::unique_ptr<FileCipher> fromKeyMaterial(const QByteArray& material);

    QByteArray m_key;     // AES-256-GCM key for blocks
    QByteArray m_maskKey; // AES-256 key for the fixed-part keystream
};
