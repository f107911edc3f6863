#pragma once

#include "addressfileheader.h"
#include "fielddef.h"
#include "filterattr.h"
#include "globalfields.h"
#include "myndata.h"
#include "mystring.h"
#include "numberformat.h"
#include "recordlist.h"
#include "recordnummer.h"

#include <QStringList>
#include <array>
#include <bitset>
#include <vector>

class Clock;
class HolidayCalendar;

/// One index tab entry: field number, option, ID number.
using IndexItem = FixedBlock<12>;
/// One conditional format rule as stored (84 bytes).
using PrintItem = FixedBlock<84>;

struct IndexBlock
{
    qint32 options = 0;
    quint32 flags = 0;
    std::vector<IndexItem> items;
};

/// The open address file: header, settings blocks, field table, option store, records and
/// global values. Opening reads into a new object that replaces the old one only on success.
class AddressFile final
{
public:
    static constexpr int kLabelLayoutItem = 12;
    static constexpr int kChosenFieldsSize = 101;
    using ChosenFields = std::array<quint8, kChosenFieldsSize>;

    explicit AddressFile(const Clock* clock = nullptr);
    AddressFile(const AddressFile&) = delete;
    AddressFile& operator=(const AddressFile&) = delete;

    AddressFileHeader header;
    quint16 formatWord = 0;
    TMyString fileInfo;
    GeneralSettings settings;
    FontRecord gridFont;
    FixedBlock<168> listPrintSettings;
    FixedBlock<56> labelSettings;
    /// Room for 100 items; files with at most 50 fields store the first 50.
    FixedBlock<1200> labelLayout;
    FontRecord labelExtraFont;
    FixedBlock<80> labelExtraFields;
    FixedBlock<36> emailSettings;
    FixedBlock<60> labelGroups;
    std::vector<PrintItem> printItems;
    IndexBlock index;
    FieldTable fields;
    /// Record copy field choice and list print field choice: entry 0 = count, then numbers.
    ChosenFields chosenCopy{};
    ChosenFields chosenPrint{};
    TMynData options;
    RecordList records;
    TGlobalFields globals;
    /// Row heights: present when the stored line height matched; written back when set.
    bool rowHeightsValid = false;
    qint32 rowLineHeight = 0;

    TFilterAttr filter;
    TRecordNummer recordNummer;
    NumberFormat numberFormat;
    /// Names of public holidays for age texts; none when not set.
    const HolidayCalendar* holidays = nullptr;
    /// Change tracking of records: off while loading and while a new record is initialised.
    bool changeTracking = true;
    /// Format version the file had when it was read (0 for a file made in memory).
    int loadedVersion = 0;
    /// Memo and picture side files whose values were deleted or cleared. They stay on disk
    /// until the file is saved, so that closing without saving loses nothing.
    QStringList pendingSideFiles;

    const Clock& clock() const;
    void setClock(const Clock* clock) { m_clock = clock; }

    int fieldCount() const { return fields.count(); }
    int recordSize() const { return header.recordSize(); }
    /// The name of a field (option store "KOL", part 0).
    QString fieldName(int field) const;
    /// The field's name as messages show it: accelerator marks removed, "&&" read as "&".
    QString plainFieldName(int field) const;
    /// `text` without accelerator marks ("&Naam :" -> "Naam :", "A&&B" -> "A&B").
    static QString withoutAccelerators(QString text);
    void setFieldName(int field, const QString& name);
    /// Lines used by some field's text (bit n = line n).
    std::bitset<256> fieldTextLines() const;
    /// Gives the fields their fixed offsets and sets the header's record size; records keep
    /// their bytes (callers convert them).
    void applyLayout();

private:
    const Clock* m_clock;
};
