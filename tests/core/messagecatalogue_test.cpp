/*
 * Checks the message catalogue and dialog logic without showing a dialog. composeMessage turns a
 * code, an extra text and the filter state into a MessageRequest, and makeMessageRequest builds
 * one from free text and option bits. messageIcon, messageButtons, closesByItself and
 * setsDontShowAgainOption derive the dialog's look and behaviour from that request.
 * ShowMessageCode is run against a ScriptedAsker that records every request, and the message
 * command against runCli.
 */
#include "core/messagecatalogue.h"
#include "core/version.h"

#include "clirun.h"

#include <gtest/gtest.h>

namespace {

using namespace messageoption;

// Converts UTF-8 literals so expected texts with accented letters compare as QString.
QString q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(MessageCatalogue, ComposesTheCataloguedMessages)
{
    // Each case lists every field composeMessage must fill, with helpTopic -1 for no help and an
    // empty checkBox for no check box.
    struct Case
    {
        const char* name;
        int code;
        const char* extra;
        const char* title;
        const char* text;
        quint32 options;
        int delayMs;
        MessageResult defaultResult;
        int helpTopic;
        const char* checkBox;
    };
    constexpr MessageResult kIgnore = MessageResult::Ignore;
    constexpr MessageResult kCancelled = MessageResult::Cancel;
    // High bits on a code choose a variant, as the case names show: 19 with 0x20000 or 0x30000
    // gives the read-only or no-access question, 155 with 0x30000 asks about square brackets, and
    // 0 with 0x20000 adds the file version taken from extra.
    const Case cases[] = {
        {"ok_with_time_out", 3, "", "Lumidex", "Niet gevonden!", kCloseWhenPointerLeaves, 15000,
         kIgnore, -1, ""},
        {"extra_on_its_own_line_in_front", 3, "Zoeken: Jansen", "Lumidex",
         "Zoeken: Jansen\rNiet gevonden!", kCloseWhenPointerLeaves, 15000, kIgnore, -1, ""},
        {"warning_ellipsis", 5, "", "Lumidex",
         "Bestand niet bewaard! Geen toegang (ReadOnly, Disk vol, …?)",
         kWarning | kCloseWhenPointerLeaves, 15000, kIgnore, -1, ""},
        {"line_break_lf_cr", 2, "", "Lumidex",
         "Record bevat teveel velden (max = 100),\n\rof record scheiding niet gevonden",
         kCloseWhenPointerLeaves, 15000, kIgnore, -1, ""},
        {"count_from_extra_placed_higher", 10, "12", "Lumidex", "12 record(s) geselecteerd",
         kHigher | kCloseWhenPointerLeaves, 15000, kIgnore, -1, ""},
        {"no_time_out_no_pointer_watch", 15, "", "Lumidex",
         "Gegevens NIET bewaard!\rBestand of (systeem) map is beveiligd",
         kWarning | kNoPointerWatch, 0, kIgnore, -1, ""},
        {"help_topic", 17, "", "Lumidex",
         "\"Map Lumidex hulp bestanden\" verwijst naar een\rbeveiligde systeem map. Zie \"Extra "
         "instellingen\".\rWijzigingen kunnen niet worden bewaard!",
         kWarning | kNoPointerWatch, 0, kIgnore, 273, ""},
        {"protection_read_only_with_session_box", 19 | 0x20000, "",
         "Lumidex - Gegevens bewaren met beveiliging",
         "Beveiliging: \"Alleen Lezen\" toepassen met huidig wachtwoord?",
         kYesNo | kCancel | kProtectSession | kNoPointerWatch, 0, kCancelled, 277,
         "Beveiliging ook toepassen voor deze sessie"},
        {"protection_no_access_without_box", 19 | 0x30000, "",
         "Lumidex - Gegevens bewaren met beveiliging",
         "Beveiliging: \"Geen Toegang\" toepassen met huidig wachtwoord?",
         kYesNo | kCancel | kNoPointerWatch, 0, kCancelled, 277, ""},
        {"date_order", 51, "", "Lumidex", "Ongeldige datum! Datum opmaak is maand-dag-jaar",
         kCloseWhenPointerLeaves, 15000, kIgnore, -1, ""},
        {"extra_is_the_whole_text", 100, "Max 250 E-mailadressen bereikt !", "Lumidex",
         "Max 250 E-mailadressen bereikt !", kCancel | kWarning | kNoPointerWatch, 0, kCancelled,
         -1, ""},
        {"every_x_replaced", 101, "75", "Lumidex",
         "Niet alle E-mail programma's kunnen 75 E-mailadressen verwerken!\r\nDe 75 "
         "E-mailadressen kopiëren?",
         kCancel | kWarning | kDontShowAgainAsk | kNoPointerWatch, 0, kIgnore, -1,
         "Dit bericht niet meer tonen"},
        {"braces_by_default", 155, "", "Lumidex", "Aantal open/sluiten accolades {} klopt niet!",
         kCloseWhenPointerLeaves, 15000, kIgnore, -1, ""},
        {"square_brackets_variant", 155 | 0x30000, "", "Lumidex",
         "Aantal open/sluiten blokhaken [] klopt niet!", kCloseWhenPointerLeaves, 15000, kIgnore,
         -1, ""},
        {"second_button_focused", 223, "", "Lumidex",
         "Kan (nieuwe versie) profiel bestand (.PFL) niet openen!\r\rProfiel verwijderen ?",
         kYesNo | kWarning | kSecondFocused | kNoPointerWatch, 0, kIgnore, -1, ""},
        {"count_inside_text", 250, "3", "Lumidex", "3 Record(s) niet verwijderd!\r(Alleen lezen)",
         kCloseWhenPointerLeaves, 15000, kIgnore, -1, ""},
        {"typo_kept", 305, "", "Lumidex", "Wachtwoord bevestinging niet correct!",
         kCloseWhenPointerLeaves, 15000, kIgnore, -1, ""},
        {"short_time_out_still_watches_pointer", 306, "", "Lumidex", "Beveiliging opgeheven",
         kCloseWhenPointerLeaves, 2000, kIgnore, -1, ""},
        {"own_title", 320, "", "Bewerkscherm Tabbladen",
         "Er zijn minimaal 2 namen voor tabbladen nodig\rom tabbladen te gebruiken op het "
         "bewerkscherm!",
         kCloseWhenPointerLeaves, 15000, kIgnore, -1, ""},
        {"title_without_blank", 360, "", "Lumidex,Beveiliging", "Automatisch bewaren opgeheven",
         kCloseWhenPointerLeaves, 15000, kIgnore, -1, ""},
        {"yes_no_cancel_two_blanks_in_title", 500, "", "Lumidex  Bestand openen",
         "Leesfout in header!\n\rEen alternatief proberen?",
         kYesNo | kCancel | kWarning | kNoPointerWatch, 0, kIgnore, -1, ""},
        {"default_cancel", 520, "", "Lumidex  Gegevens bewaren",
         "Gegevens zijn nog niet bewaard, Bewaren ?", kYesNo | kCancel | kNoPointerWatch, 0,
         kCancelled, -1, ""},
        {"default_yes_after_a_minute", 521, "", "Lumidex: Nieuwe gegevens beschikbaar",
         "  Selectie gaat verloren na vernieuwen van de gegevens.\r\n  Nieuwe gegevens laden ?",
         kYesNo | kCloseWhenPointerLeaves, 60000, MessageResult::Yes, -1, ""},
        {"read_error_text_in_front", 0, "Onverwacht einde", "Lumidex versie {versie}",
         "Onverwacht einde\rKan (ongeldig) bestand niet openen.", kWarning | kNoPointerWatch, 0,
         kIgnore, -1, ""},
        {"file_version_from_extra", 0 | 0x20000, "0", "Lumidex versie {versie}",
         "Kan (ongeldig) bestand niet openen. Bestandsversie= 0", kWarning | kNoPointerWatch, 0,
         kIgnore, 60, ""},
        {"file_version_and_extra_kept", 0 | 0x120000, "17", "Lumidex versie {versie}",
         "17\rKan (ongeldig) bestand niet openen. Bestandsversie= 17", kWarning | kNoPointerWatch,
         0, kIgnore, 60, ""},
        {"unknown_code", 9999, "", "Lumidex", "Fout : 9999", kCloseWhenPointerLeaves, 15000,
         kIgnore, -1, ""},
        {"gap_in_the_catalogue", 16, "x", "Lumidex", "x\rFout : 16", kCloseWhenPointerLeaves, 15000,
         kIgnore, -1, ""},
    };
    // Most plain notices get kCloseWhenPointerLeaves and a 15000 ms delay, while warnings and
    // questions get kNoPointerWatch and no delay. extra goes on its own line before the text
    // unless the message uses it as a count or a replacement. An unknown code, or a gap such as
    // 16, gives Fout : and the code.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // false means no filter is active, so no filter line is added.
        const MessageRequest m = composeMessage(c.code, q(c.extra), false);
        // The program's own version names it in the title of a file that cannot be opened.
        EXPECT_EQ(m.title, q(c.title).replace(QStringLiteral("{versie}"), programVersion()));
        EXPECT_EQ(m.text, q(c.text));
        EXPECT_EQ(m.options, c.options);
        EXPECT_EQ(m.delayMs, c.delayMs);
        EXPECT_EQ(m.defaultResult, c.defaultResult);
        EXPECT_EQ(m.helpTopic, c.helpTopic);
        EXPECT_EQ(m.checkBoxText, q(c.checkBox));
        // The code is returned as given, variant bits included.
        EXPECT_EQ(m.code, c.code);
        EXPECT_FALSE(m.flashTabStrip);
    }
}

