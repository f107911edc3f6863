#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <variant>
#include <vector>

/// Writes address files byte by byte from the stored layout, without any of the program's own
/// storage classes, so that the reader and writer can be checked against files they did not
/// make themselves.
///
/// By default the result is in the exact form the current writer produces (version 16, the
/// writer flags set, option store sorted), so that it also serves as a reference for
/// rewriting. Tests bend single parts of it: stored offsets, the record size, counts,
/// lengths, the version byte, gaps before the field table or the records.
class Lx3Builder final
{
public:
    /// A value as stored: text for text-line fields and the length-prefixed types (1, 2, 33,
    /// 34 in text form, 37), an integer for logic bytes, bit sets, 32-bit numbers, the seconds
    /// form of 34 and money (the amount x 10000), a double for 27 (written as 80-bit
    /// extended) and 50/55/56. Raw bytes are copied to the field's stored offset as they are.
    using Value = std::variant<QString, qint64, double, QByteArray>;

    /// One field definition. Built as `Field(26).named("Jaar").makeGlobal()`.
    struct Field
    {
        explicit Field(quint8 type = 0) : type(type) {}
        Field& named(const QString& n)
        {
            name = n;
            return *this;
        }
        Field& withWidth(quint8 w)
        {
            width = w;
            return *this;
        }
        Field& withKey(qint32 k)
        {
            key = k;
            return *this;
        }
        Field& atStoredOffset(int offset)
        {
            storedOffset = offset;
            return *this;
        }
        Field& onLine(quint8 line)
        {
            textLine = line;
            return *this;
        }
        Field& makeGlobal()
        {
            isGlobal = true;
            return *this;
        }
        Field& makeMaster()
        {
            isMaster = true;
            return *this;
        }
        Field& withFlags1(quint8 f)
        {
            flags1 = f;
            return *this;
        }
        Field& withValue32(qint32 v)
        {
            value32 = v;
            return *this;
        }
        Field& withBarcodeBlock()
        {
            barcodeBlock = true;
            return *this;
        }

        quint8 type;
        quint8 width = 20;
        /// 0: the builder hands out the next key.
        qint32 key = 0;
        QString name;
        /// Offset 14. Unset: the offset of the computed layout.
        std::optional<int> storedOffset;
        /// 1-based text line. 0 for a text field: the next free line.
        quint8 textLine = 0;
        bool isGlobal = false;
        bool isMaster = false;
        quint8 flags1 = 0;
        qint32 value32 = 0;
        qint32 value36 = 0;
        /// Type 38 only: a barcode settings block follows (offset 36 = 1).
        bool barcodeBlock = false;
    };

    struct Record
    {
        qint32 id = 0;
        /// By field number.
        std::map<int, Value> values;
        /// Further text lines by 1-based line number, stored as given (master links, junk).
        std::map<int, QString> lines;
        /// Writes this text length and no text bytes instead of the real text.
        std::optional<qint32> storedTextLength;
        qint16 rowHeight = 0;
    };

    /// Where the sections of the last build start (file offsets; -1 when absent).
    struct Layout
    {
        qsizetype fileInfo = -1;
        qsizetype settings = -1;
        qsizetype listPrint = -1;
        qsizetype labelLayout = -1;
        qsizetype labelExtra = -1;
        qsizetype email = -1;
        qsizetype labelGroups = -1;
        qsizetype printItems = -1;
        qsizetype index = -1;
        qsizetype fieldTable = -1;
        qsizetype perFieldArrays = -1;
        qsizetype optionStore = -1;
        qsizetype records = -1;
        std::vector<qsizetype> recordStarts;
        qsizetype globalRecord = -1;
        qsizetype rowHeights = -1;
        qsizetype size = 0;
        int recordSize = 0;
    };

    /// Returns the new field's number (1-based).
    int addField(Field field);
    const Field& field(int number) const { return m_fields[size_t(number - 1)]; }
    Field& field(int number) { return m_fields[size_t(number - 1)]; }
    int fieldCount() const { return int(m_fields.size()); }
    Record& addRecord(qint32 id);
    /// The values of the global fields; written after the records when some field is global.
    Record& globalRecord() { return m_global; }

    /// Version byte; 15 and lower leave out the file information block.
    void setVersion(int version) { m_version = version; }
    void setCreated(const QDateTime& when) { m_created = when; }
    void setChanged(const QDateTime& when) { m_changed = when; }
    /// Stored record size instead of the computed one.
    void setRecordSize(int size) { m_recordSize = size; }
    /// Stored number of records instead of the real one.
    void setRecordCount(qint32 count) { m_recordCount = count; }
    /// Leave out the global record although some field is global.
    void setWriteGlobalRecord(bool on) { m_writeGlobal = on; }
    /// Row heights behind the records: this line height, then each record's rowHeight.
    void setRowHeights(qint32 lineHeight) { m_rowLineHeight = lineHeight; }
    /// Every optional section (label extra fields, e-mail, label groups, print items, index),
    /// each filled so that the writer keeps it.
    void setAllSections(bool on) { m_allSections = on; }
    /// Junk bytes before the field table / the records; the header offsets point past them.
    void setGapBeforeFieldTable(int bytes) { m_gapFields = bytes; }
    void setGapBeforeRecords(int bytes) { m_gapRecords = bytes; }
    void setChosenCopy(const QList<quint8>& fields) { m_chosenCopy = fields; }
    void setChosenPrint(const QList<quint8>& fields) { m_chosenPrint = fields; }

    QByteArray build();
    const Layout& layout() const { return m_layout; }

    /// Size of a type's value in the fixed part (0: stored in a text line or nowhere).
    static int fixedSize(const Field& field);
    int computedRecordSize() const;

    static qint32 dosDateTime(const QDateTime& when);
    /// 80-bit extended float of a double (exact for every finite double).
    static QByteArray extended(double value);
    static void putI32(QByteArray& bytes, qsizetype at, qint32 value);
    static void putU16(QByteArray& bytes, qsizetype at, quint16 value);

private:
    static bool isTextType(int type);
    /// The computed layout: each fixed-part field's offset behind the 4-byte record ID.
    std::vector<int> computedOffsets() const;
    QByteArray fixedPart(const Record& record, int recordSize) const;
    QByteArray textBlock(const Record& record) const;

    std::vector<Field> m_fields;
    std::vector<Record> m_records;
    Record m_global;
    int m_version = 16;
    QDateTime m_created{QDate(2023, 3, 4), QTime(10, 20, 30)};
    QDateTime m_changed{QDate(2024, 5, 6), QTime(7, 8, 10)};
    std::optional<int> m_recordSize;
    std::optional<qint32> m_recordCount;
    bool m_writeGlobal = true;
    std::optional<qint32> m_rowLineHeight;
    bool m_allSections = false;
    int m_gapFields = 0;
    int m_gapRecords = 0;
    QList<quint8> m_chosenCopy;
    QList<quint8> m_chosenPrint;
    qint32 m_nextKey = 1;
    Layout m_layout;
};
