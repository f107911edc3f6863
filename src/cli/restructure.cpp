/*
 * Changes the field layout of an address file according to a JSON spec and saves the result to a
 * second path. readSpec turns the spec, an array of objects with optional from, name, type and
 * width keys, into one row per new field in array order. restructureFields then rebuilds the file
 * from those rows. The output is locked before the input is read, and the save reuses the input's
 * cipher.
 */
#include "clicommon.h"

#include "calc/restructure.h"
#include "core/addressfile.h"
#include "storage/addressfilewriter.h"
#include "storage/lockfile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Reads the new field table; an empty error means success.
QString readSpec(const QString& path, const AddressFile& file, std::vector<NewFieldRow>& rows)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("Kan specificatie niet lezen: %1").arg(path);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("Ongeldige specificatie (JSON, positie %1): %2")
            .arg(parseError.offset)
            .arg(parseError.errorString());
    if (!doc.isArray())
        return QStringLiteral("Ongeldige specificatie: een lijst van velden verwacht");
    const QJsonArray array = doc.array();
    // n counts from 1, so the third object is reported as "veld 3".
    int n = 0;
    for (const QJsonValue& item : array) {
        ++n;
        const QString where = QStringLiteral("Ongeldige specificatie, veld %1: ").arg(n);
        if (!item.isObject())
            return where + QStringLiteral("geen object");
        const QJsonObject o = item.toObject();
        // Unknown keys are refused, so a misspelled key such as "widht" fails instead of being
        // ignored.
        for (auto it = o.begin(); it != o.end(); ++it)
            if (it.key() != u"from" && it.key() != u"name" && it.key() != u"type" &&
                it.key() != u"width")
                return where + QStringLiteral("onbekende sleutel \"%1\"").arg(it.key());
        NewFieldRow row;
        const QJsonValue from = o.value(QStringLiteral("from"));
        // A missing or null "from" means a new field, and row.from then stays 0.
        if (!from.isNull() && !from.isUndefined()) {
            // JSON numbers are doubles. Comparing a value with its int conversion refuses
            // fractions such as 2.5.
            if (!from.isDouble() || from.toDouble() != double(from.toInt()))
                return where + QStringLiteral("\"from\" is geen veldnummer");
            row.from = from.toInt();
            if (!file.fields.isValid(row.from))
                return where + QStringLiteral("oud veld %1 bestaat niet").arg(row.from);
        }
        const QJsonValue type = o.value(QStringLiteral("type"));
        const QJsonValue width = o.value(QStringLiteral("width"));
        const QJsonValue name = o.value(QStringLiteral("name"));
        // "type" must be a whole number from 0 to 255. toInt checks the range and the double
        // comparison checks that it is whole.
        if (!type.isUndefined() && (!type.isDouble() || type.toInt() < 0 || type.toInt() > 255 ||
                                    type.toDouble() != double(type.toInt())))
            return where + QStringLiteral("\"type\" is geen typecode");
        if (!width.isUndefined() &&
            (!width.isDouble() || width.toInt() < 0 || width.toInt() > 255 ||
             width.toDouble() != double(width.toInt())))
            return where + QStringLiteral("\"width\" moet 0..255 zijn");
        if (!name.isUndefined() && !name.isString())
            return where + QStringLiteral("\"name\" is geen tekst");
        // A new field has no old field to inherit a type from, so "type" is required. Its width
        // then defaults to 40 and its name to empty text.
        if (row.from == 0 && type.isUndefined())
            return where + QStringLiteral("een nieuw veld heeft een \"type\" nodig");
        // An existing field keeps its old type, width or name for each key left out. For example,
        // {"from": 3, "width": 60} keeps field 3's type and name at width 60.
        if (row.from > 0) {
            const FieldDef& old = file.fields.at(row.from);
            row.def = retypedFieldDef(old, type.isUndefined() ? old.type() : type.toInt(),
                                      width.isUndefined() ? old.width() : width.toInt());
            row.name = name.isUndefined() ? file.fieldName(row.from) : name.toString();
        } else {
            row.def = newFieldDef(type.toInt(), width.isUndefined() ? 40 : width.toInt());
            row.name = name.toString();
        }
        rows.push_back(row);
    }
    return {};
}

} // namespace

int runRestructure(const QStringList& args)
{
    const QString usage =
        QStringLiteral("Gebruik: lumidex-cli restructure BESTAND UIT --spec SPEC.json");
    // The arguments are strictly positional: IN, UIT, the literal --spec, then SPEC.
    if (args.size() != 4 || args[2] != u"--spec")
        return reportError(usage);
    const std::optional<QString> out = addressFileTarget(args[1]);
    if (!out)
        return 1;
    // The output lock is held from before the input is read, so the case where input and output
    // are the same file stays under one lock.
    LockFile lock;
    if (!lockForWriting(lock, *out))
        return 1;
    const OpenedFile opened = openDocument(args[0]);
    if (!opened)
        return 1;
    AddressFile& file = *opened.file;
    std::vector<NewFieldRow> rows;
    // The whole spec is checked before anything in the file is changed.
    if (const QString error = readSpec(args[3], file, rows); !error.isEmpty())
        return reportError(error);
    const RestructureResult r = restructureFields(file, rows);
    // If restructuring fails, its reason is reported and nothing is saved.
    if (!r.ok)
        return reportError(QStringLiteral("Database aanpassen mislukt: %1").arg(r.error));
    SaveOptions options;
    options.cipher = opened.cipher.get();
    options.lock = &lock;
    const SaveResult saved = SaveAddressFile(file, *out, options);
    if (!saved.ok)
        return reportError(saved.message);
    return 0;
}
