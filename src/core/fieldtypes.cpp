/*
 * Maps each stored field type code to the facts other code needs about it: the Dutch name shown
 * for it, whether its value lives in a text line of the record, whether it is a one-byte logic
 * value, and how many bytes it takes in the record's fixed part. All four are pure lookups with no
 * state, and record reading and writing in gegevens.cpp relies on them agreeing with each other.
 */
#include "fieldtypes.h"

namespace fieldtypes {

// Codes 0, 15 and 64 share one name, as do 35 and 55, and 36 and 56. Code 42 has no case, so it
// gets an empty name even though it is a text-line type.
QString TypeName(int code)
{
    switch (code) {
    case 0:
    case 15:
    case 64:
        return QStringLiteral("Standaard");
    case 1:
        return QStringLiteral("Nee/Ja (oud)");
    case 2:
        return QStringLiteral("Ja/Nee (oud)");
    case 3:
        return QStringLiteral("Nee/Ja");
    case 4:
        return QStringLiteral("Ja/Nee");
    case 5:
        return QStringLiteral("Klikbox (uit)");
    case 6:
        return QStringLiteral("Klikbox (aan)");
    case 7:
        return QStringLiteral("Groot tekstveld");
    case 10:
        return QStringLiteral("Memo");
    case 11:
        return QStringLiteral("Grafisch");
    case 24:
        return QStringLiteral("Selectielijst");
    case 25:
        return QStringLiteral("Keuzelijst");
    case 26:
        return QStringLiteral("Gehele getallen");
    case 27:
        return QStringLiteral("Reële getallen");
    case 28:
        return QStringLiteral("Geld");
    case 30:
        return QStringLiteral("Oplopend");
    case 31:
        return QStringLiteral("Aflopend");
    case 32:
        return QStringLiteral("Cijfers");
    case 33:
        return QStringLiteral("Datum");
    case 34:
        return QStringLiteral("Tijd");
    case 35:
    case 55:
        return QStringLiteral("Aanmaak record");
    case 36:
    case 56:
        return QStringLiteral("Laatst bewerkt");
    case 37:
        return QStringLiteral("Postcode");
    case 38:
        return QStringLiteral("Streepjescode");
    case 40:
        return QStringLiteral("Formule (algemeen)");
    case 41:
        return QStringLiteral("Formule (lokaal)");
    case 50:
        return QStringLiteral("Double");
    case 99:
        return QStringLiteral("Record Alleen Lezen");
    case 254:
        return QStringLiteral("«Regelnr.»");
    case 255:
        return QStringLiteral("«Record ID»");
    default:
        return {};
    }
}

// Text-line types take no fixed-part bytes, which is why fixedSize returns 0 for all of them.
bool isTextLineType(int code)
{
    switch (code) {
    case 0:
    case 7:
    case 15:
    case 32:
    case 38:
    case 41:
    case 42:
    case 64:
        return true;
    default:
        return false;
    }
}

bool isLogicByteType(int code)
{
    return (code >= 3 && code <= 6) || code == 10 || code == 11 || code == 99;
}

// Type 24 takes 8 bytes when its width byte is 8 or it has more than 32 choices. For example, 40
// choices with width 4 still gives 8. Type 34 takes 4 bytes when flag 0x04 is set (the record code
// then stores seconds as a 32-bit integer), otherwise 6 bytes of short text. Formula types,
// text-line types and unknown codes give 0.
int fixedSize(int code, quint8 firstFlags, quint8 width, qint32 choices)
{
    switch (code) {
    case 1:
    case 2:
        return 2;
    case 3:
    case 4:
    case 5:
    case 6:
    case 10:
    case 11:
    case 99:
        return 1;
    case 24:
        return (width == 8 || choices > 32) ? 8 : 4;
    case 25:
    case 26:
    case 30:
    case 31:
    case 35:
    case 36:
        return 4;
    case 27:
        return 10;
    case 28:
    case 50:
    case 55:
    case 56:
        return 8;
    case 33:
        return 9;
    case 34:
        return (firstFlags & 0x04) ? 4 : 6;
    case 37:
        return 8;
    default:
        return 0;
    }
}

} // namespace fieldtypes
