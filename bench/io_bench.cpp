// Times opening and saving one address file inside one process and reports the peak
// resident memory of an open. Prints "key value" lines for bench/run.sh.
#include "core/addressfile.h"
#include "storage/addressfilereader.h"
#include "storage/addressfilewriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Peak resident set size in KB (VmHWM); writing "5" to clear_refs restarts it.
long peakKb()
{
    // Reads the VmHWM line, e.g. "VmHWM:   182340 kB": after the six-character label it trims and
    // keeps the first word, 182340. Returns -1 when the file cannot be read or has no such line.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

long currentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void resetPeak()
{
    // If clear_refs cannot be opened, the peak is not reset and later readings include earlier
    // runs.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Upper middle element of the sorted copy, or 0 when empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: lumidex-bench-io FILE [RUNS]\n");
        return 1;
    }
    const QString path = args[1];
    const int runs = args.size() > 2 ? args[2].toInt() : 5;
    // The copy is saved beside the input file and removed after all runs, together with
    // bench-save.BAK.
    const QString out = QFileInfo(path).absolutePath() + QStringLiteral("/bench-save.LX3");

    std::vector<double> openMs;
    std::vector<double> saveMs;
    long baseKb = currentKb();
    long peakAfterOpen = 0;
    for (int i = 0; i < runs; ++i) {
        resetPeak();
        baseKb = currentKb();
        QElapsedTimer t;
        t.start();
        LoadResult r = LoadAddressFile(path);
        openMs.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!r.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(r.message));
            return 1;
        }
        // Memory of this open alone is the peak since the reset minus the resident size before it,
        // e.g. 180000 - 50000 = 130000 KB. The largest value over all runs is kept, with 0 as the
        // floor.
        peakAfterOpen = std::max(peakAfterOpen, peakKb() - baseKb);
        // The same timer restarts for the save, which writes the file just loaded.
        t.start();
        const SaveResult s = SaveAddressFile(*r.file, out);
        saveMs.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!s.ok) {
            std::fprintf(stderr, "%s\n", qPrintable(s.message));
            return 1;
        }
    }
    QFile::remove(out);
    QFile::remove(QFileInfo(out).absolutePath() + QStringLiteral("/bench-save.BAK"));
    std::printf("open_ms %.1f\nsave_ms %.1f\npeak_open_kb %ld\n", median(openMs), median(saveMs),
                peakAfterOpen);
    return 0;
}
