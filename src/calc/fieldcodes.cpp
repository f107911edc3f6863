/*
 * Builds the lines of the field code list for each list mode, and rewrites field numbers inside a
 * text when fields are renumbered. fieldCodeEntries lists field codes first and then the fixed
 * codes of the mode, filling in the calling field's number. renumberFieldCodes scans for "{"
 * followed by a known code letter and digits and copies the text with each number replaced.
 */
#include "fieldcodes.h"

#include "statistics.h"

#include "core/addressfile.h"

std::vector<FieldCodeEntry> fieldCodeEntries(const AddressFile& file, int mode, bool allFields,
                                             int callingField)
{
    std::vector<FieldCodeEntry> out;
    for (int f = 1; f <= file.fieldCount(); ++f)
        if (allFields || isStatisticsField(file, f)) {
            const QString code = QStringLiteral("{V%1}").arg(f);
            out.push_back({code + QStringLiteral(" = ") + file.plainFieldName(f), code});
        }
    // A calling field of 0 or less still gives a usable code: callingField 0 gives "{L1}".
    const QString n = QString::number(qMax(1, callingField));
    const auto add = [&out](const char* text, const QString& code) {
        out.push_back({QString::fromUtf8(text), code});
    };
    if (mode == fieldcodes::kConditions) {
        add("Leeg Veld: ***", QStringLiteral("***"));
        add("Begint niet met A t/m Z: **#", QStringLiteral("**#"));
        add("Begint niet met A..Z,0..9: **%", QStringLiteral("**%"));
        add("Filter = actief record veld: **@", QStringLiteral("**@"));
        add("[{D}]", QStringLiteral("[{D}]"));
        add("[{T}]", QStringLiteral("[{T}]"));
        add("[{L..}]", QStringLiteral("[{L") + n + QStringLiteral("}]"));
        add("[{G..}]", QStringLiteral("[{G") + n + QStringLiteral("}]"));
        const int type =
            file.fields.isValid(callingField) ? file.fields.at(callingField).type() : 0;
        // Only field types 0 and 7 get ",8" appended to their "{Fn" code.
        const bool text = type == 0 || type == 7;
        add("{Fn,optie}",
            QStringLiteral("{F") + n + (text ? QStringLiteral(",8}") : QStringLiteral("}")));
        return out;
    }
    // Other modes below kFormulas list only the field codes; kFormulas and kTemplates also get the
    // commands below, kPlainFormulas does not.
    if (mode < fieldcodes::kFormulas)
        return out;
    add("{D}   = Huidige datum", QStringLiteral("{D}"));
    add("{T}   = Huidige tijd", QStringLiteral("{T}"));
    add("{U}   = UTC (GMT) tijd", QStringLiteral("{U}"));
    add("{PI}  = PI 3,14159..", QStringLiteral("{PI}"));
    add("{L..} = Bereken leeftijd", QStringLiteral("{L") + n + QStringLiteral("}"));
    add("{G..} = Zoek verjaardag", QStringLiteral("{G") + n + QStringLiteral("}"));
    if (mode < fieldcodes::kPlainFormulas) {
        add("{C..} = Velden Vergelijken", QStringLiteral("{C;{V") + n + QStringLiteral("};0}"));
        add("{A..} = Datum informatie", QStringLiteral("{A0,{V") + n + QStringLiteral("}}"));
        add("{S..} = Statistische berekening", QStringLiteral("{S1;{V") + n + QStringLiteral("}}"));
        add("{N..} = Datum coderen", QStringLiteral("{N;99;99;9999}"));
        add("{I..} = Gegevens uit ander record",
            QStringLiteral("{I1;{V") + n + QStringLiteral("}}"));
        add("{R..} = Aantal regels", QStringLiteral("{R") + n + QStringLiteral("}"));
    }
    if (mode == fieldcodes::kTemplates)
        add("{K..} = Kopieer tekst", QStringLiteral("{K") + n + QStringLiteral(",1,2}"));
    return out;
}

namespace {

// The characters that may close a field code of each letter.
QStringView codeEnds(QChar letter)
{
    // Letters are matched as written, so a lower-case "{v3}" is never renumbered.
    switch (letter.unicode()) {
    case u'V':
        return u"}, ";
    case u'L':
    case u'R':
    case u'G':
        return u"}";
    case u'F':
        return u"},";
    case u'K':
        return u",";
    default:
        return {};
    }
}

} // namespace

QString renumberFieldCodes(const QString& text, const std::vector<int>& newNumber)
{
    QString out;
    qsizetype copied = 0;
    qsizetype i = text.indexOf(u'{');
    while (i >= 0 && i + 2 < text.size()) {
        const QStringView ends = codeEnds(text[i + 1]);
        qsizetype end = i + 2;
        // At most four digits are read; a longer number stops on a digit, which no code accepts,
        // so "{V12345}" stays as it is.
        while (end < text.size() && end - i - 2 < 4 && text[end].isDigit())
            ++end;
        // Anything that is not a complete code stays in the text and the search resumes at the
        // next "{".
        if (ends.isEmpty() || end == i + 2 || end >= text.size() || !ends.contains(text[end])) {
            i = text.indexOf(u'{', i + 1);
            continue;
        }
        const int old = QStringView(text).mid(i + 2, end - i - 2).toInt();
        const int now = old >= 0 && size_t(old) < newNumber.size() ? newNumber[size_t(old)] : 0;
        if (out.isEmpty())
            out.reserve(text.size() + 8);
        // The brace and letter are copied with the text before them; the closing character goes
        // out later with the rest. Example: "{V3}" with newNumber[3] = 5 becomes "{V5}", with
        // newNumber[3] = 0 "{V?3}".
        out += QStringView(text).mid(copied, i + 2 - copied);
        out += now > 0 ? QString::number(now) : QStringLiteral("?") + QString::number(old);
        copied = end;
        i = text.indexOf(u'{', end);
    }
    // Nothing was rewritten, so the text is returned as it came in.
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}
