/*
 * Unit tests for the value codecs under core: exact fixed-point money, ten-byte extended reals,
 * Windows-1252 text and length-prefixed short strings, packed DOS date-times, strict real parsing,
 * and the field-type size table with the record layout built from it. Each test feeds known inputs
 * to free functions or a small FieldTable and compares them with worked results. Most loop over a
 * case table and attach the case name or value to each failure. No test shares state with another.
 */
#include "core/ansi.h"
#include "core/dosdatetime.h"
#include "core/extended.h"
#include "core/fielddef.h"
#include "core/fieldtypes.h"
#include "core/money.h"
#include "core/numberformat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(Money, ParsesExactlyWithoutDoubles)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        bool ok;
        qint64 raw;
    };
    // Raw values are money times 10000: "12" gives 120000 and "0,0001" gives 1. A fifth decimal
    // rounds half away from zero, so 0,00005 becomes 1 and -0,00005 becomes -1, while 0,000049
    // drops to 0. The many_digits case lands exactly on the qint64 maximum, which a double cannot
    // hold.
    const Case cases[] = {
        {"whole", u"12", true, 120000},
        {"decimals", u"-12,5", true, -125000},
        {"four_decimals", u"0,0001", true, 1},
        {"rounds_half_away_up", u"0,00005", true, 1},
        {"rounds_half_away_negative", u"-0,00005", true, -1},
        {"below_half", u"0,000049", true, 0},
        {"many_digits", u"922337203685477,5807", true, std::numeric_limits<qint64>::max()},
        {"too_big", u"922337203685478", false, 0},
        {"blanks_around", u"  7,25 ", true, 72500},
        {"other_separator", u"7.25", false, 0},
        {"letters", u"7a", false, 0},
        {"only_sign", u"-", false, 0},
        {"empty", u"", false, 0},
    };
    for (const Case& c : cases) {
        qint64 raw = 0;
        // The separator is passed as ',', so "7.25" is refused rather than read with a decimal
        // point.
        const bool ok = money::parse(QString::fromUtf16(c.text), u',', &raw);
        EXPECT_EQ(ok, c.ok) << c.name;
        if (ok) {
            EXPECT_EQ(raw, c.raw) << c.name;
        }
    }
}

TEST(Money, PlainTextHasFourDecimals)
{
    // Printing uses '.' and four decimals here, not the separator that parsing took.
    EXPECT_EQ(money::toPlainText(-125000), QStringLiteral("-12.5000"));
    EXPECT_EQ(money::toPlainText(1), QStringLiteral("0.0001"));
    // The most negative raw value has no positive qint64 of the same size, yet it still prints
    // exactly.
    EXPECT_EQ(money::toPlainText(std::numeric_limits<qint64>::min()),
              QStringLiteral("-922337203685477.5808"));
}

TEST(Extended, RoundTripsEveryDoubleExactly)
{
    // The set covers signed zero, the smallest subnormal, the largest finite value and infinity,
    // so the conversion is checked at both ends of the exponent range.
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -12.4,
                             3.141592653589793,
                             1e300,
                             -1e-300,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::infinity()};
    for (double v : values) {
        uchar b[10];
        extended::fromDouble(b, v);
        const double back = extended::toDouble(b);
        EXPECT_EQ(back, v) << v;
        // EXPECT_EQ treats 0.0 and -0.0 as equal; only the sign-bit check proves that negative
        // zero keeps its sign.
        EXPECT_EQ(std::signbit(back), std::signbit(v)) << v;
    }
}

