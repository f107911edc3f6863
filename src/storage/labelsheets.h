#pragma once

#include <QString>
#include <array>
#include <optional>
#include <vector>

/// One label sheet or envelope definition of the shared label sheet file.
struct LabelSheet
{
    static constexpr quint8 kDelete = 0x1;
    static constexpr quint8 kPortrait = 0x2;
    static constexpr quint8 kLandscape = 0x4;
    static constexpr quint8 kHeader = 0x40;
    static constexpr quint8 kEnvelope = 0x80;
    static constexpr int kMaxName = 40;

    enum Size
    {
        TopMargin,
        SideMargin,
        VerticalPitch,
        HorizontalPitch,
        Height,
        Width
    };

    quint8 options = 0;
    quint8 envelope = 0;
    qint32 id = 0;
    QString name;
    /// Millimetres, indexed by `Size`.
    std::array<double, 6> sizes{};
    qint32 across = 0;
    qint32 down = 0;

    bool isEnvelope() const { return envelope & kEnvelope; }
    int feedMethod() const { return envelope & 0x0f; }
    /// The definition in use while none is chosen.
    static LabelSheet placeholder();
    bool operator==(const LabelSheet&) const = default;
};

/// The shared label sheet file: one comma-separated line per definition, line 0 the header
/// (format version, the file's own ID, the highest definition ID handed out).
class LabelSheetFile final
{
public:
    static constexpr char kFileName[] = "etiketLX3.slbl";
    static constexpr char kOldFileName[] = "etiketLX3.lbl";

    explicit LabelSheetFile(QString path) : m_path(std::move(path)) {}
    /// The sheet file in the program's data folder (with a trailing "/").
    static QString defaultPath(const QString& dataFolder);

    const QString& path() const { return m_path; }
    /// Loads the file; a file that does not exist reads as empty. False with `error` set
    /// when it exists but cannot be read.
    bool read(QString* error = nullptr);
    /// Index 0 is the header; an index out of range gives an empty definition.
    LabelSheet sheet(int index) const;
    /// The definitions (without the header), in file order.
    std::vector<LabelSheet> sheets() const;
    /// The file's ID, -1 for an empty file.
    qint32 fileId() const;
    qint32 highestId() const;
    /// The definition with `id`, or nothing.
    std::optional<LabelSheet> find(qint32 id) const;
    /// Stores, replaces (same ID) or, with `LabelSheet::kDelete`, deletes one definition and
    /// rewrites the whole file atomically. A definition without ID gets the next one. Returns
    /// the definition's ID, or 0 with `error` set when the file could not be written (the
    /// file on disk is then unchanged).
    qint32 save(LabelSheet sheet, QString* error = nullptr);

    /// Converts the older binary sheet file `oldPath` once: nothing happens when this file
    /// already has a versioned header. Its definitions are merged in as by `save` and the
    /// header takes the old file's ID. False with `error` set when the old file is missing,
    /// of another version or damaged; this file is then left as it was.
    bool convert(const QString& oldPath, QString* error = nullptr);
    /// Whether the file's header says it was written in the current format.
    bool hasVersion() const { return !m_lines.empty() && m_lines.front().envelope > 0; }

    /// One line of the file, and back (a line that does not hold 13 items reads as empty).
    static QString formatLine(const LabelSheet& sheet);
    static LabelSheet parseLine(const QString& line);
    /// Comma-separated items with standard double-quote quoting.
    static QStringList splitItems(const QString& line);

private:
    bool write(const std::vector<LabelSheet>& lines, QString* error) const;
    static void merge(std::vector<LabelSheet>& lines, LabelSheet sheet, qint32& high);

    QString m_path;
    bool m_loaded = false;
    std::vector<LabelSheet> m_lines; // [0] the header
};
