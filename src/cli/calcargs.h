#pragma once

#include "clicommon.h"

#include "core/addressfile.h"
#include "core/clock.h"

#include <QDate>
#include <QStringList>
#include <optional>

// Options shared by the calculation commands (eval, template, stats, duplicates, birthdays,
// age): "--name value" pairs are taken out of the arguments; "--" ends the options.
struct CalcArgs
{
    QStringList positional;
    QHash<QString, QString> options;
    QStringList flags;
    bool ok = true;

    CalcArgs(const QStringList& args, const QStringList& valued, const QStringList& bare)
    {
        for (qsizetype i = 0; i < args.size(); ++i) {
            const QString& a = args[i];
            if (a == u"--") {
                positional += args.mid(i + 1);
                break;
            }
            if (valued.contains(a)) {
                if (i + 1 >= args.size()) {
                    ok = false;
                    break;
                }
                options.insert(a, args[++i]);
            } else if (bare.contains(a)) {
                flags += a;
            } else if (a.startsWith(QStringLiteral("--")) && a.size() > 2 && !a[2].isDigit()) {
                ok = false;
                break;
            } else {
                positional += a;
            }
        }
    }
    bool has(const QString& name) const { return options.contains(name) || flags.contains(name); }
    QString value(const QString& name) const { return options.value(name); }
};

// "--today YYYY-MM-DD" pins the clock of the file; false with a message when unreadable.
inline bool applyToday(const CalcArgs& a, AddressFile& file, std::unique_ptr<FixedClock>& clock)
{
    if (!a.options.contains(QStringLiteral("--today")))
        return true;
    const QDate d = QDate::fromString(a.value(QStringLiteral("--today")), Qt::ISODate);
    if (!d.isValid()) {
        reportError(QStringLiteral("Ongeldige datum bij --today (JJJJ-MM-DD): %1")
                        .arg(a.value(QStringLiteral("--today"))));
        return false;
    }
    clock = std::make_unique<FixedClock>(QDateTime(d, QTime(12, 0)));
    file.setClock(clock.get());
    return true;
}

// The file named by the first argument, its clock pinned by "--today" when given.
struct CalcFile
{
    std::unique_ptr<FixedClock> clock;
    std::unique_ptr<AddressFile> file;
    explicit operator bool() const { return file != nullptr; }
};
inline CalcFile openForCalc(const CalcArgs& a)
{
    CalcFile c;
    c.file = openOrReport(a.positional[0]);
    if (c.file && !applyToday(a, *c.file, c.clock))
        c.file.reset();
    return c;
}

// The list index of "--record ID", or the first record without it; -1 with a message.
inline int recordIndex(const CalcArgs& a, const AddressFile& file, bool required)
{
    if (!a.options.contains(QStringLiteral("--record"))) {
        if (required) {
            reportError(QStringLiteral("Geef een record met --record ID"));
            return -1;
        }
        return file.records.recordCount() > 0 ? 1 : 0;
    }
    bool ok = false;
    const qint32 id = a.value(QStringLiteral("--record")).toInt(&ok);
    for (int i = 1; ok && i < file.records.count(); ++i)
        if (file.records.RecordAt(i).RecID() == id)
            return i;
    reportError(
        QStringLiteral("Record niet gevonden: %1").arg(a.value(QStringLiteral("--record"))));
    return -1;
}

// A field number 1..N; 0 with a message.
inline int fieldNumber(const QString& text, const AddressFile& file)
{
    bool ok = false;
    const int f = text.toInt(&ok);
    if (!ok || !file.fields.isValid(f)) {
        reportError(QStringLiteral("Veld bestaat niet: %1").arg(text));
        return 0;
    }
    return f;
}
