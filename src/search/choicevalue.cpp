/*
 * Reads the number behind a stored choice value from the choice texts kept in the file's options
 * under the field's "K<key>!" tag.
 */
#include "choicevalue.h"

#include "textmatch.h"

#include "core/addressfile.h"

namespace {

double choiceNumber(const AddressFile& file, const QString& tag, qint64 id)
{
    // Choice ids start at 1, so 0 or a negative id means no choice and gives 0.
    if (id <= 0)
        return 0;
    // "text;number;hint", the text perhaps ending in the two spaces of a hidden choice.
    const QStringList parts = file.options.value(tag, int(id)).split(u';');
    double v = 0;
    if (parts.size() > 1 && textmatch::readsAsNumber(parts[1].trimmed(), &v))
        return v;
    if (textmatch::readsAsNumber(parts[0].trimmed(), &v))
        return v;
    return 0;
}

} // namespace

double choiceValue(const AddressFile& file, const FieldDef& def, qint64 value)
{
    const QString tag = u'K' + QString::number(def.key()) + u'!';
    if (def.type() != 24)
        return choiceNumber(file, tag, value);
    double sum = 0;
    // Bit b set means choice b + 1. For example, value 5 has bits 0 and 2 set and sums choices 1
    // and 3.
    for (int bit = 0; bit < 64; ++bit)
        if (quint64(value) & (quint64(1) << bit))
            sum += choiceNumber(file, tag, bit + 1);
    return sum;
}
