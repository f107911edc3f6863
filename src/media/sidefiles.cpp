/*
 * Manages the files that hold a record's memo or picture outside the address file: their names,
 * which file belongs to a field's state, and importing, storing, removing and copying them. A
 * field's state is the low four bits of its integer value, and nameFor combines folder, file id,
 * record id, field and state into a file name. Each change writes the file first, removes the
 * field's files of other formats, sets the state and appends a line to the journal. SideFileNames
 * keeps the file id and record ids so that files can later be moved or copied to the names they
 * have under another address file path.
 */
#include "sidefiles.h"

#include "filejournal.h"
#include "safecopy.h"

#include "core/addressfile.h"
#include "storage/filepaden.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace sidefile {

int pictureState(const QString& fileName)
{
    const QString suffix = u'.' + QFileInfo(fileName).suffix().toLower();
    // Extensions are tried state by state, so the first state with a matching extension wins; 0
    // means no picture extension.
    for (int state = 1; state <= 10; ++state)
        if (TFilePaden::sideFileExtension(state) == suffix)
            return state;
    return 0;
}

int memoState(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toUpper();
    if (suffix == u"TXT" || suffix == u"CFG" || suffix == u"PRN")
        return kPlainMemo;
    if (suffix == u"RTF" || suffix == u"LXM")
        return kRichMemo;
    return 0;
}

// Memo fields use one kind for every state. Picture fields use the state itself as kind up to 10;
// anything else gives 0.
int kindOf(int fieldType, int state)
{
    if (state <= 0)
        return 0;
    if (fieldType == 10)
        return kMemoKind;
    if (fieldType == 11 && state <= 10)
        return state;
    return 0;
}

QString folderOf(const QString& addressFilePath)
{
    if (addressFilePath.isEmpty())
        return QString();
    return QFileInfo(addressFilePath).absolutePath() + u'/';
}

} // namespace sidefile

namespace {

QString withSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// Example: with suffixLength 2, "...AB.jpg" and suffix "00" give "...00.jpg".
QString withSuffix(const QString& name, int suffixLength, const QString& suffix)
{
    // folder + 16 hex digits + suffix + extension: the suffix sits before the extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    return name.left(dot - suffixLength) + suffix + name.mid(dot);
}

} // namespace

SideFiles::SideFiles(AddressFile& file, const QString& addressFilePath)
    : SideFiles(file, InFolder{sidefile::folderOf(addressFilePath)})
{}

SideFiles::SideFiles(AddressFile& file, InFolder folder)
    : m_file(file), m_folder(withSlash(std::move(folder.folder))),
      m_journal(std::make_unique<FileJournal>(m_folder, file.header.fileId()))
{}

SideFiles::~SideFiles() = default;

bool SideFiles::isSideFileField(int field) const
{
    if (!m_file.fields.isValid(field))
        return false;
    const FieldDef& d = m_file.fields.at(field);
    // Global memo or picture fields have no per-record side files.
    return (d.type() == 10 || d.type() == 11) && !d.isGlobal();
}

int SideFiles::state(int recordIndex, int field) const
{
    if (!isSideFileField(field) || !m_file.records.isRecord(recordIndex))
        return 0;
    // The low four bits give states 0 to 15, with 0 meaning no file.
    return int(m_file.records.RecordAt(recordIndex).VeldStr(field).toInteger() & 0x0F);
}

QString SideFiles::nameFor(int recordIndex, int field, int state) const
{
    if (!isSideFileField(field) || !m_file.records.isRecord(recordIndex))
        return QString();
    const FieldDef& d = m_file.fields.at(field);
    return TFilePaden::sideFileName(m_folder, quint32(m_file.header.fileId()),
                                    quint32(m_file.records.RecordAt(recordIndex).RecID()), d,
                                    sidefile::kindOf(d.type(), state));
}

QStringList SideFiles::allNames(int recordIndex, int field) const
{
    QStringList names;
    if (!isSideFileField(field))
        return names;
    if (m_file.fields.at(field).type() == 10) {
        names.append(nameFor(recordIndex, field, sidefile::kPlainMemo));
    } else {
        for (int state = 1; state <= 10; ++state)
            names.append(nameFor(recordIndex, field, state));
    }
    // Names nameFor could not form are dropped, so only states with a kind are listed.
    names.removeAll(QString());
    return names;
}

