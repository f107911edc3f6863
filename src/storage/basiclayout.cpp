/*
 * Builds a new in-memory address file with the nine fields of the basic layout. Each row of
 * kFields becomes a FieldDef that is appended and named. A few fields then get extra settings: the
 * caption position of GebDatum, postcode auto-fill for Plaats, a key option for Naam and a
 * character rule for Email. Every field gets a grid column. After the layout is applied, the
 * header gets a resolution and a next ID of 0, and the record store is sized to the record size
 * and given one new record, whose count goes into the header.
 */
#include "basiclayout.h"

#include "core/addressfile.h"
#include "core/clock.h"
#include "core/dosdatetime.h"
#include "newfile.h"

namespace {

// One row of kFields: each value is copied unchanged into the FieldDef offset of the same name.
struct BasicField
{
    const char16_t* name;
    quint8 type;
    quint8 width;
    quint16 x;
    quint16 y;
    quint8 flags1;
    quint8 flags2;
};

// The basic address layout: names, types, widths and edit-screen positions.
constexpr BasicField kFields[] = {
    {u"Bewerkt op :", 36, 0, 375, 105, 0x04, 0}, {u"&Naam :", 0, 40, 100, 12, 0x04, 0x10},
    {u"&Geb. Datum", 33, 9, 410, 30, 0x08, 0},   {u"&Straat+Nr. :", 0, 40, 100, 43, 0x04, 0x10},
    {u"Post&code :", 37, 8, 100, 74, 0, 0},      {u"&Plaats :", 0, 30, 264, 74, 0, 0},
    {u"&Telefoon :", 32, 15, 100, 105, 0, 0},    {u"&E-mail :", 15, 40, 100, 135, 0, 0},
    {u"&Opmerking :", 7, 4, 100, 166, 0x08, 0},
};

} // namespace

std::unique_ptr<AddressFile> makeBasicAddressFile(const Clock* clock)
{
    auto file = std::make_unique<AddressFile>(clock);
    AddressFile& f = *file;
    applyNewFileSettings(f);
    f.settings.setNextFieldKey(1);
    for (const BasicField& b : kFields) {
        FieldDef d;
        d.setType(b.type);
        d.setWidth(b.width);
        d.setU16(FieldDef::PosXOff, b.x);
        d.setU16(FieldDef::PosYOff, b.y);
        d.setU8(FieldDef::Flags1Off, b.flags1);
        d.setU8(FieldDef::Flags2Off, b.flags2);
        d.setI32(FieldDef::WorkValueOff, -1);
        f.fields.append(d);
        // Field numbers start at 1: after the first append count() is 1. This matches
        // basiclayout::BewerktOp = 1, so the enum names index the fields in kFields order.
        f.setFieldName(f.fields.count(), QString::fromUtf16(b.name));
    }
    using namespace basiclayout;
    f.fields.at(GebDatum).setU8(FieldDef::CaptionPosOff, 1);
    // Plaats is filled in from the first three characters of the postcode.
    f.fields.at(Plaats).setU8(FieldDef::AutoFillOptionsOff, 5);
    f.fields.at(Plaats).setU8(FieldDef::AutoFillFieldOff, Postcode);
    f.fields.at(Plaats).setU8(FieldDef::AutoFillCharsOff, 3);
    f.fields.at(Opmerking).setI32(FieldDef::Value32Off, 2);
    f.fields.at(Opmerking).setU8(FieldDef::EditWidthOff, 60);
    // nextKey is passed to SetKID as a variable and written back afterwards, so whatever value
    // SetKID leaves in it becomes the settings' next field key.
    qint32 nextKey = f.settings.nextFieldKey();
    f.options.SetKID(f.fields, nextKey, Naam, 4,
                     QStringLiteral("Achternaam, Voornaam voorvoegsel"));
    f.settings.setNextFieldKey(nextKey);
    f.options.SetData(QStringLiteral("REK"), f.fields.at(Email).key(),
                      QStringLiteral("[\"0..9A..z!#$%&''*+-/=?^_`{|}~@.\"]"));
    // Field i gets grid column i, so the columns follow definition order 1 through 9.
    for (int i = 1; i <= f.fields.count(); ++i)
        f.fields.at(i).setU8(FieldDef::GridColumnOff, quint8(i));

    f.applyLayout();
    f.header.setI32(AddressFileHeader::ResolutionOff, 96);
    f.header.setNextId(0);
    // The record store is sized only after all fields exist, because reset takes its size from
    // f.recordSize().
    f.records.reset(f.recordSize());
    const int first = f.records.AddRecord();
    f.records.InitNewRecord(first, true);
    // Keeps the header's count in step with the store; here it is 1.
    f.header.setRecordCount(f.records.recordCount());
    return file;
}
