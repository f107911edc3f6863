/*
 * Tests barcode composition and QR encoding. ComposeBarcode joins source fields of a record into
 * the barcode field according to per-source options and the field's option byte, and KixStr adds
 * an optional begin and end character. composeAfterEdit recomposes after a source edit depending
 * on the copy mode. encodeQr builds the module matrix, or reports a fault when a forced encoding
 * cannot hold the text.
 */
#include "print/barcode.h"
#include "print/qrcode.h"

#include "core/addressfile.h"
#include "recordtestfile.h"

#include <gtest/gtest.h>

namespace {

// Fields: 1 postcode, 2 house number, 3 addition, 4 street line, 5 barcode.
constexpr int kPostcode = 1, kNumber = 2, kAddition = 3, kStreet = 4, kCode = 5;

// One source of the barcode: the field it reads and its per-source option bits.
struct Source
{
    int field;
    quint8 options;
};

// Builds a one-record file whose field 5 is the barcode field. It stores a settings block with the
// given option byte and the sources in order, then fills the record's fields from 1 upward with
// values.
std::unique_ptr<AddressFile> makeFile(std::initializer_list<Source> sources, quint8 opties,
                                      const QStringList& values)
{
    auto file = makeTestFile({37, 0, 0, 0, 38}, 1);
    TKixBarCode kix;
    kix.setOpties(opties);
    kix.setAantal(int(sources.size()));
    int i = 0;
    for (const Source& s : sources)
        kix.setSource(i++, s.field, s.options);
    file->fields.setBarcode(kCode, kix.block());
    TGegevens& rec = file->records.RecordAt(1);
    for (int f = 0; f < values.size(); ++f)
        rec.SetVeldStr(f + 1, values[f]);
    return file;
}

} // namespace

