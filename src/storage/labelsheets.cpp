#include "labelsheets.h"

#include "core/ansi.h"
#include "core/dosdatetime.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// An item is left as it is unless it holds a comma or a quote. Otherwise its quotes are doubled
// and the item is wrapped in quotes.
QString quoteItem(const QString& item)
{
    if (!item.contains(u',') && !item.contains(u'"'))
        return item;
    QString q = item;
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

qint32 number(const QString& text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    // Text that is not a number, or that does not fit 32 bits, reads as 0. For example,
    // "3000000000" gives 0.
    return ok && v >= INT32_MIN && v <= INT32_MAX ? qint32(v) : 0;
}

// A new file ID, made as address files make theirs.
qint32 newFileId()
{
    return dosdatetime::fromDateTime(QDateTime::currentDateTime());
}

} // namespace

LabelSheet LabelSheet::placeholder()
{
    // This is a 2-across, 7-down sheet with ID 0, so it never matches a stored definition.
    LabelSheet s;
    s.name = QStringLiteral("> Geen etiket gedefinieerd <");
    s.across = 2;
    s.down = 7;
    s.sizes = {0, 0, 105, 42.3, 42.3, 105};
    return s;
}

QString LabelSheetFile::defaultPath(const QString& dataFolder)
{
    QString folder = dataFolder;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder + QLatin1String(kFileName);
}

QStringList LabelSheetFile::splitItems(const QString& line)
{
    QStringList items;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"') {
                // Inside quotes a doubled quote stands for one quote character. A single quote
                // ends the quoted part.
                if (i + 1 < line.size() && line[i + 1] == u'"') {
                    cur += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cur += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            items.append(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last item is appended after the loop, so "a,,b" gives three items and an empty line
    // gives one empty item.
    items.append(cur);
    return items;
}

QString LabelSheetFile::formatLine(const LabelSheet& s)
{
    // Line breaks cannot live in a line of the file.
    QString name = s.name.left(LabelSheet::kMaxName);
    name.replace(u'\r', u' ').replace(u'\n', u' ');
    QStringList items;
    // The name is wrapped in quotes before `quoteItem`, which then doubles them and wraps again.
    // For example, A,B is written as """A,B""". `splitItems` gives back "A,B", and `parseLine`
    // strips the outer quotes.
    items << QStringLiteral("EF%1").arg(s.id) << QString::number(s.options)
          << QString::number(s.envelope) << QString::number(s.id) << quoteItem(u'"' + name + u'"');
    for (double v : s.sizes)
        items << QString::number(qint64(std::llround(v * 10000)));
    items << QString::number(s.across) << QString::number(s.down);
    return items.join(u',');
}

LabelSheet LabelSheetFile::parseLine(const QString& line)
{
    const QStringList items = splitItems(line);
    LabelSheet s;
    // A line without exactly 13 items reads as an empty definition with ID 0. Item 0, the "EF"
    // label, is never read back.
    if (items.size() != 13)
        return s;
    s.options = quint8(number(items[1]));
    s.envelope = quint8(number(items[2]));
    s.id = number(items[3]);
    QString name = items[4];
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2);
    s.name = name;
    for (int i = 0; i < 6; ++i)
        s.sizes[size_t(i)] = number(items[5 + i]) / 10000.0;
    s.across = number(items[11]);
    s.down = number(items[12]);
    return s;
}

bool LabelSheetFile::read(QString* error)
{
    // A file that could not be read is never saved over: saving reads it again first.
    m_lines.clear();
    // `m_loaded` stays false after a failed open. `save` and `convert` then try to read again and
    // refuse to write.
    m_loaded = false;
    QFile f(m_path);
    if (!f.exists()) {
        m_loaded = true;
        return true;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Fouten tijdens lezen bestand:\r%1").arg(f.errorString());
        return false;
    }
    const QString text = ansi::decode(f.readAll());
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Only the empty piece after the final line break is dropped. An empty line elsewhere
        // still becomes an empty definition, which keeps the indexes in line with the file's
        // lines.
        if (line.isEmpty() && i == lines.size() - 1)
            break;
        m_lines.push_back(parseLine(line));
    }
    m_loaded = true;
    return true;
}

LabelSheet LabelSheetFile::sheet(int index) const
{
    if (index < 0 || size_t(index) >= m_lines.size())
        return LabelSheet();
    return m_lines[size_t(index)];
}

std::vector<LabelSheet> LabelSheetFile::sheets() const
{
    if (m_lines.size() <= 1)
        return {};
    return {m_lines.begin() + 1, m_lines.end()};
}

qint32 LabelSheetFile::fileId() const
{
    // The header keeps the file ID in `across`.
    return m_lines.empty() ? -1 : m_lines.front().across;
}

qint32 LabelSheetFile::highestId() const
{
    // The header's `down` counts as well, so the IDs of deleted definitions are not handed out
    // again.
    qint32 high = m_lines.empty() ? 0 : m_lines.front().down;
    for (size_t i = 1; i < m_lines.size(); ++i)
        high = std::max(high, m_lines[i].id);
    return high;
}

