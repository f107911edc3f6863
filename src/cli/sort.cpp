/*
 * Sorts an address file on one field with optional follow-up fields and prints the record IDs in
 * sorted order. Without "--out" only the order is computed and the records stay where they are;
 * with "--out" the target is resolved and locked before the source is opened, the records are
 * sorted in place, their IDs are printed, and the file is saved to the target with the source's
 * cipher under that lock.
 */
#include "clicommon.h"
#include "core/addressfile.h"
#include "idoutput.h"
#include "search/sortkey.h"
#include "storage/addressfilewriter.h"
#include "storage/lockfile.h"

namespace {

const QString kUsage = QStringLiteral(
    "Gebruik: lumidex-cli sort BESTAND --field N [--field M ...] [--desc] [--options 0xNNNN] "
    "[--out UIT]");

} // namespace

int runSort(const QStringList& args)
{
    QString path;
    QString out;
    std::vector<int> fields;
    bool descending = false;
    std::optional<quint16> options;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        bool ok = true;
        if (a == u"--field" && i + 1 < args.size()) {
            const int f = args[++i].toInt(&ok);
            ok = ok && f >= 0 && f <= 255;
            fields.push_back(f);
        } else if (a == u"--desc") {
            descending = true;
        } else if (a == u"--options" && i + 1 < args.size()) {
            // Base 0 reads the value as strtoul does: a 0x prefix means hex, a leading 0 octal,
            // otherwise decimal; anything above 0xFFFF is refused.
            const uint w = args[++i].toUInt(&ok, 0);
            ok = ok && w <= 0xFFFF;
            options = quint16(w);
        } else if (a == u"--out" && i + 1 < args.size()) {
            out = args[++i];
        } else if (!a.startsWith(u"--") && path.isEmpty()) {
            path = a;
        } else {
            ok = false;
        }
        if (!ok)
            return reportError(QStringLiteral("Ongeldig argument: %1").arg(a));
    }
    // At most one main field plus sortkey::kMaxFollowUps follow-ups.
    if (path.isEmpty() || fields.empty() || fields.size() > size_t(1 + sortkey::kMaxFollowUps))
        return reportError(kUsage);
    LockFile lock;
    if (!out.isEmpty()) {
        const std::optional<QString> target = addressFileTarget(out);
        if (!target || !lockForWriting(lock, *target))
            return 1;
        out = *target;
    }
    const OpenedFile opened = openDocument(path);
    if (!opened)
        return 1;
    AddressFile& file = *opened.file;
    // 0 and sortkey::kRecordId are accepted without checking the field table.
    for (const int f : fields)
        if (f != 0 && f != sortkey::kRecordId && !file.fields.isValid(f))
            return reportError(QStringLiteral("Veld %1 bestaat niet").arg(f));

    sortkey::SortRequest request;
    request.field = fields[0];
    request.ascending = !descending;
    request.optionWord = options;
    if (fields.size() > 1) {
        std::vector<sortkey::FollowUp> followUps;
        // kRecordId becomes 0 in a follow-up; "--desc" reaches only request.ascending.
        for (size_t k = 1; k < fields.size(); ++k)
            followUps.push_back({fields[k] == sortkey::kRecordId ? 0 : fields[k], false, false});
        request.followUps = followUps;
    }
    if (out.isEmpty()) {
        // Only the IDs in sorted order: the records need not move. The IDs are read in list
        // order, where the records lie one after another in memory.
        const int count = file.records.count();
        // Indexed by record index; index 0 is never filled or listed, and the size is at least 1
        // even when count is 0.
        std::vector<qint32> ids(size_t(qMax(count, 1)));
        for (int i = 1; i < count; ++i)
            ids[size_t(i)] = file.records.RecordAt(i).RecID();
        std::vector<int> order;
        // With fewer than two records there is nothing to sort, so the order is just 1..count-1;
        // an empty result from sortedOrder is treated as failure.
        if (file.records.recordCount() >= 2) {
            order = sortkey::sortedOrder(file, request);
            if (order.empty())
                return reportError(QStringLiteral("Sorteren is mislukt"));
        } else {
            for (int i = 1; i < count; ++i)
                order.push_back(i);
        }
        IdOutput output;
        for (const int index : order)
            output.add(ids[size_t(index)]);
        return 0;
    }
    if (!sortkey::sortRecords(file, request))
        return reportError(QStringLiteral("Sorteren is mislukt"));
    {
        IdOutput output;
        for (int i = 1; i < file.records.count(); ++i)
            output.add(file.records.RecordAt(i).RecID());
    }
    if (!out.isEmpty()) {
        SaveOptions save;
        // The output is saved with the same cipher as the source and under the lock taken on the
        // target.
        save.cipher = opened.cipher.get();
        save.lock = &lock;
        const SaveResult r = SaveAddressFile(file, out, save);
        if (!r.ok)
            return reportError(r.message);
    }
    return 0;
}
