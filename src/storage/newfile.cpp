/*
 * Builds new address files in three ways: as a copy of an open file's field definitions, as an
 * empty file whose fields are still to be defined, or by turning an opened template into a fresh
 * file. applyNewFileSettings is the shared step, and both builders call it on the settings block.
 * makeFileLike copies the source's definition parts, then resets the identity and header counters
 * and clears the print, label and mail blocks and a set of option tags. Last, it rebuilds the
 * record layout and adds one empty record. makeEmptyAddressFile leaves the records empty, so
 * addFirstRecord must run once the fields exist. opensAsTemplate decides whether startFromTemplate
 * runs on a loaded file.
 */
#include "newfile.h"

#include "core/addressfile.h"
#include "core/clock.h"
#include "core/dosdatetime.h"
#include "extrasettings.h"

#include "core/quicksearch.h"
#include <QFileInfo>

void applyNewFileSettings(AddressFile& file)
{
    GeneralSettings& s = file.settings;
    s.setSortOptions(GeneralSettings::kDefaultSortOptions);
    // Only the low three bits of the quick-search byte hold the mode: they are replaced and the
    // upper bits kept. For example, a stored 0x2B keeps 0x28 and gets the CurrentColumn value ORed
    // in.
    const quint8 search = s.u8(GeneralSettings::QuickSearchOff);
    s.setU8(GeneralSettings::QuickSearchOff,
            quint8((search & ~0x07) | quint8(QuickSearchMode::CurrentColumn)));
    // Sets bit 0 of the list flags byte and leaves the other bits as the file had them.
    s.setU8(GeneralSettings::ListFlagsOff, s.u8(GeneralSettings::ListFlagsOff) | 0x01);
}

std::unique_ptr<AddressFile> makeFileLike(const AddressFile& source, bool keepLists,
                                          const Clock* clock)
{
    auto file = std::make_unique<AddressFile>(clock);
    AddressFile& f = *file;
    f.header = source.header;
    f.formatWord = source.formatWord;
    f.fileInfo = source.fileInfo;
    f.settings = source.settings;
    // Runs after the settings are copied, so these defaults override the source's sort and search
    // choices.
    applyNewFileSettings(f);
    f.gridFont = source.gridFont;
    f.fields = source.fields;
    f.chosenCopy = source.chosenCopy;
    f.chosenPrint = source.chosenPrint;
    // The option store is rebuilt from the source's lines joined with CRLF, so the tag deletions
    // below work on the new file's own store.
    f.options.LoadData(source.options.lines().join(QStringLiteral("\r\n")));
    f.numberFormat = source.numberFormat;
    f.holidays = source.holidays;

    // A new identity without protection: passwords belong to the old file.
    f.header.setFileId(0);
    f.header.setCreated(0);
    f.header.setChanged(0);
    f.header.setRecordCount(0);
    f.header.setFlags(0);
    f.header.setU8(AddressFileHeader::DisplayOff, 0);
    f.header.setU8(AddressFileHeader::ProtectionOff, 0);
    f.header.setNextId(0);
    // Only entries 0 and 3 of the file info are emptied; the rest stay as copied.
    f.fileInfo.SetData(QString(), 0);
    f.fileInfo.SetData(QString(), 3);

    // Print, label and mail settings start empty; links and searches go.
    f.listPrintSettings.clear();
    f.labelSettings.clear();
    f.labelLayout.clear();
    f.labelExtraFont.clear();
    f.labelExtraFields.clear();
    f.emailSettings.clear();
    f.labelGroups.clear();
    // These five tags go with index -1, as the other whole-tag removals further down do; QZK loses
    // only its entry 10.
    for (const char* tag : {"SRC", "LNK", "LKM", "XSV", "SFG"})
        f.options.DelData(QLatin1String(tag), -1);
    f.options.DelData(QStringLiteral("QZK"), 10);
    f.options.SetData(QStringLiteral("NGR"), 999, QStringLiteral("(),.:;/'"));

    // Field numbers run from 1 to count inclusive. The two 32-bit values of types 30 and 31 are
    // zeroed on every copy, whatever keepLists says.
    for (int i = 1; i <= f.fields.count(); ++i) {
        FieldDef& d = f.fields.at(i);
        if (d.type() == 30 || d.type() == 31) {
            d.setI32(FieldDef::Value32Off, 0);
            d.setI32(FieldDef::Value36Off, 0);
        }
        if (!keepLists) {
            const QString key = QString::number(d.key());
            // For a field with key 7, the entries "K7!" and "sK7!" are removed, and the default
            // choice and value are reset.
            if (d.type() == 24 || d.type() == 25) {
                f.options.DelData(QStringLiteral("K") + key + u'!', -1);
                f.options.DelData(QStringLiteral("sK") + key + u'!', -1);
                d.setI32(FieldDef::DefaultChoiceOff, 0);
                d.setI32(FieldDef::Value32Off, 0);
            }
            if (d.type() == 38) {
                // The field's barcode is dropped, and the KIX and QRC entries stored under the
                // field's key go with it.
                f.fields.setBarcode(i, std::nullopt);
                f.options.DelData(QStringLiteral("KIX"), d.key());
                f.options.DelData(QStringLiteral("QRC"), d.key());
            }
        }
    }
    // Print items and the index block are either reset along with their VVO and InX texts, or
    // copied whole from the source.
    if (!keepLists) {
        f.printItems.clear();
        f.options.DelData(QStringLiteral("VVO"), -1);
        f.index = IndexBlock();
        f.options.DelData(QStringLiteral("InX"), -1);
    } else {
        f.printItems = source.printItems;
        f.index = source.index;
    }

    // records.reset below sizes records by f.recordSize(), so the layout must be computed from the
    // final field list first.
    f.header.setRecordSize(f.fields.computeLayout());
    f.globals.Clear();
    // Global values are re-created only when at least one field is global.
    if (f.fields.anyGlobal())
        f.globals.Nieuw();
    f.records.reset(f.recordSize());
    f.records.InitNewRecord(f.records.AddRecord(), true);
    // The header count was zeroed above, so it is synced from the record store, which now holds
    // the one empty record.
    f.header.setRecordCount(f.records.recordCount());
    return file;
}

