#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class AddressFile;
class MessageAsker;
class RecordEditor;

/// One field listed in the header of the record clipboard text.
struct ClipboardField
{
    int number = 0;
    int type = 0;
    int width = 0;
    qint32 fourth = 0; // FieldDef offset 32; for memo and picture fields below 1 the field key
};

/// Record clipboard text as read.
struct RecordClipboard
{
    /// Folder of the source file (with its separator) + file ID + first record ID, both as
    /// 8 upper-case hexadecimal digits.
    QString sourceKey;
    QList<ClipboardField> fields;
    QList<QStringList> records; // the values of the listed fields, in header order
};

/// Copies the memo and picture files of pasted records. The side files belong to the media
/// layer, which supplies this; without it pasted memo and picture fields stay empty.
class SideFileCopier
{
public:
    virtual ~SideFileCopier() = default;
    /// Copies the side file of state `state` whose name without extension is `sourceBase`
    /// (already checked: folder + 16 + 2 hexadecimal digits) to the file of `field` in the
    /// record at `targetIndex`, and enters it in the file journal. The copier checks with
    /// recordclipboard::isRegularSideFile that the source is a regular file. False when
    /// nothing was copied.
    virtual bool copySideFile(const QString& sourceBase, int state, int targetIndex, int field) = 0;
};

/// What a paste did; the codes are what the main window acts on.
struct PasteResult
{
    enum Code : int
    {
        Pasted = 2,
        TypeMismatch = 1,   // a listed field has another type here: nothing changes
        LayoutMismatch = 0, // the first listed field does not exist here (message 300)
        TextImport = -1,    // other text that looks like a table
        IntoCell = -10,     // other short text: into the current cell
        Declined = -20,     // the user answered "Nee"
    };
    int code = IntoCell;
    QList<int> newIndexes; // list indexes of records made by the paste
    int changedIndex = -1; // the record pasted into (one copied record)
};

/// The program's own clipboard format for records: a header line naming the source and the
/// listed fields, then one line per record of values separated by "#lX3$" and closed by
/// "#lX3#".
namespace recordclipboard {

/// The separator of values and the end-of-record marker.
inline constexpr char16_t kValueSeparator[] = u"#lX3$";
inline constexpr char16_t kRecordEnd[] = u"#lX3#";

/// Fields that can be copied as records (every field but «Record ID»).
QList<int> copyableFields(const AddressFile& file, const QList<int>& fields);
/// The clipboard text of the records at `indexes` (list indexes) with `fields` in order;
/// `folder` is the folder of the open file (empty for a file without a name).
QString write(const AddressFile& file, const QString& folder, const QList<int>& indexes,
              const QList<int>& fields);
/// One value in its clipboard form.
QString valueText(const AddressFile& file, int index, int field);

/// The text as records, or nothing when it is not in the clipboard format.
std::optional<RecordClipboard> parse(const QString& text);
/// Other text: IntoCell for a single line or a few lines without separators, else
/// TextImport.
int otherTextCode(const QString& text);
/// Whether the records were copied from this very file.
bool isSameFile(const RecordClipboard& clip, const AddressFile& file);
/// The checked name without extension of the side file of a listed memo or picture field,
/// or empty when the source key is not a plain folder + 16 hexadecimal digits.
QString sideFileBase(const RecordClipboard& clip, const ClipboardField& field);
/// Whether `path` is an existing regular file (no link, folder or device).
bool isRegularSideFile(const QString& path);

/// The question before pasting.
QString pasteQuestion(bool newRecords);

/// Pastes `text`: records in the clipboard format become new records (more than one) or go
/// into the record at `currentIndex` (one, when given), as one undo step. `ask` answers the
/// question (none: yes).
PasteResult paste(RecordEditor& editor, const QString& text, int currentIndex, MessageAsker* ask,
                  SideFileCopier* copier = nullptr);

/// Records as text for other programs. `separator` 0 new line per value, 1 ";", 2 tab,
/// 3 blank, 4 ","; `quotes` puts text values between double quotes; `removeLineBreaks`
/// makes each line break two blanks. A header line of field names comes first when
/// `header` is set (and the separator is not "new line").
QString writeText(const AddressFile& file, const QList<int>& indexes, const QList<int>& fields,
                  int separator, bool quotes, bool removeLineBreaks, bool header);

} // namespace recordclipboard
