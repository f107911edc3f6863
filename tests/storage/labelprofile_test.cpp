/*
 * Tests how label profiles carry a label layout from one address file to another. save serialises
 * a file's label settings, layout, per-field caption modes, extra-field block and free-text
 * option. ProfileFile stores and reads back that payload, and apply writes it into another file
 * and sets EPN to the profile's name. apply refuses a payload that names a field the target lacks,
 * or that is cut short, and then leaves the target's label settings as they were.
 */
#include "storage/labelprofile.h"

#include "core/bytes.h"
#include "recordtestfile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file whose label shows fields 1 and 3 (captions left and above) and one free text.
std::unique_ptr<AddressFile> labelledFile()
{
    auto file = makeTestFile({0, 0, 0}, 0);
    // Non-default label settings, so a copy can be told apart from a fresh file's block.
    file->labelSettings.setU8(8, 2);
    file->labelSettings.setU8(9, 0x8);
    const uchar lines[2][12] = {{1, 0, 10, 0, 20}, {3, 0, 60, 0, 20, 0, 2}};
    // Two 12-byte lines go into the start of the layout block, one for field 1 and one for field
    // 3.
    std::memcpy(file->labelLayout.data(), lines, sizeof lines);
    file->fields.at(1).setU8(FieldDef::LabelCaptionOff, 1);
    file->fields.at(3).setU8(FieldDef::LabelCaptionOff, 2);
    // The flag is set together with the extra-field byte, so apply must carry both over.
    file->header.setFlags(file->header.flags() | AddressFileHeader::kLabelExtraPresent);
    file->labelExtraFields.setU8(0, 0x1);
    file->options.SetData(QStringLiteral("XSV"), 1, QStringLiteral("Afzender, #J"));
    return file;
}

} // namespace

TEST(LabelProfile, a_saved_layout_applies_to_another_file_with_its_caption_modes)
{
    QTemporaryDir dir;
    auto from = labelledFile();
    ProfileItem item;
    item.name = u"Kerst"_qs;
    ProfileFile pfl(dir.filePath(u"a.PFL"_qs));
    // The item and its payload are appended, then the whole file is read again, so what follows is
    // the stored item and not the one in memory.
    ASSERT_TRUE(pfl.append(7, item, labelprofile::save(*from, item)));
    ASSERT_TRUE(pfl.read());
    const ProfileItem stored = pfl.items(1).at(0);
    // This mark in the stored item's extra bytes says the payload includes caption modes.
    EXPECT_EQ(stored.extra[2], labelprofile::kCaptionModesMark);
    const auto data = pfl.payload(stored);
    ASSERT_TRUE(data);

    auto to = makeTestFile({0, 0, 0}, 0);
    QString error;
    ASSERT_TRUE(labelprofile::apply(*to, stored, *data, &error)) << qPrintable(error);
    EXPECT_EQ(to->labelSettings, from->labelSettings);
    EXPECT_EQ(to->labelLayout, from->labelLayout);
    EXPECT_EQ(to->fields.at(1).u8(FieldDef::LabelCaptionOff), 1);
    EXPECT_EQ(to->fields.at(3).u8(FieldDef::LabelCaptionOff), 2);
    EXPECT_TRUE(to->header.hasFlag(AddressFileHeader::kLabelExtraPresent));
    EXPECT_EQ(to->options.value(u"XSV"_qs, 1), u"Afzender, #J"_qs);
    // EPN gets the profile's name, Kerst.
    EXPECT_EQ(to->options.value(u"EPN"_qs, 0), u"Kerst"_qs);
}

TEST(LabelProfile, unknown_fields_and_short_data_change_nothing)
{
    auto from = labelledFile();
    ProfileItem item;
    const QByteArray data = labelprofile::save(*from, item);

    // The two-field file has no field 3, so the layout's second line names a field it lacks.
    auto fewer = makeTestFile({0, 0}, 0); // field 3 does not exist here
    QString error;
    EXPECT_FALSE(labelprofile::apply(*fewer, item, data, &error));
    EXPECT_EQ(error, u"Geopend profiel komt niet overeen met huidige velddefinitie!"_qs);
    // A failed apply leaves the label settings as a default block.
    EXPECT_EQ(fewer->labelSettings, FixedBlock<56>());

    auto same = makeTestFile({0, 0, 0}, 0);
    // Cuts at 10 bytes, at 650 and 3 bytes short of the end. Each is refused, and neither the
    // label settings nor the extra flag change.
    for (const qsizetype cut : {qsizetype(10), qsizetype(600 + 50), data.size() - 3}) {
        EXPECT_FALSE(labelprofile::apply(*same, item, data.left(cut), &error)) << cut;
        EXPECT_EQ(same->labelSettings, FixedBlock<56>()) << cut;
        EXPECT_FALSE(same->header.hasFlag(AddressFileHeader::kLabelExtraPresent));
    }
}