TEST(MessageCatalogue, BackupOfferNamesTheFileAndAsks)
{
    // MessageValues carries named values instead of one extra string, here the file version and
    // the file name.
    MessageValues v;
    v.fileVersion = QStringLiteral("0");
    v.fileName = QStringLiteral("C:\\Data\\Adressen.LX3");
    // The backup offer adds the file name and a yes/no question to the file-version text; its
    // question mark gives the question icon.
    const MessageRequest m =
        composeMessage(messagevariant::kFileVersion | messagevariant::kBackupOffer, v);
    EXPECT_EQ(m.text, q("Kan (ongeldig) bestand niet openen. Bestandsversie= 0\r"
                        "C:\\Data\\Adressen.LX3\rHet Back-up bestand (.bak) proberen?"));
    EXPECT_EQ(m.options, kYesNo | kNoPointerWatch);
    EXPECT_EQ(messageButtons(m).second, q("Nee"));
    EXPECT_EQ(messageIcon(m), MessageIcon::Question);
    EXPECT_EQ(m.helpTopic, 60);
}

TEST(MessageCatalogue, FilterLineOnlyForSearchAndSelectionMessages)
{
    struct Case
    {
        int code;
        bool filterOn;
        const char* extra;
        const char* text;
        bool flash;
    };
    // With a filter on, only the search and selection codes 3, 10 and 11 get the filter line and
    // flash the tab strip; code 4 does not, and with the filter off code 3 gets neither.
    const Case cases[] = {
        {3, true, "", "Niet gevonden!\rNiet alle records doorzocht! Filter actief!", true},
        {3, true, "Jansen", "Jansen\rNiet gevonden!\rNiet alle records doorzocht! Filter actief!",
         true},
        {10, true, "4", "4 record(s) geselecteerd\rNiet alle records doorzocht! Filter actief!",
         true},
        {11, true, "",
         "Geen nieuw record geselecteerd\rNiet alle records doorzocht! Filter actief!", true},
        {3, false, "", "Niet gevonden!", false},
        {4, true, "", "Bestand niet gevonden.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const MessageRequest m = composeMessage(c.code, q(c.extra), c.filterOn);
        EXPECT_EQ(m.text, q(c.text));
        EXPECT_EQ(m.flashTabStrip, c.flash);
    }
}

TEST(MessageCatalogue, KnowsOnlyItsOwnCodes)
{
    // Both ends of the catalogue, 0 and 601, are known, 602 lies past the end and 1 is a gap;
    // variant bits keep a known code known.
    EXPECT_TRUE(isCatalogueCode(0));
    EXPECT_TRUE(isCatalogueCode(601));
    EXPECT_TRUE(isCatalogueCode(155 | messagevariant::kSquareBrackets));
    EXPECT_FALSE(isCatalogueCode(1));
    EXPECT_FALSE(isCatalogueCode(602));
}

TEST(MessageText, ChoiceModeSplitsCaptionAndItems)
{
    // In choice mode a leading # caption stands for the title, and the items after ';' are split
    // at carriage returns.
    const MessageRequest m = makeMessageRequest(
        QStringLiteral("Bewaren als"),
        QStringLiteral("#;Kopie van bestand maken met de nieuwe naam\rHuidig bestand bewaren met "
                       "de nieuwe naam"),
        kChoice | kCancel);
    EXPECT_EQ(m.choiceCaption, QStringLiteral("Bewaren als"));
    EXPECT_EQ(m.choices,
              QStringList({QStringLiteral("Kopie van bestand maken met de nieuwe naam"),
                           QStringLiteral("Huidig bestand bewaren met de nieuwe naam")}));
    EXPECT_TRUE(m.text.isEmpty());
    EXPECT_TRUE(m.checkBoxText.isEmpty());
}

TEST(MessageText, PartsSplitAtSemicolonButNotBeforeABlank)
{
    struct Case
    {
        const char* name;
        const char* text;
        quint32 options;
        const char* label;
        const char* caption;
        const char* choices; // separated by "|"
        const char* checkBox;
    };
    const Case cases[] = {
        {"blank_after_semicolon_keeps_caption_whole", "Kies; of niet;Een\r\nTwee", kChoice, "",
         "Kies; of niet", "Een|Twee", ""},
        {"tab_stands_for_semicolon", "Kop;Aan:\ta@b.nl\tc@d.nl\rKlembord\r", kChoice, "", "Kop",
         "Aan:;a@b.nl;c@d.nl|Klembord", ""},
        {"choice_with_check_box_part", "Kop;Een\rTwee;Onthouden", kChoice | kCheckBoxFromText, "",
         "Kop", "Een|Twee", "Onthouden"},
        {"message_and_check_box_part", "Doorgaan?;Niet meer vragen", kCheckBoxFromText, "Doorgaan?",
         "", "", "Niet meer vragen"},
        {"no_parts_without_those_bits", "a;b", 0, "a;b", "", "", ""},
        {"caption_only", "Kop", kChoice, "", "Kop", "", ""},
    };
    // The text is split at ';' only when kChoice or kCheckBoxFromText is set and no blank follows
    // the ';'. A tab inside an item becomes ';', and with kCheckBoxFromText the last part becomes
    // the check-box text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MessageRequest m = makeMessageRequest(QStringLiteral("Titel"), q(c.text), c.options);
        EXPECT_EQ(m.text, q(c.label));
        EXPECT_EQ(m.choiceCaption, q(c.caption));
        EXPECT_EQ(m.choices, q(c.choices).split(u'|', Qt::SkipEmptyParts));
        EXPECT_EQ(m.checkBoxText, q(c.checkBox));
    }
}

