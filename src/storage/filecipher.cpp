/*
 * Turns a password into keys and uses them to protect a file. PBKDF2-HMAC-SHA-256 with the
 * verifier's salt and cost yields 96 bytes: a block key, a mask key and a check value. A password
 * is accepted only when its check value matches the verifier's. The resulting FileCipher seals and
 * opens text blocks with AES-256-GCM, masks fixed-size values with an AES-CTR keystream, and hands
 * out an HMAC authenticator whose key is derived from the block key. Key material is wiped once
 * the cipher holds what it needs.
 */
#include "filecipher.h"

#include "core/bytes.h"

#include <QStringList>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace {

// Every verifier line starts with this; looksLikeVerifier tests only for it, and fromText parses
// what follows it.
const QString kPrefix = QStringLiteral("LXP1$");
constexpr int kSaltSize = 16;
constexpr int kKeySize = 32;

// 96 bytes: block key, mask key, check value.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray pw = password.toUtf8();
    // 3 × 32 = 96 bytes; an empty result means the derivation failed, and unlock then treats the
    // password as wrong.
    QByteArray out(3 * kKeySize, '\0');
    if (PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), int(out.size()),
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        return {};
    return out;
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    // The size test comes first, and CRYPTO_memcmp takes the same time wherever the bytes differ.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

// Frees the OpenSSL context on every return path of seal, open and mask.
struct CipherCtx
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

const unsigned char* u(const char* p) { return reinterpret_cast<const unsigned char*>(p); }
unsigned char* u(char* p) { return reinterpret_cast<unsigned char*>(p); }

} // namespace

QString PasswordVerifier::toText() const
{
    // With 600000 iterations, a 16-byte salt (24 base64 characters) and a 32-byte check (44
    // characters) this gives "LXP1$600000$" + 24 characters + "$" + 44 characters; the tag is
    // never written here.
    return kPrefix + QString::number(iterations) + u'$' + QString::fromLatin1(salt.toBase64()) +
           u'$' + QString::fromLatin1(check.toBase64());
}

bool PasswordVerifier::looksLikeVerifier(const QString& line) { return line.startsWith(kPrefix); }

std::optional<PasswordVerifier> PasswordVerifier::fromText(const QString& line, int minIterations,
                                                           int maxIterations)
{
    if (!looksLikeVerifier(line))
        return std::nullopt;
    // Three parts without a tag, four when the stored line ends in one.
    const QStringList parts = line.mid(kPrefix.size()).split(u'$');
    if (parts.size() != 3 && parts.size() != 4)
        return std::nullopt;
    PasswordVerifier v;
    bool ok = false;
    // A non-numeric cost leaves ok false, which is rejected together with the size and cost bounds
    // below.
    v.iterations = parts[0].toInt(&ok);
    v.salt = QByteArray::fromBase64(parts[1].toLatin1());
    v.check = QByteArray::fromBase64(parts[2].toLatin1());
    if (parts.size() == 4) {
        // The text length is checked before decoding: 44 base64 characters decode to the 32 bytes
        // required below.
        if (parts[3].size() != kTagTextSize)
            return std::nullopt;
        v.tag = QByteArray::fromBase64(parts[3].toLatin1());
        if (v.tag.size() != kKeySize)
            return std::nullopt;
    }
    // Bounds keep a damaged or hostile line from costing minutes or nothing at all.
    if (!ok || v.iterations < qMax(1, minIterations) || v.iterations > maxIterations ||
        v.salt.size() != kSaltSize || v.check.size() != kKeySize)
        return std::nullopt;
    return v;
}

FileCipher::~FileCipher()
{
    OPENSSL_cleanse(m_key.data(), size_t(m_key.size()));
    OPENSSL_cleanse(m_maskKey.data(), size_t(m_maskKey.size()));
    OPENSSL_cleanse(m_authKey.data(), size_t(m_authKey.size()));
}

