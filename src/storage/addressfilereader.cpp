#include "addressfilereader.h"

#include "core/addressfile.h"
#include "core/bytes.h"
#include "core/clock.h"
#include "core/dosdatetime.h"
#include "core/fieldtypes.h"
#include "core/loadbuffer.h"
#include "core/messagecatalogue.h"
#include "filecipher.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxRecordText = 16777214;

struct MaskedField
{
    int offset;
    int size;
    qint32 key;
};
constexpr int kMaxRecords = 4999999;
constexpr qint32 kWindowColour = qint32(0xFF000005); // the system window colour

/// Buffered forward reader over a device of known size. Every read is checked against the
/// bytes that are left, so a count from the file never causes a read past the end or a large
/// allocation.
class InputStream
{
public:
    explicit InputStream(QIODevice& dev) : m_dev(dev), m_size(dev.size()) {}

    qint64 pos() const { return m_bufPos + m_at; }
    qint64 size() const { return m_size; }
    qint64 remaining() const { return m_size - pos(); }
    bool atEnd() const { return remaining() <= 0; }
    bool failed() const { return m_ioError; }

    /// A pointer to the next n bytes (valid until the next call), nullptr when fewer remain.
    const uchar* take(qint64 n)
    {
        if (n < 0 || n > remaining())
            return nullptr;
        if (m_at + n > m_buf.size() && !fill(n))
            return nullptr;
        const uchar* p = reinterpret_cast<const uchar*>(m_buf.constData()) + m_at;
        m_at += n;
        return p;
    }
    /// Like take() without moving on.
    const uchar* peek(qint64 n)
    {
        const uchar* p = take(n);
        if (p)
            m_at -= n;
        return p;
    }
    bool read(uchar* dst, qint64 n)
    {
        const uchar* p = take(n);
        if (!p)
            return false;
        std::memcpy(dst, p, size_t(n));
        return true;
    }
    bool readI32(qint32* v)
    {
        const uchar* p = take(4);
        if (!p)
            return false;
        *v = le::i32(p);
        return true;
    }
    bool seek(qint64 to)
    {
        if (to < 0 || to > m_size)
            return false;
        if (to >= m_bufPos && to <= m_bufPos + m_buf.size()) {
            m_at = to - m_bufPos;
            return true;
        }
        if (!m_dev.seek(to))
            return false;
        m_buf.clear();
        m_bufPos = to;
        m_at = 0;
        return true;
    }
    /// All bytes from here to the end, in one buffer of their own.
    LoadBuffer takeRest()
    {
        const qint64 n = remaining();
        LoadBuffer out(size_t(qMax<qint64>(n, 1)));
        if (out.isNull()) {
            m_ioError = true;
            return out;
        }
        const qint64 buffered = qMin<qint64>(m_buf.size() - m_at, n);
        std::memcpy(out.data(), m_buf.constData() + m_at, size_t(buffered));
        qint64 got = buffered;
        m_buf.clear();
        m_bufPos += m_at + buffered;
        m_at = 0;
        while (got < n) {
            const qint64 r = m_dev.read(out.data() + got, n - got);
            if (r <= 0) {
                m_ioError = true;
                break;
            }
            got += r;
        }
        m_bufPos += got - buffered;
        return out;
    }
    /// Feeds the whole device through `auth`, the `holeSize` bytes at `holeAt` as zeros (they
    /// are handed out in `hole`), and comes back to where reading was.
    bool authenticateAll(FileCipher::Authenticator& auth, qint64 holeAt, qint64 holeSize,
                         QByteArray* hole)
    {
        // The device stands just behind the buffer.
        const qint64 resume = m_bufPos + m_buf.size();
        if (!m_dev.seek(0))
            return false;
        QByteArray chunk;
        for (qint64 done = 0; done < m_size;) {
            chunk.resize(qMin<qint64>(1 << 20, m_size - done));
            for (qint64 got = 0; got < chunk.size();) {
                const qint64 r = m_dev.read(chunk.data() + got, chunk.size() - got);
                if (r <= 0) {
                    m_ioError = true;
                    return false;
                }
                got += r;
            }
            const qint64 from = qMax(holeAt, done);
            const qint64 to = qMin(holeAt + holeSize, done + chunk.size());
            for (qint64 i = from; i < to; ++i) {
                hole->append(chunk[i - done]);
                chunk[i - done] = '\0';
            }
            auth.add(chunk);
            done += chunk.size();
        }
        return m_dev.seek(resume);
    }
    /// Goes back a few bytes that are still in the buffer.
    void unread(qint64 n) { m_at -= qMin(n, m_at); }

private:
    bool fill(qint64 need)
    {
        // Keep the unread tail, then read at least a full chunk behind it.
        const qint64 keep = m_buf.size() - m_at;
        QByteArray next;
        const qint64 want = qMax<qint64>(need, 1 << 20);
        next.reserve(keep + want);
        next.append(m_buf.constData() + m_at, keep);
        m_bufPos += m_at;
        m_at = 0;
        const qint64 toRead = qMin(want, m_size - (m_bufPos + keep));
        next.resize(keep + toRead);
        qint64 got = 0;
        while (got < toRead) {
            const qint64 r = m_dev.read(next.data() + keep + got, toRead - got);
            if (r <= 0) {
                m_ioError = true;
                break;
            }
            got += r;
        }
        next.resize(keep + got);
        m_buf = std::move(next);
        return m_buf.size() >= need;
    }

