// Times sorting, a wildcard selection and filter conditions on one address file, each on the
// file as it was read. Prints "key value" lines (median milliseconds) for bench/search_bench.sh.
// With --tsv OUT it writes the records as tab-separated columns for the SQLite side instead.
#include "core/addressfile.h"
#include "search/filtercondition.h"
#include "search/selection.h"
#include "search/simplesearch.h"
#include "search/sortkey.h"
#include "storage/addressfilereader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// Fields of the generated file.
constexpr int kBewerktOp = 1; // "Laatst bewerkt": an integer (date and time)
constexpr int kNaam = 2;
constexpr int kGebDatum = 3;
constexpr int kStraat = 4;
constexpr int kPostcode = 5;
constexpr int kPlaats = 6;
constexpr int kNummer = 10;
constexpr int kSaldo = 11;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Medians in ms of the wall-clock time and of the processor time (user + system).
struct Timing
{
    double wall = 0;
    double cpu = 0;
};

// Runs `prepare` (untimed) and `work` (timed) `runs` times.
Timing timeIt(int runs, const std::function<void()>& prepare, const std::function<long()>& work,
              long* result)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer t;
        t.start();
        const double c = cpuMs();
        *result = work();
        cpu.push_back(cpuMs() - c);
        wall.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return {median(wall), median(cpu)};
}

void print(const char* name, const Timing& t)
{
    std::printf("%s_ms %.1f\n%s_cpu_ms %.1f\n", name, t.wall, name, t.cpu);
}

bool writeTsv(const AddressFile& f, const QString& path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray buf;
    buf.reserve(1 << 22);
    const auto clean = [](QString s) {
        s.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ').replace(u'"', u'\'');
        return s.toUtf8();
    };
    for (int i = 1; i < f.records.count(); ++i) {
        const TGegevens& r = f.records.RecordAt(i);
        buf += QByteArray::number(r.RecID()) + '\t' + clean(r.VeldStr(kNaam).toText()) + '\t' +
               clean(r.VeldStr(kGebDatum).toText()) + '\t' +
               QByteArray::number(r.VeldStr(kBewerktOp).toInteger()) + '\t' +
               clean(r.VeldStr(kPlaats).toText()) + '\t' +
               QByteArray::number(r.VeldStr(kNummer).toInteger()) + '\t' +
               QByteArray::number(r.VeldStr(kSaldo).moneyRaw()) + '\t' +
               clean(r.VeldStr(kStraat).toText()) + '\t' + clean(r.VeldStr(kPostcode).toText()) +
               '\n';
        if (buf.size() > (1 << 22)) {
            out.write(buf);
            buf.clear();
        }
    }
    out.write(buf);
    return out.flush();
}

