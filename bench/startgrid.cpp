// Starts like the desktop program would with one address file: reads it, builds the record
// grid on it and shows it, and stops at the first paint of the grid's cells. Prints "key
// value" lines for bench/startgrid.sh: the milliseconds since main() began for each step, and
// the wall clock (ns since the epoch) of the first paint so that the script can add the time
// before main().
#include "core/addressfile.h"
#include "storage/addressfilereader.h"
#include "ui/recordgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

qint64 epochNs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

/// Notes the first paint of the grid's cells and ends the program once it is done.
class FirstPaint final : public QObject
{
public:
    explicit FirstPaint(const QElapsedTimer& clock) : m_clock(clock) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Queued: runs once this paint has been handled.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    std::printf("first_paint_ms %.1f\nfirst_paint_epoch_ns %lld\n",
                                double(m_clock.nsecsElapsed()) / 1e6,
                                static_cast<long long>(epochNs()));
                    std::fflush(stdout);
                    // Freeing a million records is not part of starting.
                    std::_Exit(0);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer& m_clock;
    bool m_seen = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer clock;
    clock.start();
    if (argc < 2) {
        std::fprintf(stderr, "Gebruik: lumidex-bench-grid BESTAND\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double appMs = double(clock.nsecsElapsed()) / 1e6;

    LoadResult loaded = LoadAddressFile(QString::fromLocal8Bit(argv[1]));
    if (!loaded.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(loaded.message));
        return 1;
    }
    const double loadMs = double(clock.nsecsElapsed()) / 1e6;

    RecordGrid grid;
    grid.resize(1280, 800);
    FirstPaint watch(clock);
    grid.view()->viewport()->installEventFilter(&watch);
    grid.setFile(loaded.file.get());
    const double gridMs = double(clock.nsecsElapsed()) / 1e6;
    grid.show();

    std::printf("records %d\napp_ms %.1f\nload_ms %.1f\ngrid_ms %.1f\n",
                loaded.file->records.recordCount(), appMs, loadMs - appMs, gridMs - loadMs);
    std::fflush(stdout);
    return app.exec();
}