    QIODevice& m_dev;
    qint64 m_size;
    QByteArray m_buf;
    qint64 m_bufPos = 0; // file position of m_buf[0]
    qint64 m_at = 0;     // read position inside m_buf
    bool m_ioError = false;
};

// Every line of an option store starts with a tag of letters, a number and "#".
bool looksLikeOptionLines(const QString& text)
{
    static const QRegularExpression entry(QStringLiteral("^[A-Za-z]{1,4}[0-9]*#"));
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (!line.isEmpty() && !entry.match(line).hasMatch())
            return false;
    }
    return true;
}

class Reader
{
public:
    Reader(QIODevice& dev, const ReadOptions& opt) : m_in(dev), m_opt(opt) {}
    LoadResult run();

private:
    LoadResult fail(LoadError kind, const QString& detail);
    LoadResult damaged(const QString& detail) { return fail(LoadError::Damaged, detail); }
    bool readTextBlock(qint64 limit, QString* text, QString* error);
    template <int N> bool readBlock(FixedBlock<N>& block) { return m_in.read(block.data(), N); }
    bool plausibleHeader(const AddressFileHeader& h) const;
    bool readFieldTable(QString* error);
    RecoveryAnswer ask(int code, bool offsetInside) const;

    InputStream m_in;
    const ReadOptions& m_opt;
    std::unique_ptr<FileCipher> m_cipher;
    std::unique_ptr<AddressFile> m_file;
    bool m_anyGlobal = false;
};

LoadResult Reader::fail(LoadError kind, const QString& detail)
{
    LoadResult r;
    r.error = kind;
    if (m_in.failed() && kind == LoadError::Damaged)
        r.error = LoadError::IoError;
    r.message = detail;
    return r;
}

RecoveryAnswer Reader::ask(int code, bool offsetInside) const
{
    if (m_opt.ask)
        return m_opt.ask(code);
    return offsetInside ? RecoveryAnswer::Yes : RecoveryAnswer::Cancel;
}

bool Reader::readTextBlock(qint64 limit, QString* text, QString* error)
{
    qint32 n = 0;
    if (!m_in.readI32(&n)) {
        *error = QStringLiteral("tekstblok afgebroken");
        return false;
    }
    if (n <= 0) {
        text->clear();
        return true;
    }
    if (n > limit || n > m_in.remaining()) {
        *error = QStringLiteral("tekstblok van %1 bytes past niet in het bestand").arg(n);
        return false;
    }
    const uchar* p = m_in.take(n);
    *text = QString::fromUtf8(reinterpret_cast<const char*>(p), n);
    return true;
}