TEST(MessageText, CheckBoxTextFollowsItsBit)
{
    struct Case
    {
        quint32 options;
        const char* text;
    };
    const Case cases[] = {
        {0, ""},
        {kDontShowAgain, "Dit bericht niet meer tonen"},
        {kDontShowAgainAsk, "Dit bericht niet meer tonen"},
        {kProtectSession, "Beveiliging ook toepassen voor deze sessie"},
        {kRenewFileNumber, "Bestandsnummer vernieuwen"},
        {kGoToExisting, "Naar Record met bestaande waarde"},
        {kCheckBoxFromText, ""}, // the text has no second part
    };
    // Each check-box bit brings its own fixed text; kCheckBoxFromText alone gives none because
    // Tekst has no second part.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        EXPECT_EQ(makeMessageRequest({}, QStringLiteral("Tekst"), c.options).checkBoxText,
                  q(c.text));
    }
}

TEST(MessageText, LongMessagesAreCut)
{
    const QString text = QString(2000, u'a');
    // kMessageShownLength caps the text both in makeMessageRequest and in composeMessage for the
    // Warning code, which shows extra as it is.
    EXPECT_EQ(makeMessageRequest({}, text, 0).text.size(), kMessageShownLength);
    EXPECT_EQ(composeMessage(int(MessageCode::Warning), text, false).text,
              text.left(kMessageShownLength));

    // A character outside the BMP straddling the limit goes as a whole.
    const QString straddling = QString(kMessageShownLength - 1, u'a') + QStringLiteral("😀b");
    // Cutting at the limit would split the emoji's surrogate pair, so the whole pair is dropped
    // and the text ends one character short of the limit.
    EXPECT_EQ(makeMessageRequest({}, straddling, 0).text, QString(kMessageShownLength - 1, u'a'));

    const QString exact = QString(kMessageShownLength, u'a');
    // A text of exactly the limit is kept whole.
    EXPECT_EQ(makeMessageRequest({}, exact, 0).text, exact);
}