QString SideFiles::path(int recordIndex, int field, bool* renamed) const
{
    if (renamed)
        *renamed = false;
    // The expected name follows the current state. If that file is missing, alternative names are
    // tried and renamed to it, so later calls find it directly.
    const QString expected = nameFor(recordIndex, field, state(recordIndex, field));
    if (expected.isEmpty())
        return QString();
    if (QFileInfo(expected).isFile())
        return expected;
    const FieldDef& d = m_file.fields.at(field);
    const qint32 number = d.value32();
    // Alternative names are only looked for when the field's number is 1 to 100.
    if (number < 1 || number > 100)
        return QString();
    // Files of older versions: the suffix "00", or the suffix formed from the field key.
    const QString keySuffix =
        QString::number(quint32(d.key()) + 256, 16).toUpper().rightJustified(3, u'0');
    // Example: key 5 gives 5 + 256 = 0x105, written "105", which replaces the last two characters
    // before the extension.
    for (const QString& older :
         {withSuffix(expected, 2, QStringLiteral("00")), withSuffix(expected, 2, keySuffix)}) {
        if (QFileInfo(older).isFile() && QFile::rename(older, expected)) {
            if (renamed)
                *renamed = true;
            return expected;
        }
    }
    return QString();
}

SideFiles::ImportResult SideFiles::importFile(int recordIndex, int field, const QString& source,
                                              QString* target)
{
    if (m_folder.isEmpty())
        return ImportResult::NoPath;
    if (!isSideFileField(field) || !m_file.records.isRecord(recordIndex))
        return ImportResult::NotSideField;
    if (!QFileInfo(source).isFile())
        return ImportResult::NoSource;
    const bool memo = m_file.fields.at(field).type() == 10;
    const int newState = memo ? sidefile::memoState(source) : sidefile::pictureState(source);
    if (newState == 0)
        return ImportResult::WrongKind;
    const QString name = nameFor(recordIndex, field, newState);
    const QString absoluteSource = QFileInfo(source).absoluteFilePath();
    // Names are compared without case, so importing the target file itself copies nothing.
    // Otherwise the copy must succeed before anything changes.
    if (absoluteSource.toUpper() != name.toUpper() && !safecopy::copyFile(absoluteSource, name))
        return ImportResult::CopyFailed;
    // The field's files of other formats are stale now.
    for (const QString& other : allNames(recordIndex, field))
        if (other != name)
            QFile::remove(other);
    // The state is set only once the file is in place and the other formats are removed; the 'N'
    // journal line records the new name.
    m_file.records.RecordAt(recordIndex).SetVeldValue(field, FieldValue::integer(newState));
    m_journal->append('N', newState, name);
    if (target)
        *target = name;
    return ImportResult::Taken;
}

bool SideFiles::store(int recordIndex, int field, int state, const QByteArray& bytes,
                      QString* target)
{
    const QString name = nameFor(recordIndex, field, state);
    if (name.isEmpty())
        return false;
    // QSaveFile writes a temporary file and renames it on commit, so a failed write keeps any old
    // file under this name.
    QSaveFile out(name);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return false;
    for (const QString& other : allNames(recordIndex, field))
        if (other != name)
            QFile::remove(other);
    m_file.records.RecordAt(recordIndex).SetVeldValue(field, FieldValue::integer(state));
    m_journal->append('N', state, name);
    if (target)
        *target = name;
    return true;
}

bool SideFiles::detach(int recordIndex, int field)
{
    if (!isSideFileField(field) || !m_file.records.isRecord(recordIndex))
        return false;
    // The state is read before deletion. A 'D' journal line is written when there was a state or a
    // file, named as for the plain memo state.
    const bool had = state(recordIndex, field) != 0;
    const int removed = deleteFieldFiles(recordIndex, field);
    if (had)
        m_file.records.RecordAt(recordIndex).SetVeldValue(field, FieldValue::integer(0));
    if (had || removed > 0)
        m_journal->append('D', 0, nameFor(recordIndex, field, sidefile::kPlainMemo));
    return had || removed > 0;
}

int SideFiles::deleteFieldFiles(int recordIndex, int field) const
{
    int removed = 0;
    for (const QString& name : allNames(recordIndex, field))
        if (QFileInfo(name).isFile() && QFile::remove(name))
            ++removed;
    return removed;
}

