/*
 * Creates a new address file filled with generated records. --records sets the count and --seed
 * the random seed; --sample asks for the sample form, with 50 records by default, no extra fields
 * and a fixed clock. The output name is checked and completed by addressFileTarget, and the file
 * is saved with a new identity.
 */
#include "clicommon.h"
#include "core/addressfile.h"
#include "core/clock.h"
#include "generator.h"
#include "storage/addressfilewriter.h"

int runGenerate(const QStringList& args)
{
    QString out;
    qint64 records = -1;
    quint64 seed = 1;
    bool sample = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        bool ok = true;
        if (a == u"--records" && i + 1 < args.size())
            records = args[++i].toLongLong(&ok);
        else if (a == u"--seed" && i + 1 < args.size())
            seed = args[++i].toULongLong(&ok);
        else if (a == u"--sample")
            sample = true;
        else if (!a.startsWith(u"--") && out.isEmpty())
            out = a;
        else
            ok = false;
        if (!ok)
            return reportError(QStringLiteral("Ongeldig argument: %1").arg(a));
    }
    // --sample without --records gives 50 records; an explicit count still wins.
    if (sample && records < 0)
        records = 50;
    // The count must lie from 0 to 4999999, so the int cast below cannot overflow.
    if (out.isEmpty() || records < 0 || records > 4999999)
        return reportError(
            QStringLiteral("Gebruik: lumidex-cli generate UIT --records N [--seed S] [--sample]"));
    // The sample is rebuilt byte for byte: its clock is pinned.
    const FixedClock sampleClock(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    // Without --sample the clock is nullptr and the number and money fields are added.
    const auto file = generateAddressFile(
        int(records), seed, !sample, sample ? static_cast<const Clock*>(&sampleClock) : nullptr);
    const std::optional<QString> target = addressFileTarget(out);
    if (!target)
        return 1;
    SaveOptions options;
    options.newIdentity = true;
    const SaveResult r = SaveAddressFile(*file, *target, options);
    if (!r.ok)
        return reportError(r.message);
    return 0;
}
