#pragma once

#include <QStringList>

class FieldTable;

/// The per-file option store ("mijn data"): sorted lines of tag + number + "#" + value,
/// values of several parts separated by tabs.
class TMynData final
{
public:
    /// Empty-looking values delete the entry. number -2 adds or replaces the complete line
    /// given as value; other negative numbers are ignored.
    void SetData(const QString& tag, int number, const QString& value);
    /// Resets the scan position, then looks up the value (empty when none).
    QString GetData(const QString& tag, int number);
    /// GetData without resetting the scan position.
    QString HaalData(const QString& tag, int number);
    QString GetPart(const QString& tag, int number, int part);
    void SetPart(const QString& tag, int number, const QString& value, int part);

    /// Part `part` of the field's "KID" entry. A field without a key gets the next field key
    /// (which then increases) before it is stored.
    QString GetKID(const FieldTable& fields, int field, int part);
    void SetKID(FieldTable& fields, qint32& nextFieldKey, int field, int part,
                const QString& value);
    int GetOptie5(const FieldTable& fields, int field);
    void SetOptie5(FieldTable& fields, qint32& nextFieldKey, int field, int n);

    /// Deletes every entry with that key; number -1 every entry of the tag.
    bool DelData(const QString& tag, int number);
    /// The number of the entry at `line` when it has that tag, else -1.
    int SeqNr(const QString& tag, int line) const;
    /// The number of the next entry of the tag after `position` (moved to it), -1 when none.
    int FindNext(const QString& tag, int& position) const;
    /// Line index of an entry, -1 when none. See the special numbers in the source.
    int VindID(const QString& tag, int number);
    static bool StringLeeg(QStringView value);
    quint32 ChkSum() const;

    /// The store as one text block (32-bit byte count + UTF-8 lines joined by CR LF).
    QByteArray SaveData() const;
    /// Replaces the store with the lines of `text` (kept sorted).
    void LoadData(QStringView text);
    /// Only the entries of one tag, as a text block.
    QByteArray SaveDataType(const QString& tag) const;
    int DataSize(const QString& tag) const { return int(SaveDataType(tag).size()); }
    /// Merges a block made by SaveDataType: the tag of its first line loses its old entries,
    /// then the lines are added ("REK" lines only for keys of existing fields).
    void AddData(QStringView text, const FieldTable& fields);
    /// Clean-up after loading.
    void Purge(const FieldTable& fields);
    void Wissen();

    /// Const lookups that leave the scan position and cache alone.
    int findIndex(const QString& tag, int number) const;
    QString value(const QString& tag, int number) const;
    QString part(const QString& tag, int number, int part) const;

    const QStringList& lines() const { return m_data; }
    int count() const { return int(m_data.size()); }
    bool DataRead() const { return m_dataRead; }

    static QString escapePart(QString part);
    static QString unescapePart(QString part);
    /// The tab-separated parts of a stored value, each unescaped.
    static QStringList unescapedParts(const QString& value);

private:
    int lowerBound(const QString& line) const;
    void insertSorted(const QString& line);

    QStringList m_data;
    int m_teller = 0;
    QString m_cache;
    int m_cacheIndex = -1;
    bool m_dataRead = false;
};
