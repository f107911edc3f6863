#pragma once

#include <functional>

#include <QList>
#include <QString>

class AddressFile;
class FieldTable;

/// The link definition of one master record, kept in the option store ("LNK" + master ID).
struct LinkDefinition
{
    static constexpr int kReadOnly = 0x01;       // link fields are read-only in linked records
    static constexpr int kUnlinkOnDiffer = 0x02; // "Ontkoppel als velden verschillen"
    static constexpr int kKeys = 0x08;           // parts hold field keys (always written)

    qint32 reference1 = 0; // field keys of the reference fields, 0 = none
    qint32 reference2 = 0;
    int flags = kKeys;
    QList<qint32> autoKeys; // automatic-link fields
    QList<qint32> linkKeys; // link fields

    /// Reads a stored definition; an older one (field numbers minus one in the reference
    /// parts) is converted to field keys.
    static LinkDefinition parse(const QString& value, const FieldTable& fields);
    QString format() const;
    bool operator==(const LinkDefinition&) const = default;
};

/// Why a link was not made.
enum class LinkRefusal
{
    None,
    LimitReached, // message 601
    TooMany,      // message 600
    IsMaster,     // the record is a master itself
    AlreadyLinked,
    MasterIsLinked, // a linked record cannot be a master
    Self,
    NoLinkFields,
    NotARecord,
};

/// Linked records: records that show chosen fields ("Link velden") of a master record
/// ("Hoofdrecord"). The links live in the linked records' master lines and in the masters'
/// definitions; this object makes, removes and rebuilds them.
class LinkedRecords final
{
public:
    static constexpr int kMaxLinks = 500;
    // The link options of the file's settings block (byte 21).
    static constexpr int kSettingsByte = 21;
    static constexpr quint8 kLinkingOff = 0x01;   // linking switched off by the user
    static constexpr quint8 kNoIndication = 0x02; // no link indication in the list
    static constexpr quint8 kEditable = 0x04;     // link fields editable in linked records

    explicit LinkedRecords(AddressFile& file) : m_file(file) {}

    bool linkingOff() const;

    /// The stored definition of a master; an empty definition when there is none.
    LinkDefinition definition(qint32 masterId) const;
    bool hasDefinition(qint32 masterId) const;
    /// The master ID of a linked record, -1 when it has none.
    qint32 masterOf(int index) const;
    /// List indexes of the records linked to a master.
    QList<int> linkedIndexes(qint32 masterId) const;
    int linkCount(qint32 masterId) const { return int(linkedIndexes(masterId).size()); }
    /// The record after (or before) `index` in list order within its link group: its master
    /// and the records linked to that master. -1 when there is none or the record is in no
    /// group. `shown` (when given) skips records it rejects, such as rows the filter hides.
    int nextInGroup(int index, bool forward, const std::function<bool(int)>& shown = {}) const;
    /// "n Links".
    static QString countText(int links);

    /// Links one record to the master with the master's link fields.
    LinkRefusal link(int masterIndex, int recordIndex);
    /// Links every record of `indexes` that may be linked (neither master nor linked, not the
    /// master, reference fields equal to the master's when it has them). TooMany (nothing
    /// linked) when the links would pass the limit. `linked` receives the count.
    LinkRefusal linkSelection(int masterIndex, const QList<int>& indexes, int* linked = nullptr);
    /// Removes the master line of a record.
    void unlink(int recordIndex);
    /// Stores a master's definition: with link fields, writes it, removes the master's old
    /// links and links `linked` anew; without link fields removes every link and the
    /// definition. Then rebuilds the marks.
    void SetMasterData(int masterIndex, const LinkDefinition& definition, const QList<int>& linked);
    /// Removes every link to a master, its definition and its mark.
    void removeMaster(qint32 masterId);

    /// Rebuilds the field and record marks from the definitions (after loading and after the
    /// dialog); drops definitions whose master or link fields are gone. Returns the number
    /// of masters.
    int rebuild();

    /// After a value of an automatic-link field changed: unlinks a record whose values no
    /// longer match ("Record ontkoppeld" in `status`), or links an unlinked record to the
    /// first master whose automatic-link values it shows. True when a link changed.
    bool autoLinkCheck(int index, int field, QString* status = nullptr);

    /// Whether the field of the record shows a master's value that may not be edited.
    bool isReadOnly(int index, int field) const;
    /// Whether the record's field is one of its link fields (its value is the master's).
    bool isLinkField(int index, int field) const;

    /// The next record (after `fromIndex`, wrapping) whose reference fields show the same
    /// texts as the master's, ignoring case; -1 when none.
    int findEqualReferences(int masterIndex, int fromIndex) const;
    /// The message when none was found.
    QString noEqualReferencesText(int masterIndex) const;

    /// Switches the filter to the records linked to `masterId`; returns the filter hint.
    QString showLinked(qint32 masterId);

private:
    bool mayLink(int masterIndex, int recordIndex, LinkRefusal* why) const;
    bool referencesEqual(int masterIndex, int recordIndex, const LinkDefinition& d) const;
    QString shownText(int index, int field) const;
    void markChanged(int index);

    AddressFile& m_file;
};
