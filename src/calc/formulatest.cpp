/*
 * Runs a formula the way the editor's test button does and turns the outcome into a message and a
 * cursor position. The engine evaluates the text, then a number is formatted either by the field's
 * own display rules or as a raw number with the file's decimal separator. A text result is shown
 * as it is.
 */
#include "formulatest.h"

#include "formulaengine.h"

#include "core/addressfile.h"
#include "core/fieldformat.h"

bool formulaHasBlanks(const QString& text)
{
    for (const QChar c : text)
        if (c.isSpace())
            return true;
    return false;
}

FormulaTestResult testFormula(const FormulaEngine& engine, const QString& text,
                              const TGegevens& record, int field)
{
    FormulaTestResult out;
    const AddressFile& file = engine.file();
    // Only field types 40 and 41 are tested as that field's own formula. Any other field number,
    // including 0 or an invalid one, evaluates as a free formula whose number is shown raw.
    const bool asField = file.fields.isValid(field) &&
                         (file.fields.at(field).type() == 40 || file.fields.at(field).type() == 41);
    const FormulaResult r = engine.evaluate(text, record, asField ? field : 0);
    if (r.isText()) {
        out.ok = true;
        out.message = QStringLiteral("Resultaat = ") + r.text;
        return out;
    }
    formula::Fault fault = r.fault;
    QString value;
    if (fault.ok()) {
        // A field result goes through the field's number format, which yields "?" when it cannot
        // format the value. A free result uses the command-line form with "." swapped for the
        // file's separator, so 3.5 shows as "3,5" when the separator is a comma.
        value = asField ? fieldformat::FormatNumber(file, FieldValue::real(r.value), field,
                                                    fieldformat::DisplayMode |
                                                        fieldformat::QuestionOnFailure)
                        : FormulaEngine::rawNumber(r.value).replace(
                              u'.', file.numberFormat.decimalSeparator);
        // An unformattable number becomes a numeric-type fault placed at the end of the text, so
        // the cursor lands after the last character.
        if (value == u"?")
            fault = {formula::kNumericType, int(text.size()), formula::Bracket::None};
    }
    if (fault.ok()) {
        out.ok = true;
        out.message = QStringLiteral("Resultaat = ") + value;
        return out;
    }
    out.message = formula::faultMessage(fault);
    // A date fault still tells the user that the value came out as 0.
    if (fault.code == formula::kDate)
        out.message += QStringLiteral(" (Resultaat = 0)");
    // Clamped to the text so a fault position past its end or below 0 still gives a valid cursor.
    out.cursor = qBound(0, fault.position, int(text.size()));
    return out;
}
