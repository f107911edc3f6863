/*
 * Keeps a file's field definitions as a 1-based table, with a parallel list of optional barcode
 * blocks that grows in step with it. computeLayout places every value that has a fixed size in the
 * record and returns the record size. IsFieldKind turns a numeric kind code into a set of type
 * codes, so callers ask about a class of fields instead of listing codes themselves.
 */
#include "fielddef.h"

#include "fieldtypes.h"

int FieldDef::fixedSize() const
{
    return fieldtypes::fixedSize(type(), flags1(), width(), value32());
}

void FieldTable::clear()
{
    m_defs.clear();
    m_barcodes.clear();
}

void FieldTable::append(const FieldDef& def)
{
    m_defs.push_back(def);
    // An empty barcode slot is pushed with every definition so that barcode(field) and setBarcode
    // use the same index as at(field); clear() empties both lists together for the same reason.
    m_barcodes.emplace_back();
}

int FieldTable::fieldOfKey(qint32 key) const
{
    // Key 0 is never searched for; the result 0 is also the "not found" answer, since field
    // numbers start at 1.
    if (key == 0)
        return 0;
    for (int f = 1; f <= count(); ++f)
        if (at(f).key() == key)
            return f;
    return 0;
}

bool FieldTable::anyGlobal() const
{
    for (const FieldDef& d : m_defs)
        if (d.isGlobal())
            return true;
    return false;
}

int FieldTable::computeLayout()
{
    // Offsets start at 4, behind the record ID. For example, sizes 4, 0 and 8 give offsets 4, 0
    // and 8, and the function returns 16.
    int offset = 4;
    for (FieldDef& d : m_defs) {
        const int size = d.fixedSize();
        // A field with size 0 gets offset 0 and does not move the running offset on.
        d.setMemOffset(size > 0 ? offset : 0);
        offset += size;
    }
    return offset;
}

namespace {

// Result type of a formula field: low byte of offset 32; 0x1000 marks a date.
int formulaResult(const FieldDef& d) { return d.value32() & 0xFF; }
bool formulaIsDate(const FieldDef& d) { return d.value32() & 0x1000; }
bool isFormula(int t) { return t == 40 || t == 41; }

bool holdsDefault(int t)
{
    return t == 0 || t == 7 || (t >= 24 && t <= 28) || (t >= 32 && t <= 34) || t == 37 ||
           t == 38 || t == 50 || t == 64;
}

} // namespace

bool FieldTable::IsFieldKind(int kind, int field) const
{
    // Numbers outside 1..count() would index past the vector in at(), so they answer false for
    // every kind.
    if (!isValid(field))
        return false;
    const FieldDef& d = at(field);
    const int t = d.type();
    switch (kind) {
    // Formula fields belong to this class only when bit 0x1000 of value32 marks their result as a
    // date.
    case 0:
        return t == 33 || t == 35 || t == 36 || t == 55 || t == 56 ||
               (isFormula(t) && formulaIsDate(d));
    case 1:
        return t == 10 || t == 11;
    case 2:
        return t == 0 || t == 7 || t == 15 || t == 64;
    case 3:
        return t == 0 || t == 7 || t == 15 || t == 38;
    case 4:
        return fieldtypes::isTextLineType(t);
    case 5:
        // A formula field counts here only while bit 0x01 of its option byte 25 is clear.
        return (t >= 26 && t <= 31) || t == 34 || t == 50 ||
               (isFormula(t) && !(d.u8(FieldDef::OptionsOff) & 0x01));
    case 6:
        return isFormula(t);
    case 7:
        return t == 0 || t == 7 || (t >= 26 && t <= 31) || (t >= 33 && t <= 36) || t == 40 ||
               t == 42 || t == 50 || t == 55 || t == 56 || t == 64;
    case 8:
        return t == 0 || t == 7;
    case 9:
        return t == 30 || t == 31 || t == 35 || t == 36 || isFormula(t) || t == 55 || t == 56 ||
               (t == 11 && (d.flags1() & 0x04));
    case 10:
        return t == 28 || (isFormula(t) && formulaResult(d) == 2);
    case 11:
        return t == 26 || t == 27 || t == 28 || t == 30 || t == 31 || t == 50 ||
               (isFormula(t) && !formulaIsDate(d) && formulaResult(d) < 4);
    case 12:
        return t == 0 || t == 15 || t == 32 || t == 64;
    case 13:
        return t == 30 || t == 31;
    case 14:
        return (t >= 1 && t <= 6) || t == 99;
    case 15:
        // Kinds 15 and 20 split the same holdsDefault types by the global flag, so each such field
        // is in exactly one of the two.
        return holdsDefault(t) && d.isGlobal();
    case 16:
        return t == 35 || t == 36 || isFormula(t) || t == 55 || t == 56;
    case 17:
        return t == 26 || t == 27 || t == 28 || t == 50;
    case 18:
        return (t == 0 || t == 15 || t == 38 || t == 64) && d.value32() > 1;
    case 19:
        // Kind 19 is kind 18 with type 7 added whatever its value32.
        return ((t == 0 || t == 15 || t == 38 || t == 64) && d.value32() > 1) || t == 7;
    case 20:
        return holdsDefault(t) && !d.isGlobal();
    case 21:
        return t == 24 || t == 25;
    case 22:
        return t == 0 || t == 15 || t == 64;
    default:
        return false;
    }
}
