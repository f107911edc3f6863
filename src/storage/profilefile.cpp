/*
 * Reads and writes the profile file kept beside an address file, and tracks in the address file's
 * header which profile of each kind was last used. read builds the in-memory item list from the
 * file and checks each item header before trusting its positions. append, remove and compact
 * change the file and then bring the list up to date: append and compact by a full read, remove by
 * editing the list directly. The file header holds an unused count at offset 12 and a used count
 * at offset 16, and each of these three methods rewrites them. payload fetches an item's data on
 * demand from the positions read stored.
 */
#include "profilefile.h"

#include "core/addressfileheader.h"
#include "core/ansi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>

namespace {

const QString kReadError = QStringLiteral("Fouten bij lezen profiel bestand (.PFL)!");

// Every integer in the file is a little-endian 32-bit word.
qint32 i32(const char* p)
{
    return qFromLittleEndian<qint32>(p);
}

void put32(char* p, quint32 v)
{
    qToLittleEndian<quint32>(v, p);
}

// Lays out an item header: five extra words at 0..19, then options, block, dataSize, dataPos and
// kind at 20..39, then the name at 40 in kMaxName + 1 = 44 bytes, 84 in all.
QByteArray itemBytes(const ProfileItem& item)
{
    QByteArray b(ProfileFile::kItemSize, '\0');
    for (int i = 0; i < 5; ++i)
        put32(b.data() + 4 * i, quint32(item.extra[size_t(i)]));
    put32(b.data() + 20, item.options);
    put32(b.data() + 24, item.block);
    put32(b.data() + 28, item.dataSize);
    put32(b.data() + 32, item.dataPos);
    put32(b.data() + 36, quint32(item.kind));
    ansi::writeShortText(reinterpret_cast<uchar*>(b.data()) + 40, ProfileFile::kMaxName + 1,
                         item.name);
    return b;
}

// Lets every error path set the optional message and return false in one statement; error may be
// null.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

QString ProfileFile::pathFor(const QString& addressFile)
{
    const QFileInfo info(addressFile);
    // "a.b.adr" gives "a.b.PFL" because completeBaseName drops only the last suffix; a name
    // without a suffix keeps its whole file name.
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(base + QStringLiteral(".PFL"));
}

QString ProfileFile::kindTitle(int kind)
{
    static const char* const titles[] = {"Etiket profielen",
                                         "Lijst afdrukken profielen",
                                         "Weergavenlijst & Bewerkscherm instellingen",
                                         "Onthoud(en) selectie",
                                         "Tekstuitvoer profielen",
                                         "Selecteren / Zoeken",
                                         "Opdrachten lijst printen",
                                         "Formulier afdrukken profielen"};
    return kind >= 1 && kind <= kKinds ? QString::fromUtf8(titles[kind - 1]) : QString();
}

// Kinds 4 and 7 have no header slot, and kind 8 uses 104 rather than following the 100 + kind
// pattern.
int ProfileFile::lastUsedOffset(int kind)
{
    switch (kind) {
    case 1:
        return 101;
    case 2:
        return 102;
    case 3:
        return 103;
    case 5:
        return 105;
    case 6:
        return 106;
    case 8:
        return 104;
    default:
        return -1;
    }
}

int ProfileFile::lastUsed(const AddressFileHeader& header, int kind)
{
    const int offset = lastUsedOffset(kind);
    // A kind without a slot always reads as 0, meaning none.
    return offset < 0 ? 0 : header.u8(offset);
}

void ProfileFile::setLastUsed(AddressFileHeader& header, int kind, int number)
{
    const int offset = lastUsedOffset(kind);
    // Numbers are clamped to one byte, 0..255; kinds without a slot are ignored.
    if (offset >= 0)
        header.setU8(offset, quint8(std::clamp(number, 0, 255)));
}

// With last used 5: deleting 3 gives 4, deleting 5 gives 0, and deleting 7 leaves 5.
void ProfileFile::forgetLastUsed(AddressFileHeader& header, int kind, int number)
{
    const int last = lastUsed(header, kind);
    if (last == number)
        setLastUsed(header, kind, 0);
    else if (last > number)
        setLastUsed(header, kind, last - 1);
}

bool ProfileFile::read(QString* error)
{
    // All state is reset first, so a failed read never leaves items from an earlier read; a
    // missing file is an empty success with these defaults.
    m_items.clear();
    m_fileId = 0;
    m_version = kVersion;
    m_options = 0;
    m_unused = m_used = 0;
    QFile f(m_path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, kReadError + u'\n' + f.errorString());
    const qint64 size = f.size();
    if (size < kHeaderSize)
        return fail(error, kReadError);
    const QByteArray head = f.read(kHeaderSize);
    if (head.size() != kHeaderSize)
        return fail(error, kReadError);
    m_fileId = i32(head.constData());
    m_version = i32(head.constData() + 4);
    m_options = quint32(i32(head.constData() + 8));
    m_unused = i32(head.constData() + 12);
    m_used = i32(head.constData() + 16);
    // Older versions are accepted; only a version above kVersion is refused.
    if (m_version > kVersion)
        return fail(error,
                    QStringLiteral("Kan (nieuwe versie) profiel bestand (.PFL) niet openen!\r\r"
                                   "Profiel verwijderen ?"));
    // Walks header, data, header, data: the next header starts at dataPos + block, so a block may
    // leave slack after its dataSize bytes.
    qint64 pos = kHeaderSize;
    while (pos < size) {
        // Every stored position and size must lie inside the file before anything is read.
        if (size - pos < kItemSize || !f.seek(pos))
            return fail(error, kReadError);
        const QByteArray b = f.read(kItemSize);
        if (b.size() != kItemSize)
            return fail(error, kReadError);
        ProfileItem item;
        for (int i = 0; i < 5; ++i)
            item.extra[size_t(i)] = i32(b.constData() + 4 * i);
        item.options = quint32(i32(b.constData() + 20));
        item.block = quint32(i32(b.constData() + 24));
        item.dataSize = quint32(i32(b.constData() + 28));
        item.dataPos = quint32(i32(b.constData() + 32));
        item.kind = i32(b.constData() + 36);
        item.name =
            ansi::readShortText(reinterpret_cast<const uchar*>(b.constData()) + 40, kMaxName + 1);
        item.headerPos = pos;
        const qint64 dataPos = item.dataPos;
        // Because dataPos must lie at least kItemSize past pos and block cannot be negative, pos
        // grows on every pass and the loop always ends.
        if (dataPos < pos + kItemSize || item.dataSize > item.block ||
            dataPos + qint64(item.block) > size || item.kind < 0 || item.kind > kKinds)
            return fail(error, kReadError);
        // Kind 0 marks a removed item: its block is walked past but it stays out of the list.
        if (item.kind != 0)
            m_items.push_back(item);
        pos = dataPos + item.block;
    }
    return true;
}

// Returns copies in file order; an unknown kind gives an empty vector.
std::vector<ProfileItem> ProfileFile::items(int kind) const
{
    std::vector<ProfileItem> out;
    for (const ProfileItem& i : m_items)
        if (i.kind == kind)
            out.push_back(i);
    return out;
}

std::optional<QByteArray> ProfileFile::payload(const ProfileItem& item, QString* error) const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) {
        fail(error, kReadError + u'\n' + f.errorString());
        return std::nullopt;
    }
    // The file is checked again against its current size, because it may have changed since read.
    if (qint64(item.dataPos) + qint64(item.dataSize) > f.size() || !f.seek(item.dataPos)) {
        fail(error, kReadError);
        return std::nullopt;
    }
    QByteArray data = f.read(item.dataSize);
    if (data.size() != qsizetype(item.dataSize)) {
        fail(error, kReadError);
        return std::nullopt;
    }
    return data;
}

