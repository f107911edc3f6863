/*
 * Writes the barcode settings of one field and saves the file. It starts from the field's existing
 * settings, or defaults when there are none. It clears every source slot and refills it from
 * --sources, then checks the copy mode, completion flag, lead character and QR values and packs
 * them in. storeBarcodeSettings is given the value kixWhiteSpace reads for the field, and the save
 * uses the lock taken when the field was opened and the file's cipher. Any invalid argument ends
 * the command before anything is saved.
 */
#include "printargs.h"

#include "print/barcode.h"
#include "storage/addressfilewriter.h"
#include "storage/lockfile.h"

namespace {

// A 0x or 0X prefix reads the rest as hex, e.g. "0x20" gives 32; otherwise decimal. Empty or
// unreadable text gives nothing.
std::optional<int> numberArg(const QString& text)
{
    bool ok = false;
    const int v = text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)
                      ? text.mid(2).toInt(&ok, 16)
                      : text.toInt(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

} // namespace

int runBarcodeSetup(const QStringList& args)
{
    const QString usage = QStringLiteral(
        "Gebruik: lumidex-cli barcode-setup BESTAND --field N --sources N:OPTS[,M:OPTS...] "
        "[--copy never|always|empty] [--complete] [--lead C] "
        "[--qr [--quiet Q] [--encoding E] [--size-mm S]]");
    const CalcArgs a(args,
                     {QStringLiteral("--field"), QStringLiteral("--sources"),
                      QStringLiteral("--copy"), QStringLiteral("--lead"), QStringLiteral("--quiet"),
                      QStringLiteral("--encoding"), QStringLiteral("--size-mm")},
                     {QStringLiteral("--complete"), QStringLiteral("--qr")});
    const bool qr = a.has(QStringLiteral("--qr"));
    // The QR-only options are refused unless --qr is also given.
    const bool qrOnly = a.has(QStringLiteral("--quiet")) || a.has(QStringLiteral("--encoding")) ||
                        a.has(QStringLiteral("--size-mm"));
    if (!a.ok || a.positional.size() != 1 || !a.has(QStringLiteral("--field")) ||
        !a.has(QStringLiteral("--sources")) || (qrOnly && !qr))
        return reportError(usage);
    const QString path = a.positional[0];
    LockFile lock;
    OpenedFile opened;
    const int field = openBarcodeField(path, a.value(QStringLiteral("--field")), lock, opened);
    // 0 means the field could not be opened; the command exits with 1 without a message of its
    // own.
    if (field == 0)
        return 1;
    AddressFile& file = *opened.file;

    TKixBarCode kix = barcodeSettings(file, field).value_or(TKixBarCode());
    const QStringList sources =
        a.value(QStringLiteral("--sources")).split(u',', Qt::SkipEmptyParts);
    if (sources.size() > FieldTable::kBarcodeMaxSources)
        return reportError(QStringLiteral("Hoogstens 5 bronvelden"));
    // Clearing every slot first keeps old sources out of slots beyond the new list.
    for (int i = 0; i < FieldTable::kBarcodeMaxSources; ++i)
        kix.setSource(i, 0, 0);
    for (int i = 0; i < sources.size(); ++i) {
        const QStringList parts = sources[i].split(u':');
        const auto source = numberArg(parts.value(0));
        // A source without ":OPTS" gets options 0; "3:0x10" gives source 3 with options 16.
        const auto opts = parts.size() > 1 ? numberArg(parts[1]) : std::optional(0);
        // A source may not be the barcode field itself, and its options must fit one byte.
        if (parts.size() > 2 || !source || !opts || !file.fields.isValid(*source) ||
            *source == field || *opts < 0 || *opts > 255)
            return reportError(QStringLiteral("Ongeldig bronveld: %1").arg(sources[i]));
        kix.setSource(i, *source, quint8(*opts));
    }
    // setAantal records how many slots are now in use.
    kix.setAantal(int(sources.size()));

    const QString copy = a.value(QStringLiteral("--copy"));
    BarcodeCopy mode = BarcodeCopy::Never;
    if (copy == u"always")
        mode = BarcodeCopy::Always;
    else if (copy == u"empty")
        mode = BarcodeCopy::WhenEmpty;
    else if (!copy.isEmpty() && copy != u"never")
        return reportError(usage);
    // Only the two no-font bits survive from the old options. The copy mode's value is OR-ed in,
    // and complete-only and lead-char are set anew from this command.
    quint8 opties =
        quint8(kix.Opties() & (TKixBarCode::kNoFontOnLabels | TKixBarCode::kNoFontInLists)) |
        quint8(mode);
    if (a.has(QStringLiteral("--complete")))
        opties |= TKixBarCode::kCompleteOnly;
    if (a.has(QStringLiteral("--lead"))) {
        const QString lead = a.value(QStringLiteral("--lead"));
        // The lead must be exactly one character from 0x21 to 0xFF: "*" passes, while a space or
        // "€" (U+20AC) is refused.
        if (lead.size() != 1 || lead.at(0).unicode() < 0x21 || lead.at(0).unicode() > 0xFF)
            return reportError(QStringLiteral("Ongeldig begin/eind karakter: %1").arg(lead));
        kix.setLeadChar(lead.at(0));
        opties |= TKixBarCode::kLeadCharOn;
    } else {
        // Without --lead, the lead character is cleared, and kLeadCharOn stays off.
        kix.setLeadChar(QChar());
    }
    kix.setOpties(opties);

    QrSettings q;
    if (qr) {
        // An absent option yields empty text, which numberArg cannot read, so value_or keeps the
        // QrSettings default.
        const auto quiet = numberArg(a.value(QStringLiteral("--quiet")));
        const auto encoding = numberArg(a.value(QStringLiteral("--encoding")));
        const auto size = numberArg(a.value(QStringLiteral("--size-mm")));
        // Each QR value is checked only when given: quiet zone 0..20, encoding 0..5, size 1..200
        // mm.
        if ((a.has(QStringLiteral("--quiet")) && (!quiet || *quiet < 0 || *quiet > 20)) ||
            (a.has(QStringLiteral("--encoding")) &&
             (!encoding || *encoding < 0 || *encoding > 5)) ||
            (a.has(QStringLiteral("--size-mm")) && (!size || *size < 1 || *size > 200)))
            return reportError(usage);
        q.quietZone = quiet.value_or(q.quietZone);
        q.encoding = encoding.value_or(q.encoding);
        q.sizeMm = size.value_or(q.sizeMm);
    }

    storeBarcodeSettings(file, field, kix, qr, q, kixWhiteSpace(file, field));
    SaveOptions options;
    options.cipher = opened.cipher.get();
    options.lock = &lock;
    const SaveResult r = SaveAddressFile(file, path, options);
    return r.ok ? 0 : reportError(r.message);
}
