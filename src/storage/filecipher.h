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
    /// The key-derivation costs a file may ask for: around our own, so that a damaged or
    /// hostile file can neither make opening take minutes nor pass with a trivial cost.
    static constexpr int kMinIterations = 100000;
    static constexpr int kMaxIterations = 4 * kDefaultIterations;
    /// Length of the authentication tag's text (base64 of 32 bytes).
    static constexpr int kTagTextSize = 44;

    int iterations = kDefaultIterations;
    QByteArray salt;  // 16 random bytes
    QByteArray check; // 32 bytes derived from the password and the salt
    /// The authentication tag of the file the line was read from (32 bytes), empty for none.
    /// Only the stored line carries it; the writer puts a fresh one there on every save.
    QByteArray tag;

    /// "LXP1$" + iterations + "$" + salt + "$" + check (base64), without the tag.
    QString toText() const;
    /// Nothing for a line that is not a verifier of this form, or whose cost lies outside
    /// minIterations..maxIterations. The stored form may end in "$" + tag.
    static std::optional<PasswordVerifier> fromText(const QString& line,
                                                    int minIterations = kMinIterations,
                                                    int maxIterations = kMaxIterations);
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
    /// Whether this cipher was made from the password that `v` checks.
    bool belongsTo(const PasswordVerifier& v) const;

    /// A running authentication tag (HMAC-SHA-256 under a key of its own, derived from the
    /// file key) over the bytes of a protected file, so that nothing outside the sealed
    /// blocks can be changed, dropped or moved unnoticed either.
    class Authenticator final
    {
    public:
        explicit Authenticator(const QByteArray& key);
        ~Authenticator();
        Authenticator(const Authenticator&) = delete;
        Authenticator& operator=(const Authenticator&) = delete;
        void add(QByteArrayView bytes);
        /// The 32-byte tag; empty when the hash could not be computed.
        QByteArray finish();

    private:
        struct Context;
        std::unique_ptr<Context> m_ctx;
    };
    std::unique_ptr<Authenticator> authenticator() const;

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
    QByteArray m_authKey; // HMAC key of the file's authentication tag
    QByteArray m_check;   // the verifier's check value
};
