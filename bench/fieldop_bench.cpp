// Times a search and replace over every record of one address file, answered "Ja, Alles" at
// the first change, and the undo of that run. Prints "key value" lines for
// bench/fieldop_bench.sh: wall and processor milliseconds, values changed, and the peak
// resident memory.
#include "core/addressfile.h"
#include "core/messageasker.h"
#include "edit/recordedit.h"
#include "edit/undolist.h"
#include "exchange/fieldoperations.h"
#include "storage/addressfilereader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

constexpr int kStraat = 4; // street field of the generated file

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The user answers "Ja, Alles" to the first question.
class YesToAll final : public ConfirmAsker
{
public:
    ConfirmAnswer confirm(const ConfirmRequest&) override
    {
        ++asked;
        return ConfirmAnswer::YesAll;
    }
    int asked = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "gebruik: lumidex-bench-fieldop BESTAND\n");
        return 1;
    }
    LoadResult loaded = LoadAddressFile(QString::fromLocal8Bit(argv[1]));
    if (!loaded.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(loaded.message));
        return 1;
    }
    std::unique_ptr<AddressFile> file = std::move(loaded.file);
    UndoList undo;
    RecordEditor editor(*file, undo, nullptr);
    FieldOpSettings s;
    s.field = kStraat;
    s.find = QStringLiteral("straat");
    s.replacement = QStringLiteral("str.");
    YesToAll yes;

    QElapsedTimer t;
    double c = cpuMs();
    t.start();
    const FieldOpResult r = fieldops::run(editor, s, &yes);
    const double replaceMs = double(t.nsecsElapsed()) / 1e6;
    const double replaceCpu = cpuMs() - c;

    ScriptedAsker ask({{MessageResult::Yes, false, -1}});
    c = cpuMs();
    t.restart();
    undo.Undo(*file, ask);
    const double undoMs = double(t.nsecsElapsed()) / 1e6;
    const double undoCpu = cpuMs() - c;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("records %d\n", file->records.recordCount());
    std::printf("changed %d\n", r.changed);
    std::printf("asked %d\n", yes.asked);
    std::printf("replace_ms %.1f\nreplace_cpu_ms %.1f\n", replaceMs, replaceCpu);
    std::printf("undo_ms %.1f\nundo_cpu_ms %.1f\n", undoMs, undoCpu);
    std::printf("undo_left %d\n", int(undo.lines().size()));
    std::printf("peak_mb %.0f\n", double(usage.ru_maxrss) / 1024.0);
    return 0;
}
