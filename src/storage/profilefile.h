#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <vector>

class AddressFileHeader;

/// One saved profile: its 84-byte item header and where its data lies.
struct ProfileItem
{
    std::array<qint32, 5> extra{};
    quint32 options = 0;
    quint32 block = 0;
    quint32 dataSize = 0;
    quint32 dataPos = 0;
    qint32 kind = 0;
    QString name;
    /// Where the item header lies in the file.
    qint64 headerPos = 0;
};

/// The profile file of an address file: a 424-byte header, then items, each followed
/// directly by its data. A deleted item keeps its place with kind 0 until the file is
/// compacted.
class ProfileFile final
{
public:
    static constexpr int kHeaderSize = 424;
    static constexpr int kItemSize = 84;
    static constexpr int kVersion = 8;
    static constexpr int kMaxName = 43;
    static constexpr int kKinds = 8;

    explicit ProfileFile(QString path) : m_path(std::move(path)) {}
    /// The profile file beside an address file: its name with ".PFL" for the extension.
    static QString pathFor(const QString& addressFile);
    /// The title of a kind's dialog, empty outside 1..8.
    static QString kindTitle(int kind);
    /// The header byte of the address file that remembers a kind's last used profile, -1
    /// for kinds that remember none.
    static int lastUsedOffset(int kind);
    /// The number (1-based among the kind's items, 0 = none) of the kind's profile last saved
    /// or applied, as the address file's header keeps it.
    static int lastUsed(const AddressFileHeader& header, int kind);
    static void setLastUsed(AddressFileHeader& header, int kind, int number);
    /// After deleting the kind's item `number`: a later stored number moves down by one, the
    /// deleted one itself becomes none.
    static void forgetLastUsed(AddressFileHeader& header, int kind, int number);

    const QString& path() const { return m_path; }
    /// Reads the header and every item header; each stored position and size is checked
    /// against the file's size first. A missing file reads as empty. False with a message
    /// for a damaged, unreadable or newer file.
    bool read(QString* error = nullptr);
    qint32 fileId() const { return m_fileId; }
    qint32 unusedCount() const { return m_unused; }
    /// The items in use, in file order.
    const std::vector<ProfileItem>& items() const { return m_items; }
    std::vector<ProfileItem> items(int kind) const;
    /// The data of an item, checked against the file as it is now.
    std::optional<QByteArray> payload(const ProfileItem& item, QString* error = nullptr) const;
    /// Adds an item with its data (for a new file with `fileId`). The file is replaced whole
    /// only once the new one is complete, so a failed save leaves it as it was.
    bool append(qint32 fileId, ProfileItem item, const QByteArray& data, QString* error = nullptr);
    /// Marks an item unused in place (its header and the file header's count) and drops it
    /// from the list.
    bool remove(const ProfileItem& item, QString* error = nullptr);

    /// Rewrites the file with only the items in use (their order and data kept), as a new
    /// file that replaces the old one only once complete.
    bool compact(QString* error = nullptr);
    /// Whether enough unused items have gathered to compact the file.
    bool wantsCompaction() const { return m_unused > 9; }

private:
    QString m_path;
    qint32 m_fileId = 0;
    qint32 m_version = kVersion;
    quint32 m_options = 0;
    qint32 m_unused = 0;
    qint32 m_used = 0;
    std::vector<ProfileItem> m_items;
};