TEST(Barcode, composition_per_source_option)
{
    struct Case
    {
        const char* name;
        std::initializer_list<Source> sources;
        quint8 opties;
        QStringList values;
        const char* expected; // nullptr: nothing stored
    };
    // Without a space option, parts are joined with blanks and separators such as - and / removed.
    // kSourceSpace keeps them and puts a space in front, while kSourceX adds an X only before a
    // non-empty part. kCompleteOnly refuses when a joined part is empty; an empty spaced part is
    // allowed and adds no space.
    const Case cases[] = {
        {"kix_with_x_before_addition",
         {{kPostcode, 0}, {kNumber, 0}, {kAddition, TKixBarCode::kSourceX}},
         1,
         {"1234 AB", "56", "7"},
         "1234AB56X7"},
        {"x_skipped_for_empty_addition",
         {{kPostcode, 0}, {kNumber, 0}, {kAddition, TKixBarCode::kSourceX}},
         1,
         {"1234 AB", "56", ""},
         "1234AB56"},
        {"last_word_of_street",
         {{kStreet, TKixBarCode::kSourceLastWord}},
         1,
         {"", "", "", "Dorpsstraat 12"},
         "12"},
        {"whole_street_joined_drops_blanks",
         {{kStreet, 0}},
         1,
         {"", "", "", "Dorps straat 12"},
         "Dorpsstraat12"},
        {"separators_removed_when_joined",
         {{kNumber, 0}, {kAddition, 0}},
         1,
         {"", "12-14", "a/b"},
         "1214ab"},
        {"space_keeps_separators",
         {{kNumber, 0}, {kAddition, TKixBarCode::kSourceSpace}},
         1,
         {"", "12-14", "a/b"},
         "12-14 a/b"},
        {"complete_only_refuses_missing_number",
         {{kPostcode, 0}, {kNumber, 0}},
         1 | TKixBarCode::kCompleteOnly,
         {"1234 AB", ""},
         nullptr},
        {"complete_only_allows_gap_between_spaced_parts",
         {{kNumber, 0},
          {kAddition, TKixBarCode::kSourceSpace},
          {kStreet, TKixBarCode::kSourceSpace}},
         1 | TKixBarCode::kCompleteOnly,
         {"", "5", "", "Hoofdweg"},
         "5 Hoofdweg"},
        {"incomplete_stored_without_complete_only",
         {{kPostcode, 0}, {kNumber, 0}},
         1,
         {"1234 AB", ""},
         "1234AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = makeFile(c.sources, c.opties, c.values);
        TGegevens& rec = file->records.RecordAt(1);
        // Each case starts with OLD in the barcode field, so a refused composition shows as the
        // old text remaining.
        rec.SetVeldStr(kCode, QStringLiteral("OLD"));
        const bool stored = ComposeBarcode(*file, kCode, 1);
        EXPECT_EQ(stored, c.expected != nullptr);
        EXPECT_EQ(rec.PrintStr(kCode), c.expected ? QString::fromUtf8(c.expected) : u"OLD"_qs);
    }
}

TEST(Barcode, code_text_with_begin_end_character)
{
    auto file = makeFile({{kPostcode, 0}}, 1, {"1234 AB"});
    ASSERT_TRUE(ComposeBarcode(*file, kCode, 1));
    // The code text equals the composed value until a lead character is switched on.
    EXPECT_EQ(KixStr(*file, 1, kCode), u"1234AB"_qs);
    TKixBarCode kix(*file->fields.barcode(kCode));
    kix.setLeadChar(u'*');
    // With the character set and kLeadCharOn in the options, the lead character appears at both
    // ends of the code.
    kix.setOpties(kix.Opties() | TKixBarCode::kLeadCharOn);
    file->fields.setBarcode(kCode, kix.block());
    EXPECT_EQ(KixStr(*file, 1, kCode), u"*1234AB*"_qs);
    // A field without settings has no code text.
    file->fields.setBarcode(kCode, std::nullopt);
    EXPECT_EQ(KixStr(*file, 1, kCode), QString());
}

TEST(Barcode, new_settings_name_the_default_font)
{
    const TKixBarCode kix;
    // A default-constructed settings block names the KIX Barcode font at 10 points, with no
    // sources and no lead character.
    EXPECT_EQ(kix.letter().name(), u"KIX Barcode"_qs);
    EXPECT_EQ(kix.letter().pointSize(), 10);
    EXPECT_EQ(kix.aantal(), 0);
    EXPECT_TRUE(kix.LeadChar().isNull());
}

TEST(Barcode, compose_after_edit_follows_copy_mode)
{
    for (const auto mode : {BarcodeCopy::Never, BarcodeCopy::Always, BarcodeCopy::WhenEmpty}) {
        SCOPED_TRACE(int(mode));
        // The copy mode is passed as the option byte.
        auto file = makeFile({{kPostcode, 0}, {kNumber, 0}}, quint8(mode), {"1234 AB", "5"});
        TGegevens& rec = file->records.RecordAt(1);
        rec.SetVeldStr(kCode, QStringLiteral("OLD"));
        // An edit of a field that is not among the sources returns 0.
        EXPECT_EQ(composeAfterEdit(*file, 1, kAddition), 0); // not a source field
        composeAfterEdit(*file, 1, kNumber);
        // Only Always overwrites existing text.
        EXPECT_EQ(rec.PrintStr(kCode), mode == BarcodeCopy::Always ? u"1234AB5"_qs : u"OLD"_qs);
        rec.SetVeldStr(kCode, QString());
        composeAfterEdit(*file, 1, kNumber);
        // With the field empty, Always and WhenEmpty both fill it, and only Never leaves it empty.
        EXPECT_EQ(rec.PrintStr(kCode).isEmpty(), mode == BarcodeCopy::Never);
    }
}

TEST(Barcode, qr_settings_default_when_unreadable)
{
    auto file = makeFile({}, 0, {});
    // QR settings are stored as tab-separated text under QRC and the field's key. Here the first
    // value is not a number and the third is not accepted, so both fall back to their defaults.
    file->options.SetData(QStringLiteral("QRC"), file->fields.at(kCode).key(), u"x\t3\t999"_qs);
    const QrSettings s = qrSettings(*file, kCode);
    EXPECT_EQ(s.quietZone, 2);
    EXPECT_EQ(s.encoding, 3);
    EXPECT_EQ(s.sizeMm, 20);
    setQrSettings(*file, kCode, {4, 1, 5});
    EXPECT_EQ(qrSettings(*file, kCode).sizeMm, 10); // 5 mm is stored as the minimum
}

TEST(Qr, quiet_zone_is_part_of_the_matrix)
{
    const QrMatrix bare = encodeQr(u"1234AB56X7"_qs, 0, QrEncoding::Auto);
    const QrMatrix quiet = encodeQr(u"1234AB56X7"_qs, 4, QrEncoding::Auto);
    ASSERT_FALSE(bare.isEmpty());
    // A version 1 QR symbol is 21 modules wide, and a quiet zone of 4 adds 4 light modules on each
    // side.
    EXPECT_EQ(bare.side, 21); // version 1
    EXPECT_EQ(quiet.side, bare.side + 8);
    EXPECT_TRUE(bare.at(0, 0)); // finder pattern corner
    // The quiet zone is light, and the finder pattern corner moves to (4, 4).
    EXPECT_FALSE(quiet.at(3, 3));
    EXPECT_TRUE(quiet.at(4, 4));
    // Empty text gives an empty matrix without a fault, unlike text that does not fit.
    EXPECT_TRUE(encodeQr(QString(), 2, QrEncoding::Auto).isEmpty());
    EXPECT_TRUE(encodeQr(QString(), 2, QrEncoding::Auto).fault.isEmpty());
}

TEST(Qr, forced_encoding_that_cannot_hold_the_text_is_a_fault)
{
    struct Case
    {
        const char* name;
        QString text;
        QrEncoding encoding;
        bool fits;
    };
    const Case cases[] = {
        {"numeric_digits", u"0123456789"_qs, QrEncoding::Numeric, true},
        {"numeric_letters", u"12AB"_qs, QrEncoding::Numeric, false},
        {"alnum_upper", u"1234AB 56"_qs, QrEncoding::Alphanumeric, true},
        {"alnum_lower", u"1234ab"_qs, QrEncoding::Alphanumeric, false},
        {"latin1_accent", u"café"_qs, QrEncoding::Latin1, true},
        {"latin1_euro", u"5 €"_qs, QrEncoding::Latin1, false},
        {"utf8_euro", u"5 €"_qs, QrEncoding::Utf8, true},
        {"utf8_bom_euro", u"5 €"_qs, QrEncoding::Utf8Bom, true},
        {"too_long", QString(8000, u'x'), QrEncoding::Auto, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QrMatrix m = encodeQr(c.text, 2, c.encoding);
        // A text that fits yields a matrix and no fault; one that does not fit yields an empty
        // matrix with a fault.
        EXPECT_EQ(!m.isEmpty(), c.fits);
        EXPECT_EQ(m.fault.isEmpty(), c.fits);
    }
    // The fault text names the forced encoding.
    EXPECT_EQ(encodeQr(u"12AB"_qs, 2, QrEncoding::Numeric).fault,
              u"Codering \"Numeriek\" kan deze tekst niet bevatten"_qs);
}