std::unique_ptr<FileCipher> FileCipher::fromKeyMaterial(const QByteArray& material)
{
    std::unique_ptr<FileCipher> c(new FileCipher);
    // Material layout: bytes 0–31 block key, 32–63 mask key, 64–95 check value.
    c->m_key = material.left(kKeySize);
    c->m_maskKey = material.mid(kKeySize, kKeySize);
    c->m_check = material.mid(2 * kKeySize, kKeySize);
    // The tag's key is derived from the block key, so that it costs no further rounds of the
    // slow derivation and no key serves two purposes.
    static constexpr char kLabel[] = "lumidex bestandscontrole";
    c->m_authKey = QByteArray(kKeySize, '\0');
    unsigned int len = 0;
    // HMAC-SHA-256 of the label under the block key; sizeof minus one leaves out the label's
    // terminating null.
    HMAC(EVP_sha256(), c->m_key.constData(), int(c->m_key.size()), u(kLabel), sizeof kLabel - 1,
         u(c->m_authKey.data()), &len);
    return c;
}

std::pair<PasswordVerifier, std::unique_ptr<FileCipher>> FileCipher::create(const QString& password,
                                                                            int iterations)
{
    PasswordVerifier v;
    v.iterations = iterations;
    v.salt = QByteArray(kSaltSize, '\0');
    RAND_bytes(u(v.salt.data()), kSaltSize);
    QByteArray material = derive(password, v.salt, iterations);
    // The last 32 bytes are the check value, the same bytes fromKeyMaterial stores as m_check.
    v.check = material.right(kKeySize);
    auto cipher = fromKeyMaterial(material);
    OPENSSL_cleanse(material.data(), size_t(material.size()));
    return {v, std::move(cipher)};
}

std::unique_ptr<FileCipher> FileCipher::unlock(const QString& password, const PasswordVerifier& v)
{
    QByteArray material = derive(password, v.salt, v.iterations);
    std::unique_ptr<FileCipher> cipher;
    // A wrong password gives other check bytes, so no cipher is made and nullptr is returned.
    if (!material.isEmpty() && sameBytes(material.right(kKeySize), v.check))
        cipher = fromKeyMaterial(material);
    OPENSSL_cleanse(material.data(), size_t(material.size()));
    return cipher;
}

bool FileCipher::matches(const QString& password, const PasswordVerifier& v)
{
    // This pays the full derivation cost, just like unlock; the cipher is discarded at once.
    return unlock(password, v) != nullptr;
}

bool FileCipher::belongsTo(const PasswordVerifier& v) const
{
    // Compares stored check values only, so no derivation is run.
    return sameBytes(m_check, v.check);
}

struct FileCipher::Authenticator::Context
{
    EVP_MAC* mac = nullptr;
    EVP_MAC_CTX* ctx = nullptr;
    bool ok = false;
    ~Context()
    {
        EVP_MAC_CTX_free(ctx);
        EVP_MAC_free(mac);
    }
};

FileCipher::Authenticator::Authenticator(const QByteArray& key) : m_ctx(new Context)
{
    // HMAC with SHA256 is requested through the provider API; any failure leaves ok false, after
    // which add does nothing and finish returns empty.
    m_ctx->mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    m_ctx->ctx = m_ctx->mac ? EVP_MAC_CTX_new(m_ctx->mac) : nullptr;
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digest, 0),
                                 OSSL_PARAM_construct_end()};
    m_ctx->ok =
        m_ctx->ctx && EVP_MAC_init(m_ctx->ctx, u(key.constData()), size_t(key.size()), params) == 1;
}

FileCipher::Authenticator::~Authenticator() = default;

void FileCipher::Authenticator::add(QByteArrayView bytes)
{
    // Empty views are skipped; once an update fails, all further bytes are ignored.
    if (m_ctx->ok && !bytes.isEmpty())
        m_ctx->ok = EVP_MAC_update(m_ctx->ctx, u(bytes.data()), size_t(bytes.size())) == 1;
}

QByteArray FileCipher::Authenticator::finish()
{
    QByteArray tag(kKeySize, '\0');
    size_t len = 0;
    if (!m_ctx->ok || EVP_MAC_final(m_ctx->ctx, u(tag.data()), &len, size_t(tag.size())) != 1 ||
        len != size_t(kKeySize))
        return {};
    // Clearing ok makes a second finish return empty, so a tag is produced only once.
    m_ctx->ok = false;
    return tag;
}

std::unique_ptr<FileCipher::Authenticator> FileCipher::authenticator() const
{
    return std::make_unique<Authenticator>(m_authKey);
}