TEST(Extended, ReadsKnownBitPatterns)
{
    // 1.0 = mantissa 0x8000000000000000, exponent 0x3FFF; -2.5 = 0xA000..., 0xC000.
    const uchar one[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
    const uchar minus2_5[10] = {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0};
    EXPECT_EQ(extended::toDouble(one), 1.0);
    EXPECT_EQ(extended::toDouble(minus2_5), -2.5);
    uchar out[10];
    extended::fromDouble(out, -2.5);
    // Writing must produce the same ten bytes that reading accepts, not just an equal value.
    EXPECT_EQ(0, memcmp(out, minus2_5, 10));
    // A value beyond the double range reads as infinity, not as garbage.
    const uchar huge[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x7F};
    EXPECT_TRUE(std::isinf(extended::toDouble(huge)));
}

TEST(Ansi, Windows1252RoundTrip)
{
    const QString text = QStringLiteral("€ café – “Zoë” ß");
    const QByteArray bytes = ansi::encode(text);
    // The euro sign is not in Latin-1; a first byte of 0x80 shows that the Windows-1252 table is
    // in use.
    EXPECT_EQ(uchar(bytes[0]), 0x80);
    EXPECT_EQ(ansi::decode(bytes), text);
    // A character outside the code page becomes '?' instead of making the encoding fail.
    EXPECT_EQ(ansi::encode(QStringLiteral("ж")), QByteArray("?"));

    uchar block[9];
    // Byte 0 of the block holds the length and the rest hold the characters, so a nine-byte block
    // fits eight.
    ansi::writeShortText(block, 9, QStringLiteral("1234567890"));
    EXPECT_EQ(block[0], 8); // at most capacity - 1 characters
    EXPECT_EQ(ansi::readShortText(block, 9), QStringLiteral("12345678"));
    block[0] = 200; // a damaged length byte is cut to the capacity
    EXPECT_EQ(ansi::readShortText(block, 9).size(), 8);
}

TEST(DosDateTime, RoundTripAndInvalid)
{
    // 29 February 2024 checks leap-year handling, and the even second count matters because the
    // DOS format keeps seconds in two-second steps.
    const QDateTime t(QDate(2024, 2, 29), QTime(13, 45, 58));
    EXPECT_EQ(dosdatetime::toDateTime(dosdatetime::fromDateTime(t)), t);
    // A zero value has month 0 and day 0, which form no date, so the result is invalid rather than
    // a default date.
    EXPECT_FALSE(dosdatetime::toDateTime(0).isValid());
    // Month 13 does not form a date.
    EXPECT_FALSE(dosdatetime::toDateTime(qint32((44u << 25) | (13u << 21) | (1u << 16))).isValid());
}

TEST(NumberFormat, StrictRealParse)
{
    NumberFormat nf;
    double v = 0;
    // The default NumberFormat takes ',' as the decimal sign, and the result must equal the double
    // literal -12.4 exactly.
    EXPECT_TRUE(nf.parseReal(u"-12,4", &v));
    EXPECT_EQ(v, -12.4);
    EXPECT_TRUE(nf.parseReal(u"1,5E3", &v));
    EXPECT_EQ(v, 1500);
    // Special values, hex, an inner blank, the other decimal sign, a lone separator, an exponent
    // without digits and empty text are all refused.
    for (const char16_t* bad : {u"inf", u"nan", u"0x10", u"1 2", u"1.5", u",", u"1e", u""})
        EXPECT_FALSE(nf.parseReal(QString::fromUtf16(bad), &v)) << QString::fromUtf16(bad).toStdString();
}

TEST(FieldTypes, FixedSizesFollowTypeAndFlags)
{
    struct Case
    {
        int type;
        quint8 flags1;
        quint8 width;
        qint32 choices;
        int size;
    };
    // Types 0 and 40 take no fixed bytes at any width. For type 24 the width alone does not
    // decide: width 4 gives 4 bytes with 10 choices but 8 with 33. Type 34 with flag 0x04 gives 4
    // bytes even at width 0.
    const Case cases[] = {
        {0, 0, 40, 0, 0},  {1, 0, 2, 0, 2},   {3, 0, 0, 0, 1},  {24, 0, 4, 10, 4},
        {24, 0, 8, 0, 8},  {24, 0, 4, 33, 8}, {26, 0, 0, 0, 4}, {27, 0, 0, 0, 10},
        {28, 0, 0, 0, 8},  {33, 0, 9, 0, 9}, {34, 0, 6, 0, 6},  {34, 0x04, 0, 0, 4},
        {37, 0, 8, 0, 8},  {40, 0, 80, 0, 0}, {55, 0, 0, 0, 8}, {99, 0, 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fieldtypes::fixedSize(c.type, c.flags1, c.width, c.choices), c.size)
            << "type " << c.type;
    EXPECT_EQ(fieldtypes::TypeName(27), QStringLiteral("Reële getallen"));
    // A type number without a name yields an empty string.
    EXPECT_TRUE(fieldtypes::TypeName(8).isEmpty());
}

TEST(FieldTypes, KindsAndLayout)
{
    FieldTable t;
    for (int type : {0, 33, 28, 26, 40, 7, 3}) {
        FieldDef d;
        d.setType(quint8(type));
        t.append(d);
    }
    t.at(5).setI32(FieldDef::Value32Off, 0x1000); // a formula with a date result
    EXPECT_TRUE(t.IsFieldKind(0, 2));
    EXPECT_TRUE(t.IsFieldKind(0, 5));
    EXPECT_FALSE(t.IsFieldKind(11, 5));
    EXPECT_TRUE(t.IsFieldKind(10, 3));
    EXPECT_TRUE(t.IsFieldKind(8, 6));
    EXPECT_TRUE(t.IsFieldKind(14, 7));
    EXPECT_FALSE(t.IsFieldKind(2, 0));
    EXPECT_FALSE(t.IsFieldKind(2, 8));
    // Record ID first, then 33 (9), 28 (8), 26 (4), 3 (1).
    EXPECT_EQ(t.computeLayout(), 4 + 9 + 8 + 4 + 1);
    EXPECT_EQ(t.at(1).memOffset(), 0);
    // The offsets add up in field order: 4, then 4 + 9 = 13, 13 + 8 = 21 and 21 + 4 = 25 for the
    // one-byte field, while the unsized types 0, 40 and 7 add nothing.
    EXPECT_EQ(t.at(2).memOffset(), 4);
    EXPECT_EQ(t.at(3).memOffset(), 13);
    EXPECT_EQ(t.at(7).memOffset(), 25);
}

} // namespace