TEST(MessageText, ProfileOfOtherFileOffersTwoChoices)
{
    // profileOfOtherFileText packs both IDs and the file name into one extra text; the name
    // contains ';' yet arrives whole in the second choice.
    const MessageRequest m =
        composeMessage(int(MessageCode::ProfileOfOtherFile),
                       profileOfOtherFileText(123, 456, QStringLiteral("Leden;2024.LX3")), false);
    EXPECT_EQ(m.title, QStringLiteral("Lumidex Profiel bestand openen"));
    EXPECT_EQ(m.choiceCaption,
              QStringLiteral("Profiel (ID 123) niet bestemd voor LX3 bestand (ID 456)"));
    EXPECT_EQ(m.choices,
              QStringList({QStringLiteral("Verwijder profiel bestand"),
                           QStringLiteral("Profiel bestand aanpassen voor \"Leden;2024.LX3\"")}));
    // A choice list gets a single Ok button plus Cancel and no second button.
    const MessageButtons b = messageButtons(m);
    EXPECT_EQ(b.first, QStringLiteral("Ok"));
    EXPECT_TRUE(b.second.isEmpty());
    EXPECT_TRUE(b.cancel);
    EXPECT_EQ(messageIcon(m), MessageIcon::Warning);
}

TEST(MessageDialog, IconRule)
{
    struct Case
    {
        const char* name;
        const char* text;
        quint32 options;
        MessageIcon icon;
    };
    const Case cases[] = {
        {"plain", "Opdracht uitgevoerd", 0, MessageIcon::Information},
        {"question_mark", "Bewaren ?", 0, MessageIcon::Question},
        {"question_bit", "Bewaren", kQuestion, MessageIcon::Question},
        {"warning_wins", "Bewaren ?", kWarning | kQuestion, MessageIcon::Warning},
        {"question_mark_in_an_item", "#;Een?\rTwee", kChoice, MessageIcon::Question},
    };
    // A warning beats a question; otherwise kQuestion or a question mark anywhere, even inside a
    // choice item, gives the question icon, and plain text gets the information icon.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageIcon(makeMessageRequest(QStringLiteral("T"), q(c.text), c.options)),
                  c.icon);
    }
}