bool Reader::plausibleHeader(const AddressFileHeader& h) const
{
    const QDateTime now = m_opt.clock ? m_opt.clock->now() : QDateTime::currentDateTime();
    const QDateTime created = dosdatetime::toDateTime(h.created());
    const QDateTime changed = dosdatetime::toDateTime(h.changed());
    return h.fieldCount() >= 1 && h.fieldCount() <= 100 && h.recordCount() >= 1 &&
           h.recordCount() <= kMaxRecords && created.isValid() && created <= now &&
           changed.isValid() && changed >= created;
}

bool Reader::readFieldTable(QString* error)
{
    AddressFile& f = *m_file;
    const int n = f.header.fieldCount();
    const bool currentWriter = f.header.hasFlag(AddressFileHeader::kCurrentWriter);
    const bool currentLayout = f.header.hasFlag(AddressFileHeader::kCurrentFieldLayout);
    f.fields.clear();
    int barcodes = 0;
    for (int i = 1; i <= n; ++i) {
        FieldDef d;
        if (!m_in.read(d.data(), FieldDef::size) || !m_in.take(FieldDef::kTrailer)) {
            *error = QStringLiteral("velddefinitie %1 afgebroken").arg(i);
            return false;
        }
        const int type = d.type();
        if (type == 0 && !currentWriter && (d.flags1() & 0x08)) {
            quint8 f1 = d.flags1() | 0x04;
            if (d.value32() < 2)
                f1 &= ~0x08;
            d.setU8(FieldDef::Flags1Off, f1);
        }
        if (type == 24 && d.u8(FieldDef::Byte51Off) == 21 && !currentLayout)
            d.setU8(FieldDef::Byte51Off, 22);
        if (type == 40 || type == 41)
            d.setI32(FieldDef::Value36Off, 0);
        if ((type == 33 || type == 34) && (d.flags1() & 0x10) && !(d.flags2() & 0x50) &&
            d.i32(FieldDef::ColourOff) == kWindowColour) {
            d.setU8(FieldDef::Flags1Off, d.flags1() & ~0x10);
            d.setU8(FieldDef::Flags2Off, d.flags2() | 0x50);
        }
        if ((type == 30 || type == 31) && !(d.flags2() & 0x04))
            d.setU8(FieldDef::Flags2Off, d.flags2() | 0x24);
        if (d.isGlobal())
            m_anyGlobal = true;
        d.setI32(FieldDef::WorkValueOff, -1);
        f.fields.append(d);
        if (type == 38 && d.value36() == 1) {
            // The block belongs to the field only when it looks like barcode settings;
            // otherwise reading goes on as if it were absent.
            FieldTable::BarcodeBlock block;
            if (m_in.remaining() >= FieldTable::kBarcodeBlockSize) {
                m_in.read(block.data(), FieldTable::kBarcodeBlockSize);
                const qint32 count = block.i32(4);
                const qint32 fontSize = block.i32(20 + 32);
                if (count >= 0 && count <= 100 && fontSize >= -500 && fontSize <= 500) {
                    f.fields.setBarcode(i, block);
                    f.fields.at(i).setI32(FieldDef::WorkValueOff, barcodes++);
                } else {
                    m_in.unread(FieldTable::kBarcodeBlockSize);
                }
            }
        }
    }
    return true;
}