std::optional<LabelSheet> LabelSheetFile::find(qint32 id) const
{
    // New definitions and empty lines have ID 0 or less, so such an ID never matches.
    if (id <= 0)
        return std::nullopt;
    for (size_t i = 1; i < m_lines.size(); ++i)
        if (m_lines[i].id == id)
            return m_lines[i];
    return std::nullopt;
}

void LabelSheetFile::merge(std::vector<LabelSheet>& lines, LabelSheet s, qint32& high)
{
    // The caller must have put a header at index 0, because the search starts after it.
    if (s.id <= 0)
        s.id = high + 1;
    high = std::max(high, s.id);
    auto it = std::find_if(lines.begin() + 1, lines.end(),
                           [&](const LabelSheet& l) { return l.id == s.id; });
    // A deletion of an ID that is not present does nothing, but it still raises `high`.
    if (s.options & LabelSheet::kDelete) {
        if (it != lines.end())
            lines.erase(it);
        return;
    }
    s.name = s.name.left(LabelSheet::kMaxName);
    if (it != lines.end())
        *it = s;
    else
        lines.push_back(s);
}

qint32 LabelSheetFile::save(LabelSheet s, QString* error)
{
    if (!m_loaded && !read(error))
        return 0;
    // The changes go into a copy, so that a failed write leaves `m_lines` as it was.
    std::vector<LabelSheet> lines = m_lines;
    if (lines.empty())
        lines.push_back(LabelSheet());
    qint32 high = highestId();
    // The ID is assigned here, before `merge`, so that the ID returned is the one that was stored.
    if (s.id <= 0)
        s.id = high + 1;
    merge(lines, s, high);
    LabelSheet& head = lines.front();
    // The header is rebuilt on every save. `envelope` 1 is what `hasVersion` looks for, and an
    // existing file ID is kept.
    head = LabelSheet();
    head.options = LabelSheet::kHeader;
    head.envelope = 1;
    head.across = fileId() > 0 ? fileId() : newFileId();
    head.down = high;
    if (!write(lines, error))
        return 0;
    m_lines = std::move(lines);
    return s.id;
}

bool LabelSheetFile::convert(const QString& oldPath, QString* error)
{
    if (!m_loaded && !read(error))
        return false;
    // A file that already has a versioned header has been converted, so the old file is not read
    // again.
    if (hasVersion())
        return true;
    QFile f(oldPath);
    if (!f.exists()) {
        if (error)
            *error = QStringLiteral("Bestand: %1 niet gevonden!").arg(oldPath);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Fouten tijdens lezen bestand:\r%1").arg(f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    constexpr int kOldHeader = 36, kOldEntry = 128;
    const auto i32 = [&](qsizetype at) {
        return qFromLittleEndian<qint32>(bytes.constData() + at);
    };
    // The old file must hold a 36-byte header whose 32-bit value at offset 4 is 1.
    if (bytes.size() < kOldHeader || i32(4) != 1) {
        if (error)
            *error = QStringLiteral("Etiketbestand versie fout!");
        return false;
    }
    std::vector<LabelSheet> lines = m_lines;
    if (lines.empty())
        lines.push_back(LabelSheet());
    qint32 high = highestId();
    // Only whole 128-byte entries are read, so a trailing partial entry is ignored.
    for (qsizetype at = kOldHeader; at + kOldEntry <= bytes.size(); at += kOldEntry) {
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
        LabelSheet s;
        s.options = p[0];
        s.envelope = p[1];
        s.id = i32(at + 4);
        s.name = ansi::readShortText(p + 8, LabelSheet::kMaxName + 1);
        for (int i = 0; i < 6; ++i) {
            const double v = qFromLittleEndian<double>(p + 52 + 8 * i);
            // A size that is not finite, or that is 100000 mm or more, is read as 0.
            s.sizes[size_t(i)] = std::isfinite(v) && std::abs(v) < 1e5 ? v : 0;
        }
        s.across = i32(at + 100);
        s.down = i32(at + 104);
        // The delete bit is cleared so that each old entry is imported rather than treated as a
        // deletion. An entry without an ID gets the next free one, and a repeated ID replaces the
        // earlier entry.
        s.options &= quint8(~LabelSheet::kDelete);
        merge(lines, s, high);
    }
    LabelSheet& head = lines.front();
    head = LabelSheet();
    head.options = LabelSheet::kHeader;
    head.envelope = 1;
    // The header takes the old file's ID from offset 0 instead of making a new one.
    head.across = i32(0);
    head.down = high;
    if (!write(lines, error))
        return false;
    m_lines = std::move(lines);
    return true;
}

bool LabelSheetFile::write(const std::vector<LabelSheet>& lines, QString* error) const
{
    QString text;
    // Each line ends with "\r\n", including the last. `read` relies on that when it drops the
    // final empty piece.
    for (size_t i = 0; i < lines.size(); ++i)
        text += formatLine(lines[i]) + QStringLiteral("\r\n");
    // A temporary file replaces the old one only once it is complete, so a crash or a full
    // disk never costs the sheets of every address file.
    QSaveFile out(m_path);
    if (!out.open(QIODevice::WriteOnly) || out.write(ansi::encode(text)) < 0 || !out.commit()) {
        if (error)
            *error = QStringLiteral("Kan %1 niet schrijven: %2").arg(m_path, out.errorString());
        return false;
    }
    return true;
}
