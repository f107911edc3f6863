#pragma once

#include <QString>

/// Stored type codes of fields. Never renumber: the numbers are in every address file.
enum class FieldType : quint8 {
    Standaard = 0,
    NeeJaOud = 1,
    JaNeeOud = 2,
    NeeJa = 3,
    JaNee = 4,
    KlikboxUit = 5,
    KlikboxAan = 6,
    GrootTekstveld = 7,
    Memo = 10,
    Grafisch = 11,
    StandaardOud = 15,
    Selectielijst = 24,
    Keuzelijst = 25,
    GeheleGetallen = 26,
    ReeleGetallen = 27,
    Geld = 28,
    Oplopend = 30,
    Aflopend = 31,
    Cijfers = 32,
    Datum = 33,
    Tijd = 34,
    AanmaakRecord = 35,
    LaatstBewerkt = 36,
    Postcode = 37,
    Streepjescode = 38,
    FormuleAlgemeen = 40,
    FormuleLokaal = 41,
    FormuleTekst = 42, // a type 41 text while it is read as plain text
    Double = 50,
    AanmaakRecordDouble = 55,
    LaatstBewerktDouble = 56,
    StandaardVariant = 64,
    RecordAlleenLezen = 99,
    Regelnr = 254,
    RecordId = 255,
};

namespace fieldtypes {

/// The Dutch name shown for a type code; empty for codes without a name.
QString TypeName(int code);
/// Stored in a text line of the record (0, 7, 15, 32, 38, 41, 42, 64).
bool isTextLineType(int code);
/// A one-byte logic value (3..6, 10, 11, 99).
bool isLogicByteType(int code);
/// The size of the type's value in the fixed part, 0 for none. `firstFlags` is the field's
/// first flag byte (type 34), `width` its width byte and `choices` its number of choices
/// (type 24).
int fixedSize(int code, quint8 firstFlags, quint8 width, qint32 choices);

} // namespace fieldtypes