LoadResult Reader::run()
{
    m_file = std::make_unique<AddressFile>(m_opt.clock);
    AddressFile& f = *m_file;
    f.changeTracking = false;
    AddressFileHeader& h = f.header;

    if (m_in.size() < AddressFileHeader::size + 2)
        return fail(LoadError::NotAddressFile,
                    QStringLiteral("Geen adresbestand: het bestand is te kort."));
    m_in.read(h.data(), AddressFileHeader::size);
    {
        const uchar* w = m_in.take(2);
        f.formatWord = le::u16(w);
    }

    // Version and plausibility.
    int version = h.version();
    if (version < 1 || version > 16) {
        if (!plausibleHeader(h)) {
            LoadResult r =
                fail(LoadError::NotAddressFile,
                     QStringLiteral("Geen adresbestand (Bestandsversie= %1).").arg(version));
            r.implausibleVersion = version;
            return r;
        }
        version =
            dosdatetime::toDateTime(h.changed()) <= QDateTime(QDate(2018, 1, 1), QTime()) ? 15 : 16;
    }
    if (version < 15)
        return fail(LoadError::Unsupported,
                    QStringLiteral("Bestandsversie %1 wordt niet ondersteund; alleen versie 15 "
                                   "en 16 kunnen worden geopend.")
                        .arg(version));
    f.loadedVersion = version;
    const int n = h.fieldCount();
    if (n < 1 || n > FieldTable::kMaxFields)
        return damaged(QStringLiteral("ongeldig aantal velden (%1)").arg(n));
    const int storedSize = h.recordSize();
    if (storedSize < 4)
        return damaged(QStringLiteral("ongeldige recordgrootte (%1)").arg(storedSize));
    // The protection byte keeps the mode in bits 4..5 (and the second password in bit 6) so
    // that a save after lifting the protection can restore it.
    {
        const int mode = h.protectionMode();
        quint8 pb = h.protectionByte() & 0x0F;
        pb |= quint8(mode << 4);
        if (mode == 3 && (h.flags() & 0x04000000u))
            pb |= 0x40;
        h.setU8(AddressFileHeader::ProtectionOff, pb);
    }

    QString error;
    QString text;
    // File information (never encrypted).
    if (version >= 16) {
        if (!readTextBlock(m_in.remaining(), &text, &error))
            return damaged(QStringLiteral("bestandsinformatie: ") + error);
        f.fileInfo.SetText(text);
    } else {
        f.fileInfo.Clear();
        f.settings.setU8(21, 0);
    }

    // A protected file: check the password against the stored verifier before anything else.
    // A password line with a tag belongs to a file that asks for its password, whatever the
    // header says: the header is checked against the tag, not believed.
    const bool encrypted = h.isEncrypted();
    const QString passwordLine = f.fileInfo.GetData(0);
    const bool tagged =
        PasswordVerifier::looksLikeVerifier(passwordLine) && passwordLine.count(u'$') == 4;
    if (h.protectionMode() == 3 || encrypted || tagged) {
        if (version < 16 ||
            (!passwordLine.isEmpty() && !PasswordVerifier::looksLikeVerifier(passwordLine)))
            return fail(LoadError::ForeignProtection,
                        QStringLiteral("Dit bestand is beveiligd door een oudere versie van het "
                                       "programma en kan niet worden geopend: de sleutel van die "
                                       "versie is niet bekend."));
        if (!passwordLine.isEmpty()) {
            const auto verifier = PasswordVerifier::fromText(passwordLine, m_opt.minIterations);
            if (!verifier)
                return damaged(QStringLiteral("wachtwoordcontrole onleesbaar"));
            const std::optional<QString> password =
                m_opt.password ? m_opt.password() : std::optional<QString>();
            if (!password)
                return fail(LoadError::NeedsPassword, QStringLiteral("Bestand is beveiligd"));
            m_cipher = FileCipher::unlock(*password, *verifier);
            if (!m_cipher)
                return fail(LoadError::WrongPassword,
                            QStringLiteral("Toegang geweigerd, wachtwoord is niet correct"));
            // Files written before the tag existed are read as they are; they get it on the
            // next save.
            if (!verifier->tag.isEmpty()) {
                const qint64 tagEnd =
                    AddressFileHeader::size + 2 + 4 + qint64(passwordLine.toUtf8().size());
                const auto auth = m_cipher->authenticator();
                QByteArray hole;
                if (!m_in.authenticateAll(*auth, tagEnd - PasswordVerifier::kTagTextSize,
                                          PasswordVerifier::kTagTextSize, &hole))
                    return fail(LoadError::IoError, QStringLiteral("leesfout"));
                const QByteArray computed = auth->finish();
                if (hole != passwordLine.right(PasswordVerifier::kTagTextSize).toLatin1() ||
                    computed.size() != verifier->tag.size() ||
                    CRYPTO_memcmp(computed.constData(), verifier->tag.constData(),
                                  size_t(computed.size())) != 0)
                    return damaged(QStringLiteral("de controle van het beveiligde bestand is "
                                                  "mislukt: het is beschadigd of gewijzigd"));
            }
            f.fileInfo.SetData(verifier->toText(), 0);
        } else if (encrypted) {
            return damaged(QStringLiteral("versleuteld zonder wachtwoordcontrole"));
        }
    }

    // Settings blocks, each under its condition.
    bool ok = readBlock(f.settings) && readBlock(f.gridFont) && readBlock(f.listPrintSettings) &&
              readBlock(f.labelSettings) && m_in.read(f.labelLayout.data(), n <= 50 ? 600 : 1200);
    if (ok && h.hasFlag(AddressFileHeader::kLabelExtraPresent))
        ok = readBlock(f.labelExtraFont) && readBlock(f.labelExtraFields);
    if (ok && h.hasFlag(AddressFileHeader::kEmailPresent))
        ok = readBlock(f.emailSettings);
    if (ok && h.hasFlag(AddressFileHeader::kLabelGroupsPresent))
        ok = readBlock(f.labelGroups);
    if (!ok)
        return damaged(QStringLiteral("instellingen afgebroken"));
    if (h.hasFlag(AddressFileHeader::kPrintItemsPresent)) {
        qint32 one = 0, count = 0, itemSize = 0;
        if (!m_in.readI32(&one) || !m_in.readI32(&count) || !m_in.readI32(&itemSize))
            return damaged(QStringLiteral("opmaakregels afgebroken"));
        if (itemSize != PrintItem::size || count < 0 ||
            qint64(count) * PrintItem::size > m_in.remaining())
            return damaged(QStringLiteral("ongeldige lijst met opmaakregels"));
        f.printItems.resize(size_t(count));
        for (PrintItem& item : f.printItems)
            readBlock(item);
    }
    if (h.hasFlag(AddressFileHeader::kIndexPresent)) {
        qint32 countMinusOne = 0, options = 0, flags = 0;
        if (!m_in.readI32(&countMinusOne) || !m_in.readI32(&options) || !m_in.readI32(&flags))
            return damaged(QStringLiteral("indexblok afgebroken"));
        const qint64 count = qint64(countMinusOne) + 1;
        if (count < 0 || count * IndexItem::size > m_in.remaining())
            return damaged(QStringLiteral("ongeldig indexblok"));
        f.index.options = options;
        f.index.flags = quint32(flags) & ~0x0001u;
        f.index.items.resize(size_t(count));
        for (IndexItem& item : f.index.items)
            readBlock(item);
    }
    // The edit-screen font of older files has no name; they used 8 points.
    {
        FontRecord editFont = f.settings.editFont();
        if (editFont.name().isEmpty()) {
            const QDateTime changed = dosdatetime::toDateTime(h.changed());
            if (!changed.isValid() || changed < QDateTime(QDate(2021, 9, 1), QTime()))
                editFont.setPointSize(8);
            f.settings.setEditFont(editFont);
        }
    }

    // Field table.
    const qint64 fieldTableOffset = h.fieldTableOffset();
    const qint64 fieldTableBytes = qint64(n) * (FieldDef::size + FieldDef::kTrailer);
    if (fieldTableOffset > 0 && fieldTableOffset != m_in.pos()) {
        const bool inside = fieldTableOffset + fieldTableBytes <= m_in.size();
        switch (ask(500, inside)) {
        case RecoveryAnswer::Yes:
            if (!inside || !m_in.seek(fieldTableOffset))
                return damaged(QStringLiteral("Leesfout in header!"));
            break;
        case RecoveryAnswer::No:
            break;
        case RecoveryAnswer::Cancel:
            return damaged(QStringLiteral("Leesfout in header!"));
        }
    }
    if (!readFieldTable(&error))
        return damaged(error);
    const int newSize = f.fields.computeLayout();
    if (newSize > 65535)
        return damaged(QStringLiteral("recordindeling te groot"));

    // Per-field arrays.
    if (n >= 51) {
        if (!m_in.read(f.chosenCopy.data(), AddressFile::kChosenFieldsSize) ||
            !m_in.read(f.chosenPrint.data(), AddressFile::kChosenFieldsSize))
            return damaged(QStringLiteral("veldkeuzes afgebroken"));
    } else {
        std::memcpy(f.chosenCopy.data(), h.data() + AddressFileHeader::ChosenFieldsOff, 51);
        std::memcpy(f.chosenPrint.data(), f.listPrintSettings.data() + 104, 51);
    }
    h.setFlags(h.flags() | AddressFileHeader::kCurrentFieldLayout);

    // Option store. Its length is checked against what is left, never cut: a store that does
    // not fit is damage, and one that fits is read whole so that nothing is lost on save.
    if (encrypted) {
        qint32 n = 0;
        const uchar* p = m_in.readI32(&n) && n > 0 ? m_in.take(n) : nullptr;
        QByteArray plain;
        if (!p || !m_cipher->open(QByteArrayView(reinterpret_cast<const char*>(p), n),
                                  FileCipher::optionsAssociatedData(), &plain))
            return damaged(QStringLiteral("optiegegevens beschadigd"));
        text = QString::fromUtf8(plain);
    } else if (!readTextBlock(m_in.remaining(), &text, &error)) {
        return damaged(QStringLiteral("optiegegevens: ") + error);
    }
    // Older files kept this block scrambled in a way we cannot undo; such a block would come
    // out as noise, and saving would then lose the field names and settings for good.
    if (version < 16 && !looksLikeOptionLines(text))
        return fail(LoadError::Unsupported,
                    QStringLiteral("De instellingen van dit bestand (versie 15) zijn gecodeerd op "
                                   "een manier die niet bekend is; het bestand kan niet worden "
                                   "geopend."));
    f.options.LoadData(text);
    f.options.DelData(QStringLiteral("TOT"), -1);

    // Records.
    const qint64 recordsOffset = h.recordsOffset();
    if (recordsOffset != m_in.pos() &&
        (h.hasFlag(AddressFileHeader::kRecordsNotFollowing) || version == 1)) {
        const bool inside = recordsOffset > 0 && recordsOffset < m_in.size();
        switch (ask(501, inside)) {
        case RecoveryAnswer::Yes:
            if (!inside || !m_in.seek(recordsOffset))
                return damaged(QStringLiteral("Leesfouten in het bestand!"));
            break;
        case RecoveryAnswer::No:
            break;
        case RecoveryAnswer::Cancel:
            return damaged(QStringLiteral("Leesfouten in het bestand!"));
        }
    }
    // Non-text fields lose their text line; lines are handed out again as values are stored.
    for (int i = 1; i <= n; ++i) {
        FieldDef& d = f.fields.at(i);
        const bool keepsLine =
            fieldtypes::isTextLineType(d.type()) || (d.u8(FieldDef::Flags65Off) & 0x10);
        if (!keepsLine)
            d.setTextLine(0);
    }
    // Values move whenever a stored offset differs from the computed one, not only when the
    // record size changed.
    std::vector<LayoutMove> plan;
    bool moved = newSize != storedSize;
    for (int i = 1; i <= n; ++i) {
        const FieldDef& d = f.fields.at(i);
        const int size = d.fixedSize();
        if (size == 0)
            continue;
        plan.push_back({d.storedOffset(), d.memOffset(), size});
        if (d.storedOffset() != d.memOffset())
            moved = true;
    }
    // Fields whose values are masked in the fixed part of encrypted files, at their stored
    // offsets.
    std::vector<MaskedField> masked;
    if (encrypted)
        for (int i = 1; i <= n; ++i) {
            const FieldDef& d = f.fields.at(i);
            if (FileCipher::masksType(d.type()))
                masked.push_back({d.storedOffset(), d.fixedSize(), d.key()});
        }
    const qint32 stored = h.recordCount();
    if (stored < 0 || stored > kMaxRecords)
        return damaged(QStringLiteral("ongeldig aantal records (%1)").arg(stored));
    if (qint64(stored) * (storedSize + 4) > m_in.remaining())
        return damaged(QStringLiteral("%1 records passen niet in het bestand").arg(stored));
    // The rest of the file is read in one piece; records in the stored form borrow their
    // blocks from it instead of each getting an allocation.
    const qint64 restSize = m_in.remaining();
    LoadBuffer rest = m_in.takeRest();
    if (m_in.failed())
        return fail(LoadError::IoError, QStringLiteral("leesfout"));
    char* base = rest.data();
    qint64 at = 0;
    // One stored record at `at`: the fixed part, the text length, the text.
    // Returns the number of text lines, -1 for a record cut short, -2 for a damaged text.
    auto nextRecord = [&](TGegevens& rec) -> int {
        if (restSize - at < storedSize + 4)
            return -1;
        char* p = base + at;
        const qint32 len = le::i32(reinterpret_cast<const uchar*>(p) + storedSize);
        const qint64 textLen = qMax(len, 0);
        if (len > kMaxRecordText || textLen > restSize - at - storedSize - 4)
            return -2;
        const QByteArrayView text(p + storedSize + 4, textLen);
        if (encrypted) {
            // Sealed text with the stored fixed part as authenticated data; the masked values
            // in the fixed part use the block's nonce.
            QByteArray plain;
            if (textLen < FileCipher::kOverhead ||
                !m_cipher->open(text, QByteArrayView(p, storedSize), &plain))
                return -2;
            const QByteArrayView nonce = text.first(FileCipher::kNonceSize);
            for (const MaskedField& m : masked)
                if (m.offset + m.size <= storedSize)
                    m_cipher->mask(reinterpret_cast<uchar*>(p) + m.offset, m.size, nonce, m.key);
            rec.UpdateLeesGegevens(reinterpret_cast<const uchar*>(p), storedSize, newSize,
                                   moved ? &plan : nullptr, plain);
            at += storedSize + 4 + textLen;
            return rec.StrData().LineCount();
        }
        int lines = TGegevens::cleanLineCount(text);
        if (!moved && lines >= 0) {
            // Shift the fixed part over the length so that it runs into the text.
            std::memmove(p + 4, p, size_t(storedSize));
            rec.borrow(p + 4, storedSize, storedSize + textLen);
        } else {
            rec.UpdateLeesGegevens(reinterpret_cast<const uchar*>(p), storedSize, newSize,
                                   moved ? &plan : nullptr, text);
            lines = rec.StrData().LineCount();
        }
        at += storedSize + 4 + textLen;
        return lines;
    };
    auto problem = [](int code, const QString& what) {
        return code == -1 ? what + QStringLiteral(" afgebroken")
                          : QStringLiteral("tekst van ") + what + QStringLiteral(" is beschadigd");
    };
    f.records.reset(newSize);
    f.records.reserve(stored + 16);
    const std::bitset<256> fieldLines = f.fieldTextLines();
    // Lines 2..firstFree-1 all hold field values: a record with no more lines has no link.
    int firstFree = 2;
    while (firstFree < 256 && fieldLines.test(size_t(firstFree)))
        ++firstFree;
    for (qint32 r = 0; r < stored; ++r) {
        TGegevens rec(&f);
        const int lines = nextRecord(rec);
        if (lines < 0)
            return damaged(problem(lines, QStringLiteral("record %1").arg(r + 1)));
        if (lines >= firstFree)
            rec.FindMasterRecID(&fieldLines, lines);
        f.records.appendLoaded(std::move(rec));
    }
    if (stored < 1) {
        const int idx = f.records.AddRecord();
        f.records.RecordAt(idx).setRecID(0);
    }

    // Global values. A file that claims global fields may lack the record (older writers
    // left it out); then what follows must not be taken for it.
    const bool rowHeights = h.storageFlags() & AddressFileHeader::kRowHeightsPresent;
    const qint64 rowHeightBytes = 4 + 2 * qint64(f.records.recordCount());
    if (m_anyGlobal && at < restSize && !(rowHeights && restSize - at == rowHeightBytes)) {
        TGegevens& g = f.globals.Data();
        const int lines = nextRecord(g);
        if (lines < 0)
            return damaged(problem(lines, QStringLiteral("globale waarden")));
        g.detach();
        g.attr = TGegevens::kGlobalHolder;
    }
    if (rowHeights && restSize - at == rowHeightBytes) {
        const uchar* p = reinterpret_cast<const uchar*>(base + at);
        f.rowLineHeight = le::i32(p);
        for (int i = 1; i <= f.records.recordCount(); ++i)
            f.records.RecordAt(i).CelHoogte = le::i16(p + 4 + 2 * (i - 1));
        f.rowHeightsValid = true;
        at = restSize;
    }
    // Whatever is left is data this reader did not take in (most often records beyond a
    // record count that is too low): opening the file would let the next save drop it.
    if (rowHeights && !f.rowHeightsValid && restSize - at < rowHeightBytes)
        return damaged(QStringLiteral("de rijhoogten zijn afgebroken (%1 van %2 bytes)")
                           .arg(restSize - at)
                           .arg(rowHeightBytes));
    if (at < restSize)
        return damaged(QStringLiteral("na de gelezen gegevens staan nog %1 bytes (meer records "
                                      "dan de %2 in de kop?)")
                           .arg(restSize - at)
                           .arg(stored));
    f.records.setLoadBuffer(std::move(rest));
    if (m_in.failed())
        return fail(LoadError::IoError, QStringLiteral("leesfout"));

    // The model now describes the current layout.
    LoadResult result;
    result.layoutChanged = newSize != storedSize;
    h.setRecordSize(newSize);
    h.setRecordCount(f.records.recordCount());
    for (int i = 1; i <= n; ++i)
        f.fields.at(i).setStoredOffset(quint16(f.fields.at(i).memOffset()));
    f.records.RecordAt(0).Nieuw(newSize, true);
    if (!m_anyGlobal)
        f.globals.Clear();
    f.options.Purge(f.fields);
    f.changeTracking = true;
    result.file = std::move(m_file);
    result.cipher = std::move(m_cipher);
    return result;
}

