#pragma once

#include "fieldvalue.h"

#include <QByteArray>
#include <QString>
#include <bitset>
#include <vector>

class AddressFile;
class TMyString;

/// A record ID or field key as the 8 upper-case hexadecimal digits of a master link.
QString masterLinkHex(qint32 v);

/// Read access to a record's text lines, kept as UTF-8 lines joined by CR LF.
class TextLines final
{
public:
    TextLines(const char* data, qsizetype size) : m_data(data), m_size(size) {}
    int LineCount() const;
    /// Line n (0-based); empty for an index outside the list.
    QString GetData(int n) const;
    QByteArrayView lineBytes(int n) const;
    int StrLengte(int n) const { return int(GetData(n).size()); }
    /// Number of stored line breaks (U+00FF) in line n.
    int HasCrLf(int n) const;

private:
    const char* m_data;
    qsizetype m_size;
};

/// How a stored record's fixed part maps onto the current layout: one copy per value.
struct LayoutMove
{
    int from;
    int to;
    int size;
};

/// One record: a fixed block of non-text values plus its text lines.
///
/// Both live in one block: the fixed part (record ID first) followed by the UTF-8 text lines
/// joined by CR LF. A record read from a file borrows its block from the record list's load
/// buffer (no allocation per record); the first change gives it a block of its own.
class TGegevens final
{
public:
    static constexpr quint32 kSelected = 0x001;
    static constexpr quint32 kHandled = 0x002;
    static constexpr quint32 kFilterPass = 0x004;
    static constexpr quint32 kFilterPassSaved = 0x008;
    static constexpr quint32 kFilterLinked = 0x010;
    static constexpr quint32 kFilterLinkedSaved = 0x020;
    static constexpr quint32 kGlobalHolder = 0x080;
    static constexpr quint32 kHasMasterLink = 0x100;
    static constexpr quint32 kIsMaster = 0x200;
    static constexpr quint32 kChanged = 0x400;
    static constexpr quint32 kChangedSaved = 0x800;

    TGegevens() = default;
    explicit TGegevens(AddressFile* owner) : m_owner(owner) {}

    /// Drops the fixed part and makes a new one of `size` bytes; with `clear` zero-filled and
    /// without text lines. Always resets attr, CelHoogte and SortStr.
    void Nieuw(int size, bool clear);
    void Einde();
    AddressFile* owner() const { return m_owner; }
    void setOwner(AddressFile* owner) { m_owner = owner; }

    int fixedSize() const { return m_fixed; }
    const uchar* V() const { return reinterpret_cast<const uchar*>(m_data); }
    uchar* V() { return reinterpret_cast<uchar*>(mutableData()); }
    qint32 RecID() const;
    void setRecID(qint32 id);

    TextLines StrData() const;
    /// Stores `text` at 1-based line `line` (0 = choose a new line); returns the line used.
    int SetStrData(int line, const QString& text);
    void DelStrData(int line);
    /// Renumbers the text lines after fields were removed: each line of `list` starts with
    /// the old 1-based line number of a line that stays, in order.
    void StrDataUpdate(const TMyString& list);
    /// All text lines at once (for bulk operations and tests).
    void setTextLines(const QStringList& lines);
    QStringList textLines() const;

    QString StrDirect(int field) const;
    QString StrDirectEX(int field) const;
    void SetStrDirectEX(int field, const QString& text);

    /// The stored value; global fields read the global value.
    FieldValue VeldStr(int field, int mode = 0) const;
    /// Stores `value` converted to the field's type. False (nothing stored) when the text
    /// does not convert.
    bool SetVeldStr(int field, const QString& value);
    /// Stores an already typed value (integers, reals, money) without going through text.
    bool SetVeldValue(int field, const FieldValue& value);

    /// The display text of a value (with check-mark texts for check boxes when asked).
    QString PrintStr(int field, bool checkBox = false) const;
    /// The value as plain text for export and comparison; `mode` as the exporter uses it.
    QString StraightStr(int field, int mode) const;

    int StrLength(int field) const;
    int HasCrLf(int field) const;
    /// 1 yes, 0 no, -1 not set or not a logic field.
    int LogicValue(int field) const;
    bool VeldLeeg(int field, int check) const;
    bool IsLeeg() const;

    bool GetSelected() const { return attr & kSelected; }
    void SetSelected(bool on) { attr = on ? (attr | kSelected) : (attr & ~kSelected); }
    bool ChangedRecord() const { return attr & kChanged; }

    bool SelectCel(int field);
    bool CelSelected(int field) const;
    int NrCelsSelected() const { return int(SortStr.count(u';')); }
    int GetSelectedCel(int i) const;
    QString SelectString(qint32 masterRecID) const;

    void ClearFields();

    QString GetStrNummer() const;
    /// Finds the master-link line among lines 2..n that no field uses; -1 when none.
    /// `lineCount` may be passed when the caller knows it.
    qint32 FindMasterRecID(const std::bitset<256>* fieldLines = nullptr, int lineCount = -1);
    qint32 MasterRecID(int field);
    void SetMasterRec(qint32 masterID, int field);
    void RenameMasterRec(qint32 oldID, qint32 newID);
    FieldValue GetMasterVeldStr(int field) const;
    /// Whether `field` is one of the fields this record takes from its master record.
    bool showsMasterValue(int field) const;

    /// Builds the record from stored bytes: the fixed part is copied by `plan` (a plain copy
    /// when the plan is empty and the sizes agree), the text is normalised (line breaks as
    /// CR LF, valid UTF-8, no trailing empty lines).
    void UpdateLeesGegevens(const uchar* stored, int storedSize, int newSize,
                            const std::vector<LayoutMove>* plan, QByteArrayView text);
    /// Appends the fixed part and the text block to `out`.
    void SaveData(QByteArray& out) const;
    /// Points the record at a block of `fixedSize` + text bytes that someone else keeps alive
    /// (the load buffer). The text must already be in the stored form.
    void borrow(const char* data, int fixedSize, qsizetype size);
    /// Gives the record a block of its own (before it moves to another file).
    void detach() { mutableData(); }
    qsizetype textSize() const { return m_size - m_fixed; }
    /// The text lines in their stored form (UTF-8, joined by CR LF).
    QByteArrayView storedText() const { return textView(); }
    /// The number of lines when `text` is already in the stored form (valid UTF-8, lines
    /// joined by CR LF only, no trailing empty line), else -1.
    static int cleanLineCount(QByteArrayView text);

    quint32 attr = 0;
    qint16 CelHoogte = 0;
    quint8 StrMaster = 0;
    QString SortStr;

private:
    const char* textData() const { return m_data + m_fixed; }
    QByteArrayView textView() const { return QByteArrayView(textData(), m_size - m_fixed); }
    char* mutableData();
    void adopt(QByteArray&& block);
    void setText(QByteArrayView utf8);
    void markChanged();
    TGegevens* holderFor(int field);
    const TGegevens* holderFor(int field) const;
    FieldValue ownValue(int field, int mode) const;
    bool storeText(int field, const QString& value);

    AddressFile* m_owner = nullptr;
    const char* m_data = nullptr; // the block: m_own's data, or borrowed
    qsizetype m_size = 0;
    QByteArray m_own;
    quint16 m_fixed = 0;
};
