#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class AddressFile;
class FileJournal;

namespace sidefile {

/// The extension entry of memo files (".lxm").
constexpr int kMemoKind = 11;
/// Memo states: plain text and rich text.
constexpr int kPlainMemo = 1;
constexpr int kRichMemo = 2;
/// A file of this size or smaller is no picture.
constexpr qint64 kMinPictureBytes = 101;

/// The picture state (1..10) of a file name by its extension, 0 when it is not one of them.
int pictureState(const QString& fileName);
/// The memo state a file is taken as: 1 for ".txt", ".cfg", ".prn", 2 for ".rtf", ".lxm",
/// 0 for anything else.
int memoState(const QString& fileName);
/// The extension entry (1..11) for a field type and state: a memo always takes 11, a picture
/// its state; 0 when there is none.
int kindOf(int fieldType, int state);
/// The folder of an address file path, with a trailing "/"; empty for an empty path.
QString folderOf(const QString& addressFilePath);

} // namespace sidefile

/// The memo and picture files of one address file. A memo field (type 10) or picture field
/// (type 11) keeps only a state number in the record; its content lives in a file next to
/// the address file named after the file ID, the record ID and the field.
///
/// This is the interface other subsystems use: `path()` answers where a value lives,
/// `copyRecordFiles()` carries a record's files to another file or record.
class SideFiles final
{
public:
    /// `addressFilePath` is the address file's name on disk; without one (a new file) there
    /// are no side files and nothing can be taken into a field.
    SideFiles(AddressFile& file, const QString& addressFilePath);
    /// The same for a folder given directly (with a trailing "/").
    struct InFolder
    {
        QString folder;
    };
    SideFiles(AddressFile& file, InFolder folder);
    ~SideFiles();
    SideFiles(const SideFiles&) = delete;
    SideFiles& operator=(const SideFiles&) = delete;

    AddressFile& file() const { return m_file; }
    /// The address file's folder with a trailing "/", empty without a path.
    const QString& folder() const { return m_folder; }
    /// The journal of created and removed side files of this address file.
    FileJournal& journal() const { return *m_journal; }

    /// Whether the field is a memo or picture field that keeps side files (not global).
    bool isSideFileField(int field) const;
    /// The state byte of the record's field (low 4 bits), 0 for other fields.
    int state(int recordIndex, int field) const;
    /// The name the field's file has for `state` (memos always ".lxm"); empty when none.
    QString nameFor(int recordIndex, int field, int state) const;
    /// Every name the field's files can have: one per extension of its type, exactly.
    QStringList allNames(int recordIndex, int field) const;

    /// The file holding the record's value, when it exists. A file under an older name (the
    /// suffix "00", or the name formed from the field key) is renamed to the expected name
    /// first; `renamed` tells the caller, who counts that as a changed setting.
    QString path(int recordIndex, int field, bool* renamed = nullptr) const;

    enum class ImportResult
    {
        Taken,        // copied (or already in place) and the state stored
        NoPath,       // the address file has no folder yet
        NotSideField, // the field is no memo or picture field
        NoSource,     // the source file does not exist
        WrongKind,    // not a picture / not a text file this field takes
        CopyFailed,   // the copy failed; nothing changed
    };
    /// Takes `source` into the field: copied over the record's name for its state, the state
    /// stored in the record, an "N" line in the journal. Files of the field under other
    /// extensions are deleted once the copy is in place.
    ImportResult importFile(int recordIndex, int field, const QString& source,
                            QString* target = nullptr);
    /// Writes `bytes` as the field's file for `state` (through a temporary file), removes the
    /// field's files of other formats, stores the state and journals an "N" line. False when
    /// the file could not be written; the record is then unchanged.
    bool store(int recordIndex, int field, int state, const QByteArray& bytes,
               QString* target = nullptr);
    /// Removes the field's side files (the exact names of `allNames`), sets the state to 0 and
    /// writes a "D" line. Returns whether the record had a state or a file.
    bool detach(int recordIndex, int field);
    /// Deletes the side files of one field (exact names only), without touching the record.
    int deleteFieldFiles(int recordIndex, int field) const;
    /// Deletes the side files of every memo and picture field of a record.
    int deleteRecordFiles(int recordIndex) const;

    /// Copies the side files of record `fromIndex` of `from` to record `toIndex` of `to`, for
    /// each pair (source field, target field) in `fieldPairs`; an empty list pairs equal field
    /// numbers of the same type. The target fields get the source states and journal lines.
    /// Returns the names written in the target folder.
    static QStringList copyRecordFiles(const SideFiles& from, int fromIndex, SideFiles& to,
                                       int toIndex, const QList<QPair<int, int>>& fieldPairs = {});

private:
    AddressFile& m_file;
    QString m_folder;
    std::unique_ptr<FileJournal> m_journal;
};

/// Where the side files of an address file are before a save that changes their names (a new
/// folder, a new file ID, renumbered record IDs).
struct SideFileNames
{
    QString folder;
    qint32 fileId = 0;
    std::vector<qint32> recordIds; // by list index
    /// Notes the names as they are now.
    static SideFileNames of(const AddressFile& file, const QString& addressFilePath);
    /// Brings every side file from its name noted here to the name it has now in `file` at
    /// `addressFilePath`: copied when the old address file stays and still refers to the old
    /// names, moved (`move`) when the address file was replaced in place. Returns the names
    /// written; `errors` gets the Dutch reasons of failures.
    QStringList carryTo(AddressFile& file, const QString& addressFilePath, bool move,
                        QStringList* errors = nullptr) const;
};

/// The side file of record `recordIndex`, field `field` of an address file stored at
/// `addressFilePath`; empty when the field holds no file or the file is missing.
QString sideFilePath(AddressFile& file, const QString& addressFilePath, int recordIndex, int field);