TEST(MessageDialog, ButtonsFromOptions)
{
    struct Case
    {
        const char* name;
        quint32 options;
        int helpTopic;
        const char* first;
        const char* second;
        bool cancel;
        bool help;
        bool secondFocus;
    };
    const Case cases[] = {
        {"ok", 0, -1, "Ok", "", false, false, false},
        {"ok_cancel", kCancel, -1, "Ok", "", true, false, false},
        {"yes_no", kYesNo, -1, "Ja", "Nee", false, false, false},
        {"yes_no_cancel_help", kYesNo | kCancel, 0, "Ja", "Nee", true, true, false},
        {"new_name", kNewName, -1, "Ok", "Nieuwe Naam", false, false, false},
        {"yes_new_name", kYesNo | kNewName, -1, "Ja", "Nieuwe Naam", false, false, false},
        {"second_focused", kYesNo | kSecondFocused, -1, "Ja", "Nee", false, false, true},
        {"focus_bit_without_second", kSecondFocused, -1, "Ok", "", false, false, false},
    };
    // helpTopic 0 already shows a help button and -1 does not. The second button comes from kYesNo
    // (Nee) or kNewName (Nieuwe Naam, which takes the place of Nee), and kSecondFocused acts only
    // when a second button exists.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MessageButtons b =
            messageButtons(makeMessageRequest({}, QStringLiteral("x"), c.options, c.helpTopic));
        EXPECT_EQ(b.first, q(c.first));
        EXPECT_EQ(b.second, q(c.second));
        EXPECT_EQ(b.cancel, c.cancel);
        EXPECT_EQ(b.help, c.help);
        EXPECT_EQ(b.secondHasFocus, c.secondFocus);
    }
}

TEST(MessageDialog, TimeOutAndDontShowAgain)
{
    MessageRequest r;
    // closesByItself needs a delay above 1000 ms, so exactly 1000 does not count.
    r.delayMs = 1000;
    EXPECT_FALSE(closesByItself(r));
    r.delayMs = 1001;
    EXPECT_TRUE(closesByItself(r));

    const MessageRequest ask =
        makeMessageRequest({}, QStringLiteral("Bewaren?"), kYesNo | kCancel | kDontShowAgain);
    // An answer is the result, the check-box state and the radio index. With kDontShowAgain the
    // option is set only when the box is ticked and the answer is not Cancel; with
    // kDontShowAgainAsk it is left to the caller.
    EXPECT_TRUE(setsDontShowAgainOption(ask, {MessageResult::No, true, -1}));
    EXPECT_FALSE(setsDontShowAgainOption(ask, {MessageResult::Cancel, true, -1}));
    EXPECT_FALSE(setsDontShowAgainOption(ask, {MessageResult::Yes, false, -1}));
    const MessageRequest callerReads =
        makeMessageRequest({}, QStringLiteral("Bewaren?"), kYesNo | kDontShowAgainAsk);
    EXPECT_FALSE(setsDontShowAgainOption(callerReads, {MessageResult::Yes, true, -1}));
}

