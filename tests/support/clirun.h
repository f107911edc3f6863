#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <unistd.h>

/// One run of the command-line tool.
struct CliRun
{
    int exitCode = -1; // -1 when the tool crashed or hung
    QByteArray out;
    QByteArray err;
};

/// Runs lumidex-cli. With `capMemory` its address space is limited to 256 MB, so that an
/// allocation driven by a hostile count fails the run instead of going unnoticed. The tool
/// reads no terminal: standard input is empty and it has no controlling terminal of ours.
inline CliRun runCli(const QStringList& args, bool capMemory = false,
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    // Numbers and dates follow the locale; tests pin it (the C locale gives the Dutch form).
    QProcessEnvironment pinned = env;
    pinned.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    pinned.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    p.setProcessEnvironment(pinned);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setChildProcessModifier([] { ::setsid(); }); // no controlling terminal to ask on
    if (capMemory)
        p.start(QStringLiteral("/bin/sh"),
                QStringList{QStringLiteral("-c"), QStringLiteral("ulimit -v 262144; exec \"$0\" \"$@\""),
                            QStringLiteral(LUMIDEX_CLI)} +
                    args);
    else
        p.start(QStringLiteral(LUMIDEX_CLI), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}