std::unique_ptr<AddressFile> makeEmptyAddressFile(const Clock* clock)
{
    auto file = std::make_unique<AddressFile>(clock);
    AddressFile& f = *file;
    applyNewFileSettings(f);
    // Field keys of a file built from scratch start at 1.
    f.settings.setNextFieldKey(1);
    f.applyLayout();
    f.header.setI32(AddressFileHeader::ResolutionOff, 96);
    f.header.setNextId(0);
    // No record is added here; addFirstRecord adds it once the fields are defined.
    f.records.reset(f.recordSize());
    return file;
}

void addFirstRecord(AddressFile& file)
{
    // Returns early if any record exists, so repeated calls add at most one record.
    if (file.records.recordCount() > 0)
        return;
    const int first = file.records.AddRecord();
    file.records.InitNewRecord(first, true);
    file.header.setRecordCount(file.records.recordCount());
}

bool opensAsTemplate(const AddressFile& file, const QString& path)
{
    if (!file.header.hasFlag(extrasettings::kTemplateFlag))
        return false;
    // The suffix is compared without case, so "x.bak" and "x.BAK" both count as backups and open
    // as themselves.
    if (QFileInfo(path).suffix().compare(QLatin1String("BAK"), Qt::CaseInsensitive) == 0)
        return false;
    // Record numbers are 1-based; the single record must also be empty.
    return file.records.recordCount() == 1 && file.records.RecordAt(1).IsLeeg();
}

void startFromTemplate(AddressFile& file)
{
    AddressFileHeader& h = file.header;
    // The file ID and the creation date both take the clock's current time in DOS packed form.
    const qint32 now = dosdatetime::fromDateTime(file.clock().now());
    h.setFileId(now);
    h.setCreated(now);
    h.setChanged(0);
    // Only the template flag is cleared; every other header flag stays.
    h.setFlags(h.flags() & ~extrasettings::kTemplateFlag);
    h.setNextId(0);
    for (int i = 1; i <= file.fields.count(); ++i) {
        FieldDef& d = file.fields.at(i);
        if (d.type() == 30 || d.type() == 31) {
            d.setI32(FieldDef::Value32Off, 0);
            d.setI32(FieldDef::Value36Off, 0);
        }
    }
    // Only a file with exactly one record has its record ID zeroed before the record is
    // initialised afresh.
    if (file.records.recordCount() == 1) {
        file.records.RecordAt(1).setRecID(0);
        file.records.InitNewRecord(1, true);
    }
}