QString withReason(LoadError kind, const QString& detail)
{
    if (kind == LoadError::Damaged)
        return QStringLiteral("Kan (ongeldig) bestand niet openen: ") + detail;
    if (kind == LoadError::IoError)
        return QStringLiteral("Kan bestand niet lezen: ") + detail;
    return detail;
}

} // namespace

LoadResult readAddressFile(QIODevice& device, const ReadOptions& options)
{
    Reader reader(device, options);
    LoadResult r = reader.run();
    if (!r.ok()) {
        r.file.reset();
        r.message = withReason(r.error, r.message);
    }
    return r;
}

LoadResult readAddressFile(const QByteArray& bytes, const ReadOptions& options)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readAddressFile(buffer, options);
}

LoadResult LoadAddressFile(const QString& path, const ReadOptions& options)
{
    const QString ext = QFileInfo(path).suffix().toUpper();
    LoadResult r;
    if (ext != u"LX3" && ext != u"LX4" && ext != u"BAK") {
        r.error = LoadError::NotAddressFile;
        r.message = QStringLiteral("Geen adresbestand (alleen .LX3, .LX4 en .BAK): %1").arg(path);
        return r;
    }
    // Opened without waiting (a named pipe would block the open for ever) and checked to be a
    // regular file before anything is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        r.error = LoadError::IoError;
        r.message = e == ENOENT ? QStringLiteral("Bestand niet gevonden: %1").arg(path)
                                : QStringLiteral("Kan bestand niet openen: %1 (%2)")
                                      .arg(path, systemErrorReason(e));
        return r;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        r.error = LoadError::NotAddressFile;
        r.message = QStringLiteral("Geen adresbestand: %1 is geen gewoon bestand.").arg(path);
        return r;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        r.error = LoadError::IoError;
        r.message = QStringLiteral("Kan bestand niet openen: %1").arg(path);
        return r;
    }
    return readAddressFile(file, options);
}
