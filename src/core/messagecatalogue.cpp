/*
 * Turns catalogue codes into dialog requests. composeMessage strips the variant bits to find a Row
 * and takes its title, buttons, delay, help topic and default answer. It then applies the per-code
 * substitutions and the filter notice, puts `extra` in front, and passes the text to
 * makeMessageRequest. makeMessageRequest trims the text to the shown length and splits it into
 * caption, radio items and check box text. messageIcon, messageButtons and setsDontShowAgainOption
 * read the finished request and answer, and ShowMessageCode joins composing to a MessageAsker.
 */
#include "messagecatalogue.h"

#include "version.h"

#include <QRegularExpression>

#include <cerrno>

#include <algorithm>

using namespace messageoption;

namespace {

constexpr quint32 kOk = 0; // only the first button, captioned "Ok"
constexpr quint32 kYesNoCancel = kYesNo | kCancel;
// Default delay of a row: with it, a plain message closes itself after 15 s with its default
// result.
constexpr int kTimeOut = 15000;
constexpr int kPointerWatchFrom = 1901; // delays from here on also close when the pointer leaves

/// One message of the catalogue. A text with "%1" takes a value: `extra` for most codes,
/// the kind named by the variant for ApplyProtection and UnbalancedBrackets.
struct Row
{
    int code;
    const char* text; // UTF-8
    // With these defaults, a row such as {3, "Niet gevonden!"} shows only "Ok", closes after 15 s
    // and answers Ignore. A delay of 0, as in row 0, means it never closes by itself, since
    // closesByItself needs more than 1000.
    quint32 buttons = kOk;
    int delayMs = kTimeOut;
    const char* title = nullptr; // null: "Lumidex"
    int helpTopic = -1;
    MessageResult defaultResult = MessageResult::Ignore;
};

constexpr MessageResult kCancelled = MessageResult::Cancel;

// Ordered by code.
constexpr Row kRows[] = {
    {0, "Kan (ongeldig) bestand niet openen.", kWarning, 0},
    {2, "Record bevat teveel velden (max = 100),\n\rof record scheiding niet gevonden"},
    {3, "Niet gevonden!"},
    {4, "Bestand niet gevonden.", kWarning},
    {5, "Bestand niet bewaard! Geen toegang (ReadOnly, Disk vol, …?)", kWarning},
    {6, "Ongeldige verwijzing!"},
    {7, "Map bestaat niet!", kWarning},
    {8, "Toegang bestand geweigerd"},
    {9, "Bestand niet bewaard! Bestand is beveiligd", kWarning},
    {10, "%1 record(s) geselecteerd", kHigher},
    {11, "Geen nieuw record geselecteerd"},
    {12, "Een te groot veld gevonden. Fout mogelijk door verkeerde tekstindicatoren!"},
    {13, "Gegevens zijn niet juist opgeslagen !!\rProbeer het nog eens..", kWarning},
    {14, "Fouten tijdens lezen bestand:\r"},
    {15, "Gegevens NIET bewaard!\rBestand of (systeem) map is beveiligd", kWarning, 0},
    {17,
     "\"Map Lumidex hulp bestanden\" verwijst naar een\rbeveiligde systeem map. Zie \"Extra "
     "instellingen\".\rWijzigingen kunnen niet worden bewaard!",
     kWarning, 0, nullptr, 273},
    {18,
     "De gekozen map verwijst naar een beveiligde systeem map!\r\"Alleen lezen\" is mogelijk in "
     "deze map.",
     kOk, 0, nullptr, 273},
    {19, "Beveiliging: \"%1\" toepassen met huidig wachtwoord?", kYesNoCancel, 0,
     "Lumidex - Gegevens bewaren met beveiliging", 277, kCancelled},
    {20, "Etiket breedte is te klein !"},
    {21, "Etiket hoogte is te laag !"},
    {22, "Etiket breedte en hoogte zijn te klein"},
    {25, "Er is nog geen Etiket gekozen !\n\r(Kies tab \"Instellingen\" / \"Etiketten\")"},
    {31, "Geen bestandstype gekoppeld aan bestandsextensie of deze is ongeldig."},
    {40, "Een ander etiketbestand is in gebruik !\n\rKies opnieuw een etiket."},
    {41, "Gekozen etiket niet gevonden!\n\rKies opnieuw een etiket."},
    {45, "Etiketbestand versie fout!"},
    {50, "Ongeldige datum! Datum opmaak is dag-maand-jaar"},
    {51, "Ongeldige datum! Datum opmaak is maand-dag-jaar"},
    {52, "Ongeldige datum! Datum opmaak is jaar-maand-dag"},
    {60, "Geen instellingen gemaakt voor Veldtype \"Streepjescode\" !"},
    {70, "Maximaal 30 scheidingslijnen mogelijk"},
    {71, "Maximaal 30 labels mogelijk"},
    {98, "Geen veldtype aanwezig voor deze bewerking"},
    {99, "Geen numerieke velden aanwezig voor berekeningen"},
    {100, "%1", kCancel | kWarning, 0, nullptr, -1, kCancelled},
    {101,
     "Niet alle E-mail programma's kunnen %1 E-mailadressen verwerken!\r\nDe %1 E-mailadressen "
     "kopiëren?",
     kCancel | kWarning | kDontShowAgainAsk, 0},
    {150, "Syntax fout, getalswaarde niet gevonden"},
    {151, "Deling door nul"},
    {152, "Onbekende operator"},
    {153, "Fout in variabele naam"},
    {154, "Variabele bestaat niet"},
    {155, "Aantal open/sluiten %1 klopt niet!"},
    {156, "Verwijzing is geen numeriek veld"},
    {157, "Fout numeriek type"},
    {158, "Formule type wordt recursief aangeroepen"},
    {159, "Ongeldige datum"},
    {180, "Ongeldige GPS coördinaten!"},
    {181, "Ongeldige Breedtegraad (Latitude) !"},
    {182, "Ongeldige Lengtegraad (Longitude) !"},
    {201, "Opdracht uitgevoerd"},
    {202, "Maximaal 10000 records kunnen worden gekopieerd!"},
    {203, "Opdracht afgebroken! Fouten tijdens kopiëren!"},
    {220, "Geopend profiel komt niet overeen met huidige velddefinitie!"},
    {221, "Profiel niet kunnen bewaren!", kWarning},
    {222, "Fouten bij lezen profiel bestand (.PFL)!"},
    {223, "Kan (nieuwe versie) profiel bestand (.PFL) niet openen!\r\rProfiel verwijderen ?",
     kYesNo | kWarning | kSecondFocused, 0},
    {224, "", kChoice | kCancel | kWarning, 0, "Lumidex Profiel bestand openen"},
    {250, "%1 Record(s) niet verwijderd!\r(Alleen lezen)"},
    {300, "Veldindeling niet hetzelfde als het geopende bestand"},
    {301, "Gekozen bestand is beveiligd, geen toegang"},
    {302, "Alleen \".LX3\" of tekstbestanden kunnen worden toegevoegd"},
    {303, "Toegang geweigerd, wachtwoord is niet correct"},
    {304, "Bestand reeds in gebruik, alleen lees rechten!"},
    {305, "Wachtwoord bevestinging niet correct!"},
    {306, "Beveiliging opgeheven", kOk, 2000},
    {307, "Wachtwoord bevestinging niet correct!\rBeveiliging niet toegepast!", kWarning},
    {308, "Beveiliging \"Veld Indeling\" niet toegepast!\rWachtwoord incorrect!", kWarning},
    {320,
     "Er zijn minimaal 2 namen voor tabbladen nodig\rom tabbladen te gebruiken op het "
     "bewerkscherm!",
     kOk, kTimeOut, "Bewerkscherm Tabbladen"},
    {325,
     "LET OP! Een profiel wordt geactiveerd na openen bestand.\rOpmaak wijzigingen kunnen "
     "hierdoor verloren gaan!\rHet betreffende profiel bijwerken?",
     kYesNo | kWarning, 0, nullptr, 2601},
    {340, "Geen (geldig) e-mailadres afzender!"},
    {350, "Geen onderwerp ingevuld!"},
    {351, "Geen tekst of bijlage te verzenden"},
    {352, "SMTP host niet ingevuld"},
    {353, "Gebruikersnaam niet ingevuld"},
    {354, "Wachtwoord niet ingevuld"},
    {355, "Het veld met e-mailadres ontvanger niet ingesteld"},
    {356, "Geen (geldig) e-mailadres \"Antwoord aan\"!"},
    {357, "Geen geldig e-mailadres ontvanger(s)!"},
    {358, "Deze functie wordt niet ondersteund!"},
    {359, "Teveel bestanden geselecteerd!\rDrag & Drop met Max 1 bestand", kOk, kTimeOut,
     "Lumidex, Drag & Drop"},
    {360, "Automatisch bewaren opgeheven", kOk, kTimeOut, "Lumidex,Beveiliging"},
    {361, "Wachtwoord met Minimaal 4 Karakters vereist!", kOk, kTimeOut, nullptr, 271},
    {362, "Geen toegang tot Printer!", kWarning},
    {400, "Ongedaan maken niet mogelijk. Record bestaat niet meer"},
    {500, "Leesfout in header!\n\rEen alternatief proberen?", kYesNoCancel | kWarning, 0,
     "Lumidex  Bestand openen"},
    {501, "Leesfouten in het bestand!\n\rEen alternatief proberen?", kYesNoCancel | kWarning, 0,
     "Lumidex  Bestand openen"},
    {519, "Gegevens zijn nog niet bewaard, Bewaren ?", kYesNoCancel, 0,
     "Lumidex  Gegevens Automatisch bewaren", 278, kCancelled},
    {520, "Gegevens zijn nog niet bewaard, Bewaren ?", kYesNoCancel, 0, "Lumidex  Gegevens bewaren",
     -1, kCancelled},
    {521, "  Selectie gaat verloren na vernieuwen van de gegevens.\r\n  Nieuwe gegevens laden ?",
     kYesNo, 60000, "Lumidex: Nieuwe gegevens beschikbaar", -1, MessageResult::Yes},
    {600, "Te veel records geselecteerd om te koppelen!"},
    {601, "Maximum aantal te koppelen records bereikt!"},
};

const Row* findRow(int code)
{
    // Drops the variant bits: ApplyProtection with kFieldLayout is 0x10013, which looks up row 19.
    // The scan is linear, so the table's order is not needed for the search. Unlisted numbers such
    // as 1 or 16 give null.
    const int message = code & 0xFFFF;
    for (const Row& row : kRows)
        if (row.code == message)
            return &row;
    return nullptr;
}

/// The parts of a text split at ";", except a ";" followed by a blank.
QStringList textParts(const QString& text)
{
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A ";" followed by a blank stays in the text. "A;B; C;" splits into "A", "B; C" and "".
        // There is always at least one part, so an empty text gives one empty part.
        if (text[i] == u';' && (i + 1 == text.size() || text[i + 1] != u' ')) {
            parts.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    parts.append(text.mid(start));
    return parts;
}

/// Radio items, one per line; a tab stands for a ";" that could not be written as such.
QStringList choiceItems(const QString& part)
{
    // The two-character breaks come first in the alternation, so "\r\n" and "\n\r" each count as
    // one break rather than two breaks with an empty item between them.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n\r|\r|\n"));
    if (part.isEmpty())
        return {};
    QStringList items = part.split(lineBreak);
    // Only one trailing empty item is dropped; empty lines in the middle still become items.
    if (items.last().isEmpty())
        items.removeLast(); // a closing line break makes no item
    // Turns back the tabs that profileOfOtherFileText writes for ";" in a file name, after
    // splitting, so they no longer act as separators.
    for (QString& item : items)
        item.replace(u'\t', u';');
    return items;
}

QString shownPart(const QString& text)
{
    if (text.size() <= kMessageShownLength)
        return text;
    // Never keep half of a surrogate pair.
    const qsizetype cut = text[kMessageShownLength - 1].isHighSurrogate() ? kMessageShownLength - 1
                                                                          : kMessageShownLength;
    // Lengths count UTF-16 units. If unit 1535 is a high surrogate, only 1535 units are kept, so
    // its low half is not cut off.
    return text.left(cut);
}

QString checkBoxTextOfBits(quint32 options)
{
    // The order sets the priority when several check box bits are combined. An empty result means
    // no check box is shown.
    if (options & (kDontShowAgain | kDontShowAgainAsk))
        return QStringLiteral("Dit bericht niet meer tonen");
    if (options & kProtectSession)
        return QStringLiteral("Beveiliging ook toepassen voor deze sessie");
    if (options & kRenewFileNumber)
        return QStringLiteral("Bestandsnummer vernieuwen");
    if (options & kGoToExisting)
        return QStringLiteral("Naar Record met bestaande waarde");
    return {};
}

QString protectionKind(int variant)
{
    // Bits 16..23 shifted down give 1 for kFieldLayout (0x10000), 2 for kReadOnly and 3 for
    // kNoAccess. Any other variant gives an empty kind.
    switch (variant >> 16) {
    case 1:
        return QStringLiteral("Veldindeling");
    case 2:
        return QStringLiteral("Alleen Lezen");
    case 3:
        return QStringLiteral("Geen Toegang");
    }
    return {};
}

QString bracketKind(int variant)
{
    switch (variant >> 16) {
    case 2:
        return QStringLiteral("haakjes ()");
    case 3:
        return QStringLiteral("blokhaken []");
    }
    // Every variant except 2 and 3 falls through to curly braces, including a plain 155 with no
    // variant bits.
    return QStringLiteral("accolades {}");
}

} // namespace

QString systemErrorReason(int e)
{
    // Error number 0 means no cause was recorded. Numbers not listed below are shown by their
    // value after "systeemfout".
    switch (e) {
    case 0:
        return QStringLiteral("onbekende oorzaak");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("schijf vol");
    case EACCES:
    case EPERM:
        return QStringLiteral("geen toegang");
    case EROFS:
        return QStringLiteral("schijf is alleen-lezen");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("map bestaat niet");
    case EISDIR:
        return QStringLiteral("is een map");
    case EEXIST:
        return QStringLiteral("bestand bestaat al");
    case ENAMETOOLONG:
        return QStringLiteral("naam te lang");
    case EIO:
        return QStringLiteral("leesfout of schrijffout van de schijf");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("te veel open bestanden");
    case ELOOP:
        return QStringLiteral("te veel koppelingen na elkaar");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("bestand is in gebruik");
    case EXDEV:
        return QStringLiteral("ander station");
    default:
        return QStringLiteral("systeemfout %1").arg(e);
    }
}

bool isCatalogueCode(int code)
{
    return findRow(code) != nullptr;
}

MessageRequest makeMessageRequest(const QString& title, const QString& text, quint32 options,
                                  int helpTopic, int delayMs, MessageResult defaultResult)
{
    MessageRequest r;
    r.title = title;
    r.options = options;
    r.helpTopic = helpTopic;
    r.delayMs = delayMs;
    r.defaultResult = defaultResult;

    // Trimming comes before splitting, so parts beyond the first 1536 characters are lost.
    const QString shown = shownPart(text);
    const bool checkBoxFromText = options & kCheckBoxFromText;
    if (options & kChoice) {
        const QStringList parts = textParts(shown);
        const QString caption = parts.value(0);
        // "#" as caption means the dialog title is reused. In choice mode r.text stays empty and
        // everything comes from the parts; a missing part gives an empty string, so no items or no
        // check box.
        r.choiceCaption = caption == QLatin1String("#") ? title : caption;
        r.choices = choiceItems(parts.value(1));
        if (checkBoxFromText)
            r.checkBoxText = parts.value(2);
    } else if (checkBoxFromText) {
        const QStringList parts = textParts(shown);
        r.text = parts.value(0);
        r.checkBoxText = parts.value(1);
    } else {
        r.text = shown;
    }
    // With kCheckBoxFromText, an empty or missing text part means no check box, even if check box
    // bits are set.
    if (!checkBoxFromText)
        r.checkBoxText = checkBoxTextOfBits(options);
    return r;
}

MessageRequest composeMessage(int code, const MessageValues& values)
{
    // The variant bits are read here because findRow ignores them; the switch below uses them to
    // pick text and options.
    const int variant = code & messagevariant::kMask;
    const Row* row = findRow(code);

    QString title = QStringLiteral("Lumidex");
    QString text;
    quint32 options = kOk;
    int delayMs = kTimeOut;
    int helpTopic = -1;
    MessageResult defaultResult = MessageResult::Ignore;
    // By default `extra` goes on its own line before the text. The cases below clear this when
    // they place `extra` inside the text.
    bool extraInFront = true;

    if (!row) {
        // The full code is printed, variant bits included: 16 gives "Fout : 16".
        text = QStringLiteral("Fout : ") + QString::number(code);
    } else {
        if (row->title)
            title = QString::fromUtf8(row->title);
        text = QString::fromUtf8(row->text);
        options = row->buttons;
        delayMs = row->delayMs;
        helpTopic = row->helpTopic;
        defaultResult = row->defaultResult;

        switch (MessageCode(row->code)) {
        case MessageCode::CannotOpenFile: {
            title = QStringLiteral("Lumidex versie ") + programVersion();
            bool extraUsed = false;
            // Fills an empty named value from `extra` and marks `extra` as used, so it is not
            // repeated in front.
            auto valueOr = [&](const QString& value) {
                if (!value.isEmpty())
                    return value;
                extraUsed = true;
                return values.extra;
            };
            if (variant & messagevariant::kFileVersion) {
                text += QStringLiteral(" Bestandsversie= ") + valueOr(values.fileVersion);
                helpTopic = 60;
            }
            if (variant & messagevariant::kBackupOffer) {
                text += u'\r' + valueOr(values.fileName) +
                        QStringLiteral("\rHet Back-up bestand (.bak) proberen?");
                // Replaces the row's buttons with "Ja"/"Nee", which also drops kWarning. The added
                // "?" line then makes messageIcon choose the question icon.
                options = kYesNo;
            }
            // For example, with kBackupOffer, an empty fileName and extra "x.lx3", the name
            // appears in the backup line only. With kKeepExtra it also appears as the first line.
            extraInFront = !extraUsed || (variant & messagevariant::kKeepExtra);
            break;
        }
        case MessageCode::ApplyProtection: {
            const QString kind = protectionKind(variant);
            text = text.arg(kind);
            // The variant must equal one of the two exactly, so kNoAccess, or extra bits, gets no
            // session check box.
            if (variant == messagevariant::kFieldLayout || variant == messagevariant::kReadOnly)
                options |= kProtectSession;
            break;
        }
        case MessageCode::UnbalancedBrackets:
            text = text.arg(bracketKind(variant));
            break;
        // These rows use `extra` as %1. arg fills every "%1", so both places in row 101 get the
        // count.
        case MessageCode::RecordsSelected:
        case MessageCode::Warning:
        case MessageCode::ManyEmailAddresses:
        case MessageCode::RecordsNotDeleted:
            text = text.arg(values.extra);
            extraInFront = false;
            break;
        default:
            break;
        }
    }

    const int message = code & 0xFFFF;
    // The filter notice uses the low 16 bits, so it also applies when variant bits are set.
    const bool flash = values.filterOn && (message == int(MessageCode::NotFound) ||
                                           message == int(MessageCode::RecordsSelected) ||
                                           message == int(MessageCode::NoNewRecordSelected));
    if (flash)
        text += QStringLiteral("\rNiet alle records doorzocht! Filter actief!");
    // Code 3 with extra "Naam" gives "Naam\rNiet gevonden!". An empty row text becomes `extra`
    // alone, which is how row 224 gets its whole choice text from profileOfOtherFileText.
    if (extraInFront && !values.extra.isEmpty())
        text = text.isEmpty() ? values.extra : values.extra + u'\r' + text;

    // Delays from kPointerWatchFrom upward, such as the 15000 default or row 306's 2000, also
    // close when the pointer leaves. Shorter delays, including 0, get the bit that has no effect.
    options |= delayMs >= kPointerWatchFrom ? kCloseWhenPointerLeaves : kNoPointerWatch;
    MessageRequest r = makeMessageRequest(title, text, options, helpTopic, delayMs, defaultResult);
    // Set after makeMessageRequest because it only builds from text and options; the stored code
    // keeps its variant bits.
    r.code = code;
    r.flashTabStrip = flash;
    return r;
}

MessageRequest composeMessage(int code, const QString& extra, bool filterOn)
{
    MessageValues values;
    values.extra = extra;
    values.filterOn = filterOn;
    return composeMessage(code, values);
}

QString profileOfOtherFileText(qint64 profileId, qint64 fileId, const QString& fileName)
{
    QString item = fileName;
    item.replace(u';', u'\t'); // keeps the name in one item
    // The ";" after the IDs separates the group caption from the items, and "\r" splits the items
    // into two radio buttons: delete the profile file, or adapt it for the named file.
    return QStringLiteral("Profiel (ID %1) niet bestemd voor LX3 bestand (ID %2);")
               .arg(profileId)
               .arg(fileId) +
           QStringLiteral("Verwijder profiel bestand\rProfiel bestand aanpassen voor \"") + item +
           u'"';
}

MessageRequest colourChangeQuestion(const QString& themeName)
{
    const QString text = QStringLiteral("Thema: \" ") + themeName +
                         QStringLiteral(" \" is actief.\rDe kleur aanpassing komt mogelijk niet "
                                        "goed over met een ander thema.\r\rU wilt de kleur "
                                        "aanpassen?");
    // A delay of 0 means the question never closes by itself. kDontShowAgainAsk shows "Dit bericht
    // niet meer tonen" for the caller to read, but setsDontShowAgainOption ignores it.
    return makeMessageRequest(QStringLiteral("Kleur aanpassen"), text, kYesNo | kDontShowAgainAsk,
                              279);
}

MessageIcon messageIcon(const MessageRequest& request)
{
    if (request.options & kWarning)
        return MessageIcon::Warning;
    if (request.options & kQuestion)
        return MessageIcon::Question;
    // A "?" in any shown string gives the question icon, so code 520 ("Bewaren ?") shows it even
    // though its row sets no icon bit.
    const auto asks = [](const QString& s) { return s.contains(u'?'); };
    if (asks(request.text) || asks(request.choiceCaption) || asks(request.checkBoxText) ||
        std::any_of(request.choices.cbegin(), request.choices.cend(), asks))
        return MessageIcon::Question;
    return MessageIcon::Information;
}

MessageButtons messageButtons(const MessageRequest& request)
{
    const quint32 o = request.options;
    MessageButtons b;
    // kNewName wins over "Nee" when both bits are set; the first button is still "Ja" because
    // kYesNo is set.
    b.first = (o & kYesNo) ? QStringLiteral("Ja") : QStringLiteral("Ok");
    if (o & kNewName)
        b.second = QStringLiteral("Nieuwe Naam");
    else if (o & kYesNo)
        b.second = QStringLiteral("Nee");
    b.cancel = o & kCancel;
    b.help = request.helpTopic >= 0;
    // Focus goes to the second button only if it is shown; otherwise the bit is ignored.
    b.secondHasFocus = (o & kSecondFocused) && !b.second.isEmpty();
    return b;
}

bool setsDontShowAgainOption(const MessageRequest& request, const MessageAnswer& answer)
{
    // kDontShowAgainAsk alone never sets the program option, because its caller reads `checked`
    // itself. Row 101 is an example.
    return (request.options & kDontShowAgain) && !request.checkBoxText.isEmpty() &&
           answer.checked && answer.result != MessageResult::Cancel;
}

MessageAnswer ShowMessageCode(MessageAsker& asker, int code, const MessageValues& values,
                              int helpTopic)
{
    MessageRequest request = composeMessage(code, values);
    // The override is applied after composing; a negative value keeps the row's own topic,
    // including -1 for none.
    if (helpTopic >= 0)
        request.helpTopic = helpTopic;
    return asker.ask(request);
}

MessageAnswer ShowMessageCode(MessageAsker& asker, int code, const QString& extra, bool filterOn,
                              int helpTopic)
{
    MessageValues values;
    values.extra = extra;
    values.filterOn = filterOn;
    return ShowMessageCode(asker, code, values, helpTopic);
}