QByteArray FileCipher::randomNonce()
{
    QByteArray n(kNonceSize, '\0');
    RAND_bytes(u(n.data()), kNonceSize);
    return n;
}

QByteArray FileCipher::seal(QByteArrayView plain, QByteArrayView associated,
                            QByteArrayView nonce) const
{
    // A nonce that is not 12 bytes is replaced by a random one. The output is nonce, then
    // ciphertext, then tag: 10 plain bytes give 12 + 10 + 16 = 38 bytes.
    QByteArray out = nonce.size() == kNonceSize ? nonce.toByteArray() : randomNonce();
    out.resize(kNonceSize + plain.size() + kTagSize);
    CipherCtx c;
    int len = 0;
    bool ok = EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, u(m_key.constData()),
                                 u(out.constData())) == 1;
    // Authenticated data goes in with a null output buffer and is not encrypted; an empty view is
    // skipped.
    ok = ok && (associated.isEmpty() ||
                EVP_EncryptUpdate(c.ctx, nullptr, &len, u(associated.data()),
                                  int(associated.size())) == 1);
    ok = ok && EVP_EncryptUpdate(c.ctx, u(out.data()) + kNonceSize, &len, u(plain.data()),
                                 int(plain.size())) == 1;
    // GCM adds no bytes at the end; the write position follows the ciphertext length just
    // returned.
    ok = ok && EVP_EncryptFinal_ex(c.ctx, u(out.data()) + kNonceSize + len, &len) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize,
                                   out.data() + kNonceSize + plain.size()) == 1;
    return ok ? out : QByteArray();
}

bool FileCipher::open(QByteArrayView sealed, QByteArrayView associated, QByteArray* plain) const
{
    // Fewer than 28 bytes cannot hold a nonce and a tag.
    if (sealed.size() < kOverhead)
        return false;
    const qsizetype n = sealed.size() - kOverhead;
    plain->resize(n);
    CipherCtx c;
    int len = 0;
    bool ok = EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, u(m_key.constData()),
                                 u(sealed.data())) == 1;
    ok = ok && (associated.isEmpty() ||
                EVP_DecryptUpdate(c.ctx, nullptr, &len, u(associated.data()),
                                  int(associated.size())) == 1);
    ok = ok && EVP_DecryptUpdate(c.ctx, u(plain->data()), &len,
                                 u(sealed.data()) + kNonceSize, int(n)) == 1;
    // The expected tag must be set before the final step, which fails when ciphertext,
    // authenticated data or tag differ.
    ok = ok && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize,
                                   const_cast<char*>(sealed.data()) + kNonceSize + n) == 1;
    ok = ok && EVP_DecryptFinal_ex(c.ctx, u(plain->data()) + len, &len) == 1;
    // On any failure the partly decrypted bytes are wiped, so no unverified plaintext is left in
    // plain.
    if (!ok) {
        OPENSSL_cleanse(plain->data(), size_t(plain->size()));
        plain->clear();
    }
    return ok;
}

void FileCipher::mask(uchar* p, int size, QByteArrayView nonce, qint32 fieldKey) const
{
    // Sizes of zero or less leave the bytes untouched.
    if (size <= 0)
        return;
    // The counter block: SHA-256 of the record's nonce and the field key, first 16 bytes.
    uchar keyBytes[4];
    // The field key is appended to the nonce as 4 little-endian bytes; the 32-byte digest starts
    // the counter, and CTR reads its first 16 bytes.
    le::setI32(keyBytes, fieldKey);
    QByteArray input(nonce.data(), nonce.size());
    input.append(reinterpret_cast<const char*>(keyBytes), 4);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(u(input.constData()), size_t(input.size()), digest);
    QByteArray stream(size, '\0');
    CipherCtx c;
    int len = 0;
    EVP_EncryptInit_ex(c.ctx, EVP_aes_256_ctr(), nullptr, u(m_maskKey.constData()), digest);
    // Encrypting zeros yields the bare keystream, and XORing it in twice restores the original
    // bytes.
    EVP_EncryptUpdate(c.ctx, u(stream.data()), &len, u(stream.constData()), size);
    for (int i = 0; i < size; ++i)
        p[i] ^= uchar(stream[i]);
}
