#pragma once

#include <QStringList>

/// A list of text lines ("mijn string") with the stored form of a text block.
class TMyString
{
public:
    /// n >= 0: extends the list with empty lines until index n exists and puts the text there;
    /// n < 0: appends. Returns the 1-based line number.
    int SetData(const QString& text, int n);
    int SetDataInt(qint64 value, int n) { return SetData(QString::number(value), n); }
    /// Empty text for an index outside the list.
    QString GetData(int n) const;
    /// 0 when the line is not a number.
    qint64 GetDataInt(int n) const;
    void RemoveLine(int n);
    void Clear() { m_data.clear(); }
    /// Removes empty lines from the end while more than `minimum` lines remain.
    bool Purge(int minimum);
    /// Lines joined by CR LF, no line break after the last line.
    QString GetText() const { return m_data.join(QStringLiteral("\r\n")); }
    /// Splits at CR LF, LF or CR.
    void SetText(QStringView text);
    int LineCount() const { return int(m_data.size()); }
    int StrLengte(int n) const { return int(GetData(n).size()); }
    /// Number of stored line breaks (U+00FF) in line n.
    int HasCrLf(int n) const { return int(GetData(n).count(QChar(0xFF))); }

    /// The text block: a 32-bit byte count and the UTF-8 bytes of GetText().
    QByteArray WriteStreamStr() const;

    const QStringList& Data() const { return m_data; }
    QStringList& Data() { return m_data; }

    /// Splits text the way the stored lists do (CR LF, LF or CR).
    static QStringList splitLines(QStringView text);

protected:
    QStringList m_data;
};

/// A text list with a settable delimiter ("hulp string" = helper string), tab by default.
class THulpString final : public TMyString
{
public:
    void Clear();
    void SetDelimiter(QChar c, bool strict);
    QChar Delimiter() const { return m_delimiter; }
    /// Splits at CR LF like TMyString; returns whether any line resulted.
    bool SetText(QStringView text);
    /// Splits at the delimiter; with strict delimiting blanks do not split and quotes are
    /// not interpreted. Returns whether any line resulted.
    bool SetSepText(QStringView text);
    QString GetSepText(bool clear);
    /// Line n with "&quot;" turned back into a double quote.
    QString GetDataEX(int n) const;
    int IndexOf(const QString& text) const { return int(m_data.indexOf(text)); }
    void InsertText(int n, const QString& text);
    /// Sorts once; later inserts leave the list unsorted.
    void Sorteren() { m_data.sort(); }

private:
    QChar m_delimiter = u'\t';
    bool m_strict = true;
};