TEST(MessageDialog, ShowMessageCodeAsksAndReturnsTheWholeAnswer)
{
    // The script holds one answer: Yes with radio item 1 chosen.
    ScriptedAsker asker({{MessageResult::Yes, false, 1}});
    const MessageAnswer chosen =
        ShowMessageCode(asker, int(MessageCode::ProfileOfOtherFile),
                        profileOfOtherFileText(1, 2, QStringLiteral("a.LX3")));
    EXPECT_EQ(chosen.result, MessageResult::Yes);
    EXPECT_EQ(chosen.radio, 1);

    // With the script used up the asker answers as a dialog that times out.
    EXPECT_EQ(ShowMessageCode(asker, int(MessageCode::NotFound), {}, true).result,
              MessageResult::Ignore);
    // A timed-out dialog yields the request's default result: Ignore for NotFound, Yes for
    // NewDataAvailable.
    EXPECT_EQ(ShowMessageCode(asker, int(MessageCode::NewDataAvailable)).result,
              MessageResult::Yes);
    // The last argument is the caller's help topic, checked on the fourth recorded request below.
    ShowMessageCode(asker, int(MessageCode::HelpFolderProtected), {}, false, 12);

    // asked() keeps the requests in call order, so index 1 is the NotFound call made with the
    // filter flag true.
    ASSERT_EQ(asker.asked().size(), 4);
    EXPECT_EQ(asker.asked()[0].choices.size(), 2);
    EXPECT_TRUE(asker.asked()[1].flashTabStrip);
    EXPECT_EQ(asker.asked()[1].code, int(MessageCode::NotFound));
    EXPECT_EQ(asker.asked()[3].helpTopic, 12); // the caller's topic replaces 273
}

TEST(MessageDialog, ColourChangeQuestion)
{
    // The theme name is quoted with a blank inside each quote mark.
    const MessageRequest m = colourChangeQuestion(QStringLiteral("Donker"));
    EXPECT_EQ(m.title, QStringLiteral("Kleur aanpassen"));
    EXPECT_EQ(m.text, q("Thema: \" Donker \" is actief.\rDe kleur aanpassing komt mogelijk niet "
                        "goed over met een ander thema.\r\rU wilt de kleur aanpassen?"));
    EXPECT_EQ(m.helpTopic, 279);
    EXPECT_EQ(m.checkBoxText, QStringLiteral("Dit bericht niet meer tonen"));
    EXPECT_EQ(messageButtons(m).second, QStringLiteral("Nee"));
}

TEST(MessageCli, PrintsTitleAndTextOrFails)
{
    // The command prints the title, then the text with each \r, \n\r or \r\n break turned into one
    // newline.
    const CliRun asked = runCli({QStringLiteral("message"), QStringLiteral("500")});
    ASSERT_EQ(asked.exitCode, 0) << asked.err.constData();
    EXPECT_EQ(asked.out, QByteArray("Lumidex  Bestand openen\nLeesfout in header!\n"
                                    "Een alternatief proberen?\n"));

    const CliRun variant =
        runCli({QStringLiteral("message"), QStringLiteral("0x30013"), QStringLiteral("negeer")});
    ASSERT_EQ(variant.exitCode, 0) << variant.err.constData();
    EXPECT_EQ(variant.out,
              QByteArray("Lumidex - Gegevens bewaren met beveiliging\nnegeer\n"
                         "Beveiliging: \"Geen Toegang\" toepassen met huidig wachtwoord?\n"));

    const CliRun extra =
        runCli({QStringLiteral("message"), QStringLiteral("101"), QStringLiteral("60")});
    EXPECT_EQ(extra.out, QString(QStringLiteral("Lumidex\nNiet alle E-mail programma's kunnen 60 "
                                                "E-mailadressen verwerken!\nDe 60 "
                                                "E-mailadressen kopi\u00EBren?\n"))
                             .toUtf8());

    // An unknown code, a non-number, a negative number and a bare 0x each end with exit code 1,
    // nothing on stdout and one line on stderr.
    for (const char* bad : {"9999", "abc", "-3", "0x"}) {
        SCOPED_TRACE(bad);
        const CliRun r = runCli({QStringLiteral("message"), QString::fromLatin1(bad)});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err.count('\n'), 1);
    }
}

} // namespace
