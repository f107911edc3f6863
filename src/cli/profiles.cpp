/*
 * Lists the profiles stored beside an address file, one line per profile as kind, tab and name.
 * The profile last used for its kind gets a trailing tab and asterisk. A profile file that has
 * entries must carry the address file's ID; an empty one is accepted whatever ID it holds.
 */
#include "calcargs.h"

#include "storage/profilefile.h"

int runProfiles(const QStringList& args)
{
    const CalcArgs a(args, {}, {});
    if (!a.ok || a.positional.size() != 1)
        return reportError(QStringLiteral("Gebruik: lumidex-cli profiles BESTAND"));
    const auto file = openOrReport(a.positional[0]);
    if (!file)
        return 1;
    ProfileFile profiles(ProfileFile::pathFor(a.positional[0]));
    QString error;
    if (!profiles.read(&error))
        return reportError(error);
    if (!profiles.items().empty() && profiles.fileId() != file->header.fileId())
        return reportError(
            QStringLiteral("Profiel bestand openen: Profiel (ID %1) niet bestemd voor LX3 "
                           "bestand (ID %2);")
                .arg(profiles.fileId())
                .arg(file->header.fileId()));
    QString out;
    for (int kind = 1; kind <= ProfileFile::kKinds; ++kind) {
        const int last = ProfileFile::lastUsed(file->header, kind);
        // number counts from 1 within each kind. A lastUsed of 2 therefore marks the second
        // profile of that kind, and 0 marks none.
        int number = 0;
        for (const ProfileItem& item : profiles.items(kind)) {
            ++number;
            out += QStringLiteral("%1\t%2").arg(kind).arg(item.name);
            if (number == last)
                out += QStringLiteral("\t*");
            out += u'\n';
        }
    }
    printOut(out);
    return 0;
}