// Every field of every record as comma-separated values with quotes where needed (line
// breaks kept), the record ID first: text as stored, integers and money as integers, dates as
// yyyyMMdd. The SQLite side of the whole-process benchmark imports it.
bool writeCsv(const AddressFile& f, const QString& path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray buf;
    buf.reserve(1 << 22);
    const auto quoted = [](const QString& s) {
        QByteArray b = s.toUtf8();
        if (!b.contains('"') && !b.contains(',') && !b.contains('\n') && !b.contains('\r'))
            return b;
        b.replace("\"", "\"\"");
        return '"' + b + '"';
    };
    for (int i = 1; i < f.records.count(); ++i) {
        const TGegevens& r = f.records.RecordAt(i);
        buf += QByteArray::number(r.RecID());
        for (int field = 1; field <= f.fieldCount(); ++field) {
            buf += ',';
            const FieldValue v = r.VeldStr(field);
            switch (v.kind()) {
            case FieldValue::Kind::Empty:
                break;
            case FieldValue::Kind::Integer:
                buf += QByteArray::number(v.toInteger());
                break;
            case FieldValue::Kind::Money:
                buf += QByteArray::number(v.moneyRaw());
                break;
            case FieldValue::Kind::Real:
                buf += QByteArray::number(v.toReal(), 'g', 17);
                break;
            case FieldValue::Kind::Text:
                buf += quoted(v.toText());
                break;
            }
        }
        buf += '\n';
        if (buf.size() > (1 << 22)) {
            out.write(buf);
            buf.clear();
        }
    }
    out.write(buf);
    return out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr,
                     "usage: lumidex-bench-search FILE [RUNS] | FILE --tsv OUT | FILE --csv OUT\n");
        return 1;
    }
    LoadResult loaded = LoadAddressFile(args[1]);
    if (!loaded.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(loaded.message));
        return 1;
    }
    AddressFile& f = *loaded.file;
    if (f.fields.count() < kSaldo) {
        std::fprintf(stderr, "not a generated benchmark file (needs fields 1..%d)\n", kSaldo);
        return 1;
    }
    if (args.size() > 3 && args[2] == u"--tsv")
        return writeTsv(f, args[3]) ? 0 : 1;
    if (args.size() > 3 && args[2] == u"--csv")
        return writeCsv(f, args[3]) ? 0 : 1;
    const int runs = args.size() > 2 ? args[2].toInt() : 5;

    // Back to the order the file had (record IDs ascend in the generated file).
    sortkey::SortRequest byId;
    byId.field = sortkey::kRecordId;
    const auto restore = [&] {
        sortkey::sortRecords(f, byId);
        filter::SetFilter(f, false);
        for (int i = 1; i < f.records.count(); ++i)
            f.records.RecordAt(i).SetSelected(false);
    };
    const auto sortOn = [&](int field) {
        return [&f, field] {
            sortkey::SortRequest r;
            r.field = field;
            r.optionWord = sortkey::kDefaultOptionWord;
            r.followUps = std::vector<sortkey::FollowUp>{}; // one column, as ORDER BY has
            sortkey::sortRecords(f, r);
            return long(f.records.RecordAt(1).RecID());
        };
    };
    long result = 0;
    const Timing sortName = timeIt(runs, restore, sortOn(kNaam), &result);
    const Timing sortInt = timeIt(runs, restore, sortOn(kBewerktOp), &result);
    const Timing sortDate = timeIt(runs, restore, sortOn(kGebDatum), &result);
    // The title click: the three columns right of the name follow it (date, street, postcode).
    const Timing sortNameClick = timeIt(
        runs, restore,
        [&] {
            sortkey::SortRequest r;
            r.field = kNaam;
            r.optionWord = sortkey::kDefaultOptionWord;
            sortkey::sortRecords(f, r);
            return long(f.records.RecordAt(1).RecID());
        },
        &result);

    Selection selection;
    QueryCriteria criteria;
    criteria.setText(kNaam, QStringLiteral("*jan*"));
    QueryOptions options;
    options.setNewSelection(true);
    options.setMethod(SearchMethod::Equal);
    long selected = 0;
    const Timing select = timeIt(
        runs, restore,
        [&] {
            return long(selection.run(f, criteria, options, SelectionMode::Select).matches.size());
        },
        &selected);

    long wildcardCount = 0;
    const Timing wildcard = timeIt(
        runs, restore,
        [&] { return long(filter::applyIndexTab(f, kNaam, QStringLiteral("*JAN*")).passed); },
        &wildcardCount);
    // The upper half of the numbers in one city.
    const QString cityAndNumber =
        QStringLiteral("Amsterdam;&{V10}>=%1").arg(f.records.recordCount() / 2);
    long filterCount = 0;
    const Timing condition = timeIt(
        runs, restore,
        [&] { return long(filter::applyIndexTab(f, kPlaats, cityAndNumber).passed); },
        &filterCount);

    // The simple search in all fields: a text found in some records, and one found nowhere.
    const auto simpleSearch = [&](const QString& text) {
        return [&f, text] {
            SimpleSearch search;
            search.text = text;
            return long(search.run(f, SimpleSearchMode::Select).matches.size());
        };
    };
    long searchCount = 0;
    const Timing searchJan =
        timeIt(runs, restore, simpleSearch(QStringLiteral("jan")), &searchCount);
    long notFoundCount = 0;
    const Timing searchNone =
        timeIt(runs, restore, simpleSearch(QStringLiteral("xyzzy")), &notFoundCount);

    print("sort_name", sortName);
    print("sort_int", sortInt);
    print("sort_date", sortDate);
    print("sort_name_click", sortNameClick);
    print("select_wildcard", select);
    print("filter_wildcard", wildcard);
    print("filter_condition", condition);
    print("search_all", searchJan);
    print("search_none", searchNone);
    std::printf("select_wildcard_count %ld\nfilter_wildcard_count %ld\nfilter_condition_count %ld\n"
                "search_all_count %ld\nsearch_none_count %ld\n",
                selected, wildcardCount, filterCount, searchCount, notFoundCount);
    return 0;
}
