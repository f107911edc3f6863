/*
 * Builds an address file of generated contacts from fixed tables of names, streets, cities and
 * remarks. generateAddressFile starts from the basic layout and, when asked, adds a number field
 * and a money field. It then gives the text fields their line order and fills each record from one
 * std::mt19937_64 seeded by the caller, so the same seed and count give the same records. Change
 * tracking is off while records are filled, and the header's record count is set at the end.
 */
#include "generator.h"

#include "core/addressfile.h"
#include "storage/basiclayout.h"
#include "core/clock.h"
#include "core/dosdatetime.h"

#include <random>

namespace {

const char16_t* const kFirstNames[] = {
    u"Anna",   u"Bram",    u"Daan",   u"Emma",   u"Fleur",  u"Gijs",    u"Hanna", u"Iris",
    u"Jesse",  u"Julia",   u"Kees",   u"Lotte",  u"Lucas",  u"Maarten", u"Noor",  u"Olivier",
    u"Pieter", u"Roos",    u"Sanne",  u"Sem",    u"Thijs",  u"Tess",    u"Vera",  u"Wouter",
    u"Yara",   u"Zoë",     u"Mila",   u"Finn",   u"Ilse",   u"Joost",   u"Karin", u"Ruud",
    u"Esther", u"Hendrik", u"Marijke", u"Geert", u"Sophie", u"Bas",     u"Lieke", u"Niels"};
// Four empty entries out of twelve make "no prefix" the most likely pick.
const char16_t* const kPrefixes[] = {u"", u"", u"", u"", u"van", u"de", u"van der", u"van den",
                                     u"ter", u"van de", u"den", u"in 't"};
const char16_t* const kLastNames[] = {
    u"Jansen",   u"Bakker",   u"Visser",   u"Smit",    u"Meijer",   u"Mulder",  u"Bos",
    u"Vos",      u"Peters",   u"Hendriks", u"Dekker",  u"Brouwer",  u"Dijkstra", u"Kok",
    u"Berg",     u"Leeuwen",  u"Wal",      u"Vries",   u"Boer",     u"Groot",   u"Willems",
    u"Schouten", u"Hoekstra", u"Koster",   u"Prins",   u"Huisman",  u"Kuipers", u"Veenstra",
    u"Postma",   u"Vermeulen", u"Maas",    u"Verhoeven", u"Kramer", u"Jonker",  u"Haan",
    u"Gerritsen", u"Molenaar", u"Wit",     u"Sluis",   u"Zwart"};
const char16_t* const kStreets[] = {
    u"Kerkstraat", u"Dorpsstraat", u"Molenweg",   u"Schoolstraat", u"Stationsweg",
    u"Julianalaan", u"Beatrixstraat", u"Nieuwe Gracht", u"Lindelaan", u"Eikenlaan",
    u"Prinsengracht", u"Hoofdstraat", u"Marktplein", u"Parallelweg", u"Burgemeester de Withstraat",
    u"Rozenstraat", u"Wilhelminapark", u"Oranjelaan", u"Zuiderkade", u"Havenstraat"};
struct City
{
    const char16_t* name;
    int postcode; // first four digits
    const char16_t* area;
};
const City kCities[] = {
    {u"Amsterdam", 1012, u"020"}, {u"Rotterdam", 3011, u"010"}, {u"Den Haag", 2511, u"070"},
    {u"Utrecht", 3511, u"030"},   {u"Eindhoven", 5611, u"040"}, {u"Groningen", 9711, u"050"},
    {u"Tilburg", 5038, u"013"},   {u"Almere", 1315, u"036"},    {u"Breda", 4811, u"076"},
    {u"Nijmegen", 6511, u"024"},  {u"Haarlem", 2011, u"023"},   {u"Arnhem", 6811, u"026"},
    {u"Zwolle", 8011, u"038"},    {u"Leiden", 2311, u"071"},    {u"Maastricht", 6211, u"043"},
    {u"Leeuwarden", 8911, u"058"}, {u"Delft", 2611, u"015"},   {u"Deventer", 7411, u"0570"},
    {u"Alkmaar", 1811, u"072"},   {u"'s-Hertogenbosch", 5211, u"073"}};
const char16_t* const kDomains[] = {u"example.nl", u"voorbeeld.nl", u"mail.example.com",
                                    u"post.example.org"};
// Four empty entries make "no remark" the most common pick; entries with a newline give a two-line
// remark.
const char16_t* const kRemarks[] = {
    u"", u"", u"", u"", u"Lid sinds 2015", u"Kerstkaart sturen",
    u"Belt liever 's avonds", u"Nieuwsbrief per post\nGeen e-mail",
    u"Contactpersoon vereniging", u"Verhuisd, nieuw adres nagaan", u"Oud-collega",
    u"Allergisch voor noten\nVegetarisch"};

// Picks one entry uniformly; N comes from the array type, so the range always matches the table.
template <typename T, size_t N> const T& pick(std::mt19937_64& rng, const T (&list)[N])
{
    return list[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

QString str(const char16_t* s) { return QString::fromUtf16(s); }

// Lower-cases the text, drops spaces and apostrophes, and folds ë to e; "in 't" becomes "int".
QString emailPart(QString s)
{
    s = s.toLower();
    s.replace(u' ', QString()).replace(u'\'', QString());
    s.replace(u'ë', u'e');
    return s;
}

} // namespace

std::unique_ptr<AddressFile> generateAddressFile(int records, quint64 seed, bool extraFields,
                                                 const Clock* clock)
{
    using namespace basiclayout;
    auto file = makeBasicAddressFile(clock);
    AddressFile& f = *file;
    // Both stay 0 when no extra fields are added, and they are only read under extraFields.
    int nummer = 0;
    int saldo = 0;
    if (extraFields) {
        FieldDef num;
        num.setType(26);
        num.setI32(FieldDef::WorkValueOff, -1);
        num.setWidth(10);
        num.setI32(FieldDef::Value32Off, 0);
        num.setI32(FieldDef::Value36Off, 999999);
        f.fields.append(num);
        // Fields are numbered from 1, so the count after appending is the new field's number.
        nummer = f.fields.count();
        f.setFieldName(nummer, QStringLiteral("&Nummer :"));
        FieldDef geld;
        geld.setType(28);
        geld.setI32(FieldDef::WorkValueOff, -1);
        geld.setWidth(14);
        geld.setI32(FieldDef::Value32Off, 12);
        geld.setU8(FieldDef::Flags2Off, 0x40); // thousands separators
        f.fields.append(geld);
        saldo = f.fields.count();
        f.setFieldName(saldo, QStringLiteral("&Saldo :"));
        // saldo is nummer + 1, so this loop covers the two added fields, each taking its own
        // number as its grid column.
        for (int i = nummer; i <= saldo; ++i) {
            f.fields.at(i).setU8(FieldDef::GridColumnOff, quint8(i));
            f.fields.at(i).setU8(FieldDef::AlignOff, 2); // numbers stand right, as new fields do
        }
        f.applyLayout();
    }
    // The text fields get their lines up front, in field order, so that every record's text
    // can be built in one go.
    const int textFields[] = {Naam, Straat, Plaats, Telefoon, Email, Opmerking};
    for (int i = 0; i < 6; ++i)
        f.fields.at(textFields[i]).setTextLine(quint8(i + 1));

    std::mt19937_64 rng(seed);
    const QDateTime now = f.clock().now();
    f.changeTracking = false;
    f.header.setNextId(0);
    // The record store is reset only after the fields are final, with their record size.
    f.records.reset(f.recordSize());
    // The reservation adds 16 spare slots beyond the requested count.
    f.records.reserve(records + 16);
    QStringList lines;
    // qMax forces at least one pass, so a request for 0 records still adds one initialized record,
    // left empty by the break.
    for (int r = 0; r < qMax(records, 1); ++r) {
        const int idx = f.records.AddRecord();
        f.records.InitNewRecord(idx, true);
        if (records == 0)
            break;
        TGegevens& rec = f.records.RecordAt(idx);
        // Each record draws its random values in a fixed order; changing that order changes every
        // record for a given seed.
        const QString first = str(pick(rng, kFirstNames));
        const QString prefix = str(pick(rng, kPrefixes));
        const QString last = str(pick(rng, kLastNames));
        const City& city = pick(rng, kCities);
        const int number = std::uniform_int_distribution<int>(1, 250)(rng);
        // The postcode number runs from the city's base to base+80 (a base of 1012 gives
        // 1012..1092) and is followed by two random capital letters.
        const int pc = city.postcode + std::uniform_int_distribution<int>(0, 80)(rng);
        const QChar l1(u'A' + std::uniform_int_distribution<int>(0, 25)(rng));
        const QChar l2(u'A' + std::uniform_int_distribution<int>(0, 25)(rng));
        const QString area = str(city.area);
        QString phone = area;
        // The phone number is the area code padded with random digits to 10 characters: a
        // three-character code gets seven digits, a four-character code six.
        while (phone.size() < 10)
            phone += QChar(u'0' + std::uniform_int_distribution<int>(0, 9)(rng));
        // The e-mail address is the first name, a dot, the prefix joined to the last name, then @
        // and a domain, each name part passed through emailPart.
        const QString mail = emailPart(first) + u'.' +
                             emailPart(prefix.isEmpty() ? last : prefix + last) + u'@' +
                             str(pick(rng, kDomains));
        // The name line is the last name, a comma, the first name, and then the prefix if there is
        // one.
        lines = {last + QStringLiteral(", ") + first + (prefix.isEmpty() ? QString() : u' ' + prefix),
                 str(pick(rng, kStreets)) + u' ' + QString::number(number),
                 str(city.name),
                 phone,
                 std::uniform_int_distribution<int>(0, 9)(rng) < 8 ? mail : QString(),
                 str(pick(rng, kRemarks))};
        rec.setTextLines(lines);
        // Days stop at 28, so every year and month gives a valid date.
        const QDate born(std::uniform_int_distribution<int>(1935, 2012)(rng),
                         std::uniform_int_distribution<int>(1, 12)(rng),
                         std::uniform_int_distribution<int>(1, 28)(rng));
        rec.SetVeldStr(GebDatum, born.toString(QStringLiteral("yyyyMMdd")));
        rec.SetVeldStr(Postcode, QString::number(pc) + u' ' + l1 + l2);
        // The edit time lies anywhere up to three years of seconds before the clock's now.
        const QDateTime edited = now.addSecs(-std::uniform_int_distribution<qint64>(0, 3 * 365 * 86400)(rng));
        rec.SetVeldValue(BewerktOp, FieldValue::integer(dosdatetime::fromDateTime(edited)));
        if (extraFields) {
            // Numbers run 1, 2, 3 in record order.
            rec.SetVeldValue(nummer, FieldValue::integer(r + 1));
            const qint64 cents = std::uniform_int_distribution<qint64>(-500000, 2500000)(rng);
            // The drawn value is multiplied by 100 before it becomes the money value.
            rec.SetVeldValue(saldo, FieldValue::money(cents * 100));
        }
    }
    // The header count is set only once all records exist, and change tracking is switched back on
    // for later edits.
    f.header.setRecordCount(f.records.recordCount());
    f.changeTracking = true;
    return file;
}