int SideFiles::deleteRecordFiles(int recordIndex) const
{
    int removed = 0;
    for (int f = 1; f <= m_file.fields.count(); ++f)
        removed += deleteFieldFiles(recordIndex, f);
    return removed;
}

QStringList SideFiles::copyRecordFiles(const SideFiles& from, int fromIndex, SideFiles& to,
                                       int toIndex, const QList<QPair<int, int>>& fieldPairs)
{
    // Without given pairs, fields with the same number and type in both files are paired; given
    // pairs are checked the same way below.
    QList<QPair<int, int>> pairs = fieldPairs;
    if (pairs.isEmpty()) {
        const int n = std::min(from.m_file.fields.count(), to.m_file.fields.count());
        for (int f = 1; f <= n; ++f)
            if (from.isSideFileField(f) && to.isSideFileField(f) &&
                from.m_file.fields.at(f).type() == to.m_file.fields.at(f).type())
                pairs.append({f, f});
    }
    QStringList written;
    for (const auto& [sourceField, targetField] : std::as_const(pairs)) {
        if (!to.isSideFileField(targetField) || !from.isSideFileField(sourceField) ||
            from.m_file.fields.at(sourceField).type() != to.m_file.fields.at(targetField).type())
            continue;
        const QString source = from.path(fromIndex, sourceField);
        const int state = from.state(fromIndex, sourceField);
        const QString name = to.nameFor(toIndex, targetField, state);
        if (source.isEmpty() || name.isEmpty())
            continue;
        // When source and target are the same name nothing is copied, but the state and journal
        // line are still written.
        if (source != name && !safecopy::copyFile(source, name))
            continue;
        to.m_file.records.RecordAt(toIndex).SetVeldValue(targetField, FieldValue::integer(state));
        to.m_journal->append('N', state, name);
        written.append(name);
    }
    return written;
}

QString sideFilePath(AddressFile& file, const QString& addressFilePath, int recordIndex, int field)
{
    // A temporary SideFiles, so finding a file here can also rename a file from an alternative
    // name.
    return SideFiles(file, addressFilePath).path(recordIndex, field);
}

SideFileNames SideFileNames::of(const AddressFile& file, const QString& addressFilePath)
{
    SideFileNames names;
    names.folder = sidefile::folderOf(addressFilePath);
    names.fileId = file.header.fileId();
    // Files without memo or picture fields have no side files to follow.
    const SideFiles side(const_cast<AddressFile&>(file), SideFiles::InFolder{names.folder});
    bool any = false;
    for (int f = 1; f <= file.fields.count() && !any; ++f)
        any = side.isSideFileField(f);
    if (!any)
        return names;
    // Ids are stored by record index; carryTo pairs each with the record at the same index.
    names.recordIds.reserve(size_t(file.records.count()));
    for (int i = 0; i < file.records.count(); ++i)
        names.recordIds.push_back(file.records.RecordAt(i).RecID());
    return names;
}

QStringList SideFileNames::carryTo(AddressFile& file, const QString& addressFilePath, bool move,
                                   QStringList* errors) const
{
    QStringList written;
    if (folder.isEmpty())
        return written;
    const SideFiles now(file, addressFilePath);
    const int count = std::min(file.records.count(), int(recordIds.size()));
    for (int i = 1; i < count; ++i)
        for (int f = 1; f <= file.fields.count(); ++f) {
            const int state = now.state(i, f);
            if (state == 0)
                continue;
            const FieldDef& d = file.fields.at(f);
            const QString from =
                TFilePaden::sideFileName(folder, quint32(fileId), quint32(recordIds[size_t(i)]), d,
                                         sidefile::kindOf(d.type(), state));
            const QString to = now.nameFor(i, f, state);
            if (from.isEmpty() || to.isEmpty() || from == to || !QFileInfo(from).isFile())
                continue;
            QString error;
            // Moving renames only when the target name is free. Otherwise, or if the rename fails,
            // the file is copied and the source stays.
            if (move && !QFileInfo::exists(to) && QFile::rename(from, to))
                written.append(to);
            else if (safecopy::copyFile(from, to, QString(), &error))
                written.append(to);
            else if (errors)
                errors->append(error);
        }
    return written;
}
