/*
 * Records side files made ("N") or removed ("D") as lines appended to a journal beside the address
 * file, and mends record states from it on the next open. append writes each line in the ANSI
 * encoding. replay reads the lines back, and parseLine turns each into a file ID, record ID, field
 * suffix, kind and state. SideFiles then maps these to a record, a field and a recomputed file
 * name. Once a journal exists, replay deletes it at the end whatever became of its lines.
 */
#include "filejournal.h"

#include "sidefiles.h"

#include "core/addressfile.h"
#include "core/ansi.h"
#include "core/messagecatalogue.h"
#include "storage/filepaden.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A journal holds a line per side file made or removed in one session; anything beyond this
// is not a journal of ours and is not read into memory whole.
constexpr qint64 kMaxJournalBytes = 16 * 1024 * 1024;

// Eight upper-case hex digits with leading zeros, e.g. 0x1A2B gives "00001A2B".
QString hex8(quint32 v)
{
    return QString::number(v, 16).toUpper().rightJustified(8, u'0');
}

// True only for a non-empty hex string whose value fits in 32 bits; on false `out` is left as it
// was.
bool parseHex(QStringView text, quint32* out)
{
    if (text.isEmpty())
        return false;
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok, 16);
    if (!ok || v > 0xFFFFFFFFull)
        return false;
    *out = quint32(v);
    return true;
}

} // namespace

FileJournal::FileJournal(QString folder, qint32 fileId)
    : m_folder(std::move(folder)), m_fileId(fileId), m_path(pathFor(m_folder, fileId))
{}

// The folder is joined without a separator, so it must end in one; the ID is taken as unsigned, so
// -1 gives "FFFFFFFF.atk".
QString FileJournal::pathFor(const QString& folder, qint32 fileId)
{
    if (folder.isEmpty())
        return QString();
    return folder + hex8(quint32(fileId)) + QStringLiteral(".atk");
}

bool FileJournal::exists() const
{
    return !m_path.isEmpty() && QFileInfo(m_path).isFile();
}

// Append mode adds one line per call and keeps earlier ones; e.g. kind 'N', state 10, name "a.jpg"
// writes "N;10;a.jpg\r\n". A short write or a failed flush returns false.
bool FileJournal::append(char kind, int state, const QString& sideFileName) const
{
    if (m_path.isEmpty())
        return false;
    QFile f(m_path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // The state in decimal: a picture state of 10 has two digits.
    const QString line = QChar::fromLatin1(kind) + u';' + QString::number(state) + u';' +
                         sideFileName + QStringLiteral("\r\n");
    const QByteArray bytes = ansi::encode(line);
    const bool ok = f.write(bytes) == bytes.size() && f.flush();
    f.close();
    return ok;
}

void FileJournal::clear() const
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

FileJournal::Line FileJournal::parseLine(const QString& text)
{
    Line line;
    const QString t = text.trimmed();
    const qsizetype first = t.indexOf(u';');
    // The kind must be exactly one character, so the first ';' must sit at index 1.
    if (first != 1)
        return line;
    const qsizetype second = t.indexOf(u';', first + 1);
    if (second < 0)
        return line;
    const QChar kind = t.at(0).toUpper();
    if (kind != u'N' && kind != u'D')
        return line;
    bool ok = false;
    const int state = t.mid(first + 1, second - first - 1).trimmed().toInt(&ok);
    if (!ok || state < 0 || state > 255)
        return line;
    // Only the bare name counts; the folder a line names is not trusted. The extension goes
    // before the suffix is read, so that ".jpeg" and ".tiff" read like ".jpg".
    QString name = t.mid(second + 1).trimmed();
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    name = name.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    // Eight hex digits of file ID, eight of record ID and a 2- or 3-digit suffix, e.g.
    // "0000000A0000002A03" gives file 0xA, record 0x2A, suffix "03".
    if (name.size() != 18 && name.size() != 19)
        return line;
    if (!parseHex(QStringView(name).left(8), &line.fileId) ||
        !parseHex(QStringView(name).mid(8, 8), &line.recordId))
        return line;
    // The suffix is parsed only to prove it is hex; it is kept as upper-case text to compare with
    // the field's suffix.
    quint32 suffix = 0;
    if (!parseHex(QStringView(name).mid(16), &suffix))
        return line;
    line.suffix = name.mid(16).toUpper();
    line.kind = char(kind.toLatin1());
    line.state = state;
    line.ok = true;
    return line;
}

FileJournal::Replay FileJournal::replay(AddressFile& file, bool force, MessageAsker* ask) const
{
    Replay result;
    if (!exists())
        return result;
    result.found = true;
    // With neither force nor an asker nothing is replayed, yet the journal is still deleted below.
    bool run = force;
    if (!run && ask) {
        const MessageRequest request = makeMessageRequest(
            QStringLiteral("Memo / Grafische velden koppelen"),
            QStringLiteral("Vorige bewerking is niet bewaard!\n\rHierdoor zijn koppelingen naar "
                           "Memo/Grafische velden niet correct.\n\rKoppelingen herstellen ?"),
            messageoption::kYesNo | messageoption::kQuestion, -1, 0, MessageResult::Yes);
        run = ask->ask(request).result == MessageResult::Yes;
    }
    if (run) {
        QFile f(m_path);
        if (f.open(QIODevice::ReadOnly)) {
            result.replayed = true;
            // At most kMaxJournalBytes are read; splitting on runs of CR and LF accepts both line
            // ends and drops blank lines.
            const QStringList lines =
                ansi::decode(f.read(kMaxJournalBytes))
                    .split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
            const SideFiles side(file, SideFiles::InFolder{m_folder});
            for (const QString& text : lines) {
                const Line line = parseLine(text);
                if (!line.ok || line.fileId != quint32(m_fileId)) {
                    ++result.dropped;
                    continue;
                }
                const int index = file.records.IndexOfRecordID(qint32(line.recordId));
                int field = 0;
                // Fields are numbered from 1; an unknown record (index not above 0) skips the
                // search, and the first side-file field with the line's suffix wins.
                for (int f = 1; f <= file.fields.count() && index > 0; ++f)
                    if (side.isSideFileField(f) &&
                        TFilePaden::sideFileSuffix(file.fields.at(f)) == line.suffix) {
                        field = f;
                        break;
                    }
                if (index <= 0 || field == 0) {
                    ++result.dropped;
                    continue;
                }
                TGegevens& rec = file.records.RecordAt(index);
                if (line.kind == 'D') {
                    // A removal counts as applied even when the state is already 0; only a real
                    // change marks the result changed.
                    if (side.state(index, field) != 0) {
                        rec.SetVeldValue(field, FieldValue::integer(0));
                        result.changed = true;
                    }
                    ++result.applied;
                    continue;
                }
                // The name recomputed from this file's own folder and the line's state.
                const QString name = side.nameFor(index, field, line.state);
                // A record that names another format whose file is gone (replaced by this one
                // before the program ended) takes the journal's state as well.
                const int current = side.state(index, field);
                // E.g. current state 3, line state 10: applied only if the state-3 file is gone
                // (empty path); with that file present, or with equal non-zero states, the line is
                // dropped.
                const bool open =
                    current == 0 || (current != line.state && side.path(index, field).isEmpty());
                if (!name.isEmpty() && QFileInfo(name).isFile() && open) {
                    rec.SetVeldValue(field, FieldValue::integer(line.state));
                    result.changed = true;
                    ++result.applied;
                } else {
                    ++result.dropped;
                }
            }
        }
    }
    // Deleting here means a journal is never offered twice, whether it was replayed, declined or
    // could not be opened.
    clear();
    return result;
}
