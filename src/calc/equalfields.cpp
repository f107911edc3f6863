/*
 * Selects records that agree in a set of chosen fields. Each record gets a key of per-field
 * display texts, the list is reordered by those keys so equal records become neighbours, and runs
 * of equal neighbours are selected. The list is then sorted again with the selection grouped, and
 * one record per run can be unselected by record ID. Every record's selected flag is reset first;
 * list index 0 stays in place.
 */
#include "equalfields.h"

#include "formulaengine.h"

#include "core/addressfile.h"
#include "search/formulavalues.h"
#include "search/sortkey.h"

#include <QSet>
#include <algorithm>

namespace {

// Only the letters a..z are upper-cased, so that keys compare as the user typed them.
QString upperAscii(QString s)
{
    // Non-ASCII letters keep their case, so "é" and "É" stay different even without caseSensitive.
    for (QChar& c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return s;
}

struct Keyed
{
    std::vector<QString> parts;
    bool allEmpty = true;
};

} // namespace

int selectEqualFields(AddressFile& file, const FormulaEngine& engine,
                      const EqualFieldsOptions& options)
{
    std::vector<int> fields;
    for (int f : options.fields)
        if (file.fields.isValid(f))
            fields.push_back(f);
    // With no valid field the selection is left as it was.
    if (fields.empty())
        return 0;
    std::vector<TGegevens>& items = file.records.items();
    const int n = file.records.count();
    for (int i = 1; i < n; ++i)
        items[size_t(i)].SetSelected(false);

    // Keys per record. Fields are compared one by one: texts joined into one key could make
    // "AB"+"C" equal to "A"+"BC".
    std::vector<Keyed> keys(size_t(qMax(0, n - 1)));
    for (int i = 1; i < n; ++i) {
        Keyed& k = keys[size_t(i - 1)];
        for (int f : fields) {
            QString t = engine.displayText(items[size_t(i)], f);
            if (!options.caseSensitive)
                t = upperAscii(t);
            k.allEmpty = k.allEmpty && t.isEmpty();
            k.parts.push_back(std::move(t));
        }
    }
    std::vector<int> order(keys.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // std::vector's < compares the parts field by field, and the stable sort keeps list order
    // among equal keys.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return keys[size_t(a)].parts < keys[size_t(b)].parts; });
    std::vector<TGegevens> sorted;
    sorted.reserve(items.size());
    sorted.push_back(std::move(items[0]));
    std::vector<Keyed> sortedKeys;
    sortedKeys.reserve(keys.size());
    for (int o : order) {
        sorted.push_back(std::move(items[size_t(o + 1)]));
        sortedKeys.push_back(std::move(keys[size_t(o)]));
    }
    items = std::move(sorted);
    // The records moved within items, so the list's cached row mapping is dropped.
    file.records.invalidateRowCache();

    // Runs of equal neighbours are selected; each run remembers the record to leave out.
    QSet<qint32> leaveOut;
    int selected = 0;
    qint32 keep = 0;
    bool inRun = false;
    // sortedKeys[k] belongs to items[k + 1], so a and b are the keys of items[i - 1] and items[i].
    // Example: three equal records with IDs 5, 9 and 7 are all selected, keeping 9 with keepNewest
    // and 5 without.
    for (int i = 2; i < n; ++i) {
        const Keyed& a = sortedKeys[size_t(i - 2)];
        const Keyed& b = sortedKeys[size_t(i - 1)];
        const bool equal = a.parts == b.parts && !(options.skipEmpty && a.allEmpty);
        if (equal) {
            TGegevens& prev = items[size_t(i - 1)];
            TGegevens& cur = items[size_t(i)];
            if (!inRun) {
                keep = prev.RecID();
                prev.SetSelected(true);
                ++selected;
            }
            cur.SetSelected(true);
            ++selected;
            keep = options.keepNewest ? qMax(keep, cur.RecID()) : qMin(keep, cur.RecID());
            inRun = true;
        }
        // At the last index an open run is closed even when equal, so the final run also gets its
        // record to leave out.
        if ((!equal || i == n - 1) && inRun) {
            if (options.deselectOne)
                leaveOut.insert(keep);
            inRun = false;
        }
    }
    if (selected > 0) {
        sortkey::SortRequest request;
        request.field = fields.front();
        request.groupSelected = true;
        request.formulas = &engine;
        sortkey::sortRecords(file, request);
        // Records are found by ID, since the second sort moved them; each ID in leaveOut is
        // unselected and taken off the count.
        for (int i = 1; i < file.records.count(); ++i) {
            TGegevens& rec = file.records.RecordAt(i);
            if (leaveOut.contains(rec.RecID())) {
                rec.SetSelected(false);
                --selected;
            }
        }
    }
    return selected;
}