// The whole old file is read into memory and written back with the new item appended, through
// QSaveFile.
bool ProfileFile::append(qint32 fileId, ProfileItem item, const QByteArray& data, QString* error)
{
    QByteArray old;
    {
        QFile f(m_path);
        if (f.exists()) {
            if (!f.open(QIODevice::ReadOnly))
                return fail(
                    error, QStringLiteral("Profiel niet kunnen bewaren!\n%1").arg(f.errorString()));
            old = f.readAll();
        }
    }
    // A missing or too short file starts from a zeroed header carrying fileId and kVersion; fileId
    // is used only in this case.
    if (old.size() < kHeaderSize) {
        old = QByteArray(kHeaderSize, '\0');
        put32(old.data(), quint32(fileId));
        put32(old.data() + 4, kVersion);
    }
    // The used count in the header goes up by one, whatever the in-memory counters say.
    put32(old.data() + 16, quint32(i32(old.constData() + 16) + 1));
    // The name is cut to 43 characters so it fits the 44-byte name field.
    item.name = item.name.left(kMaxName);
    item.headerPos = old.size();
    item.dataPos = quint32(old.size() + kItemSize);
    // A new item has no slack: its block equals its data size.
    item.dataSize = item.block = quint32(data.size());
    QSaveFile out(m_path);
    if (!out.open(QIODevice::WriteOnly) || out.write(old) != old.size() ||
        out.write(itemBytes(item)) != kItemSize || out.write(data) != data.size() || !out.commit())
        return fail(error,
                    QStringLiteral("Profiel niet kunnen bewaren!\n%1").arg(out.errorString()));
    // Re-reading refreshes the list, the headerPos values and the counters; a failed re-read makes
    // the append report failure even though the file was written.
    return read(error);
}

