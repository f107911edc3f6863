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
        const bool text = type == 0 || type == 7;
        add("{Fn,optie}",
            QStringLiteral("{F") + n + (text ? QStringLiteral(",8}") : QStringLiteral("}")));
        return out;
    }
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
