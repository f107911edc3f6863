// Times formula work on one generated address file: a general formula field is added to it
// in memory, then the column of that formula is computed for every record, the records are
// sorted on it, and the statistics of a numeric field are taken. Prints "key wall cpu" lines
// (median milliseconds) for bench/formula_bench.sh. With --tsv OUT it writes the columns the
// SQLite side needs instead.
#include "calc/formulaengine.h"
#include "calc/statistics.h"
#include "core/addressfile.h"
#include "core/money.h"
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

// The formula text names 10 and 11, the same numbers as kNummer and kSaldo, which is why main
// rejects files with fewer than kSaldo fields.
constexpr int kNummer = 10;
constexpr int kSaldo = 11;
const char kFormula[] = "{V10}*2+{V11}";

// Takes a copy and returns its upper middle element: for four runs that is the third smallest
// after sorting, and 0 when there were no runs.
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

// Calls prepare untimed, then times work by wall clock and by process CPU clock, runs times. The
// last run's result goes to stderr with 17 significant digits, so stdout holds only the key lines
// and results can be compared exactly between runs of the program.
void timeIt(const char* key, int runs, const std::function<void()>& prepare,
            const std::function<double()>& work)
{
    std::vector<double> wall, cpu;
    double result = 0;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer t;
        t.start();
        const double c0 = cpuMs();
        result = work();
        cpu.push_back(cpuMs() - c0);
        wall.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("%s %.1f %.1f\n", key, median(wall), median(cpu));
    std::fprintf(stderr, "%s result %.17g\n", key, result);
}

bool writeTsv(const AddressFile& f, const QString& path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray buf;
    // Starts at index 1, the first record slot. The buffer is written out once it passes 1 MiB (1
    // << 20 bytes), which bounds its memory for large files.
    for (int i = 1; i < f.records.count(); ++i) {
        const TGegevens& r = f.records.RecordAt(i);
        buf += QByteArray::number(r.RecID()) + '\t' +
               QByteArray::number(r.VeldStr(kNummer).toInteger()) + '\t' +
               money::toPlainText(r.VeldStr(kSaldo).moneyRaw()).toLatin1() + '\n';
        if (buf.size() > (1 << 20)) {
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
        std::fprintf(stderr, "usage: formula-bench FILE [RUNS] | FILE --tsv OUT\n");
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
    // A RUNS argument that is not a number gives 0 runs, so every timing prints 0.
    const int runs = args.size() > 2 ? args[2].toInt() : 5;

    // The formula field: a real result in general format.
    FieldDef def;
    def.setType(40);
    def.setWidth(20);
    def.setKey(f.settings.nextFieldKey());
    def.setI32(FieldDef::Value32Off, 3);
    f.fields.append(def);
    // The new field is the last one, so its 1-based number is the count after the append: a file
    // of 11 fields gives field 12.
    const int formulaField = f.fields.count();
    f.setFieldName(formulaField, QStringLiteral("Formule"));
    // The formula text is stored under the field's key, which ties it to the field appended above.
    f.options.SetData(QStringLiteral("REK"), def.key(), QString::fromLatin1(kFormula));
    f.applyLayout();

    FormulaEngine engine(f);
    sortkey::SortRequest byId;
    byId.field = sortkey::kRecordId;
    // fresh resets the engine before each timed run. restore also sorts back by record ID, so
    // every sort run starts from the same order.
    const auto fresh = [&] { engine.reset(); };
    const auto restore = [&] {
        sortkey::sortRecords(f, byId);
        engine.reset();
    };

    timeIt("column", runs, fresh, [&] {
        double sum = 0;
        for (int i = 1; i < f.records.count(); ++i)
            sum += engine.fieldResult(f.records.RecordAt(i), formulaField).value;
        return sum;
    });
    timeIt("display", runs, fresh, [&] {
        double length = 0;
        for (int i = 1; i < f.records.count(); ++i)
            length += double(engine.display(f.records.RecordAt(i), formulaField).size());
        return length;
    });
    timeIt("sort", runs, restore, [&] {
        sortkey::SortRequest r;
        r.field = formulaField;
        r.optionWord = sortkey::kDefaultOptionWord;
        // There are no follow-up columns: the sort has only the formula key, whose values come
        // from the engine set below.
        r.followUps = std::vector<sortkey::FollowUp>{};
        r.formulas = &engine;
        sortkey::sortRecords(f, r);
        // The record ID at the top after sorting is the run's result.
        return double(f.records.RecordAt(1).RecID());
    });
    timeIt("stats", runs, fresh, [&] {
        const StatisticFigures s = fieldFigures(engine, kSaldo, false);
        return *s.sampleDeviation;
    });
    return 0;
}