bool ProfileFile::remove(const ProfileItem& item, QString* error)
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadWrite))
        return fail(error, QStringLiteral("Profiel niet kunnen bewaren!\n%1").arg(f.errorString()));
    // The item header is rewritten in place with kind 0, so read skips it and its bytes stay until
    // compact.
    ProfileItem unused = item;
    unused.kind = 0;
    QByteArray counts(8, '\0');
    // The counts come from the in-memory values of the last read, not from the file; the used
    // count never goes below 0.
    put32(counts.data(), quint32(m_unused + 1));
    put32(counts.data() + 4, quint32(std::max(0, m_used - 1)));
    if (!f.seek(item.headerPos) || f.write(itemBytes(unused)) != kItemSize || !f.seek(12) ||
        f.write(counts) != counts.size() || !f.flush())
        return fail(error, QStringLiteral("Profiel niet kunnen bewaren!\n%1").arg(f.errorString()));
    ++m_unused;
    m_used = std::max(0, m_used - 1);
    // Items are matched by header position, the one field unique to each item.
    std::erase_if(m_items, [&](const ProfileItem& i) { return i.headerPos == item.headerPos; });
    return true;
}

// Works from m_items, so it needs a prior read; removed items are absent from the list and so are
// dropped.
bool ProfileFile::compact(QString* error)
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, kReadError + u'\n' + f.errorString());
    const QByteArray old = f.readAll();
    f.close();
    if (old.size() < kHeaderSize)
        return fail(error, kReadError);
    QByteArray out = old.left(kHeaderSize);
    // The unused count becomes 0 and the used count becomes the number of kept items.
    put32(out.data() + 12, 0);
    put32(out.data() + 16, quint32(m_items.size()));
    for (ProfileItem item : m_items) {
        if (qint64(item.dataPos) + item.dataSize > old.size())
            return fail(error, kReadError);
        const QByteArray data = old.mid(item.dataPos, item.dataSize);
        // Data is packed right after its header and block shrinks to dataSize, so the slack of
        // each old item disappears.
        item.dataPos = quint32(out.size() + kItemSize);
        item.block = item.dataSize;
        out += itemBytes(item);
        out += data;
    }
    QSaveFile save(m_path);
    if (!save.open(QIODevice::WriteOnly) || save.write(out) != out.size() || !save.commit())
        return fail(error,
                    QStringLiteral("Profiel niet kunnen bewaren!\n%1").arg(save.errorString()));
    return read(error);
}
