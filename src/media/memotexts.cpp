#include "memotexts.h"

#include "rtfcodec.h"
#include "sidefiles.h"

#include "core/addressfile.h"
#include "storage/filepaden.h"

#include <QFile>

SideFileMemos::SideFileMemos(const AddressFile& file, const QString& folder)
    : m_file(file), m_folder(folder)
{
    if (!m_folder.isEmpty() && !m_folder.endsWith(u'/'))
        m_folder += u'/';
}

QString SideFileMemos::plainText(const QByteArray& bytes)
{
    if (rtf::looksLikeRtf(bytes))
        return rtf::read(bytes).plainText();
    return memofile::decodePlainText(bytes);
}

QString SideFileMemos::memoText(const TGegevens& record, int field) const
{
    if (m_folder.isEmpty() || !m_file.fields.isValid(field) ||
        m_file.fields.at(field).type() != 10 || (record.VeldStr(field).toInteger() & 0x0F) == 0)
        return QString();
    const QString name =
        TFilePaden::sideFileName(m_folder, quint32(m_file.header.fileId()), quint32(record.RecID()),
                                 m_file.fields.at(field), sidefile::kMemoKind);
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // A memo is a text of a person, not a data dump: a bound keeps a stray huge file from
    // taking the memory.
    constexpr qint64 kMaxMemoBytes = 16 * 1024 * 1024;
    return plainText(f.read(kMaxMemoBytes));
}
