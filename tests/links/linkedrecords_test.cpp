/*
 * Tests linked records, where a master record's definition names link fields whose values then
 * show in the records linked to it. LinkDefinition has a tab-separated stored form that parse
 * reads back, including an older layout. LinkedRecords sets masters through SetMasterData, links
 * and unlinks single records with refusal codes, and links selections up to kMaxLinks. It also
 * links automatically on equal values, filters on a link group and steps through it, and its
 * rebuild drops links whose master has gone. Shown values are checked through
 * recordNummer.CalcMRec, which picks the record a field is shown from.
 */
#include "links/linkedrecords.h"

#include "core/addressfile.h"
#include "core/messageasker.h"
#include "edit/recordedit.h"
#include "edit/undolist.h"
#include "recordtestfile.h"

#include <gtest/gtest.h>

namespace {

// Name, street, town; every field with a key (1, 2, 3).
std::unique_ptr<AddressFile> household(int records)
{
    // Fields 1 to 3 get keys 1 to 3 and the next free key is 4, so link definitions can name
    // fields by key.
    auto f = makeTestFile({0, 0, 0}, records);
    for (int i = 1; i <= 3; ++i)
        f->fields.at(i).setKey(i);
    f->settings.setNextFieldKey(4);
    return f;
}

LinkDefinition addressLink()
{
    LinkDefinition d;
    // Street and town, by their keys 2 and 3, are the fields that linked records take from their
    // master.
    d.linkKeys = {2, 3};
    return d;
}

QString shown(const AddressFile& f, int index, int field)
{
    // Reads the field from the record CalcMRec picks, which for a link field of a linked record is
    // its master.
    return f.records.RecordAt(f.recordNummer.CalcMRec(f, index, field)).PrintStr(field);
}

} // namespace

TEST(LinkDefinition, stored_form_and_older_form)
{
    LinkDefinition d;
    d.reference1 = 7;
    d.reference2 = 0;
    d.flags = LinkDefinition::kReadOnly | LinkDefinition::kUnlinkOnDiffer;
    d.autoKeys = {4, 5};
    d.linkKeys = {2, 3};
    const QString text = d.format();
    EXPECT_EQ(text, QStringLiteral("7\t0\t11\tALK\u001E4\u001E5\t2\t3"));
    auto f = household(1);
    // Parsing sets kKeys, so the result equals d only once that flag is added below.
    LinkDefinition back = LinkDefinition::parse(text, f->fields);
    d.flags |= LinkDefinition::kKeys;
    EXPECT_EQ(back, d);

    // Without 0x08 the reference parts hold field numbers minus one.
    const LinkDefinition old = LinkDefinition::parse(QStringLiteral("1\t2\t1\t2"), f->fields);
    // Flags 1 lacks 0x08, so the reference parts 1 and 2 become fields 2 and 3, and the last part
    // becomes the single link key.
    EXPECT_EQ(old.reference1, 2);
    EXPECT_EQ(old.reference2, 3);
    EXPECT_TRUE(old.flags & LinkDefinition::kKeys);
    EXPECT_EQ(old.linkKeys, QList<qint32>{2});
}

TEST(LinkedRecords, link_shows_master_values_then_unlink_and_rebuild)
{
    auto f = household(3);
    AddressFile& file = *f;
    file.records.RecordAt(1).SetVeldStr(1, QStringLiteral("Piet"));
    file.records.RecordAt(1).SetVeldStr(2, QStringLiteral("Kerkstraat 1"));
    file.records.RecordAt(1).SetVeldStr(3, QStringLiteral("Delft"));
    file.records.RecordAt(2).SetVeldStr(1, QStringLiteral("Marie"));
    file.records.RecordAt(2).SetVeldStr(3, QStringLiteral("eigen"));
    LinkedRecords links(file);
    // Record 1 becomes a master with street and town as link fields, and record 2 is linked to it.
    links.SetMasterData(1, addressLink(), {2});

    EXPECT_TRUE(file.records.RecordAt(1).attr & TGegevens::kIsMaster);
    EXPECT_EQ(links.masterOf(2), file.records.RecordAt(1).RecID());
    EXPECT_EQ(shown(file, 2, 1), QStringLiteral("Marie"));
    // Record 2's own street is empty and its town is "eigen", yet both show the master's values,
    // while its name stays its own.
    EXPECT_EQ(shown(file, 2, 2), QStringLiteral("Kerkstraat 1"));
    EXPECT_EQ(shown(file, 2, 3), QStringLiteral("Delft"));
    EXPECT_EQ(shown(file, 3, 3), QString()); // an unlinked record keeps its own values
    EXPECT_EQ(LinkedRecords::countText(links.linkCount(file.records.RecordAt(1).RecID())),
              QStringLiteral("1 Links"));

    // A linked record cannot be a master, nor be linked twice; a master cannot be linked.
    EXPECT_EQ(links.link(2, 3), LinkRefusal::MasterIsLinked);
    EXPECT_EQ(links.link(1, 2), LinkRefusal::AlreadyLinked);
    EXPECT_EQ(links.link(1, 1), LinkRefusal::Self);
    EXPECT_EQ(links.link(3, 1), LinkRefusal::IsMaster);

    // Read-only only when the master's definition says so.
    EXPECT_FALSE(links.isReadOnly(2, 2));
    LinkDefinition ro = addressLink();
    ro.flags |= LinkDefinition::kReadOnly;
    links.SetMasterData(1, ro, {2});
    EXPECT_TRUE(links.isReadOnly(2, 2));
    EXPECT_FALSE(links.isReadOnly(2, 1));
    UndoList undo;
    RecordEditor editor(file, undo, nullptr);
    // The editor applies the same read-only rule as the link definition.
    EXPECT_TRUE(editor.isFieldReadOnly(2, 2));

    links.unlink(2);
    EXPECT_EQ(links.masterOf(2), -1);
    // Unlinking brings back the town the record stores itself.
    EXPECT_EQ(shown(file, 2, 3), QStringLiteral("eigen"));
    // Rebuilding keeps the master with its definition.
    EXPECT_EQ(links.rebuild(), 1);

    // Unchecking every link field removes the links and the definition.
    links.SetMasterData(1, ro, {2, 3});
    EXPECT_EQ(links.linkCount(file.records.RecordAt(1).RecID()), 2);
    links.SetMasterData(1, LinkDefinition{}, {});
    EXPECT_EQ(links.linkCount(file.records.RecordAt(1).RecID()), 0);
    EXPECT_FALSE(links.hasDefinition(file.records.RecordAt(1).RecID()));
    // The master flag on the record and the master-field mark on field 2 are cleared as well.
    EXPECT_FALSE(file.records.RecordAt(1).attr & TGegevens::kIsMaster);
    EXPECT_FALSE(file.fields.at(2).isMasterField());
}

TEST(LinkedRecords, deleting_a_master_and_the_users_off_switch)
{
    auto f = household(3);
    AddressFile& file = *f;
    // Sets the user's off switch together with two other link options in the file's settings byte.
    file.settings.setU8(LinkedRecords::kSettingsByte, LinkedRecords::kLinkingOff |
                                                          LinkedRecords::kNoIndication |
                                                          LinkedRecords::kEditable);
    LinkedRecords links(file);
    links.SetMasterData(1, addressLink(), {2, 3});
    const qint32 masterId = file.records.RecordAt(1).RecID();
    // The master goes without the edit path: the next rebuild drops its links.
    file.records.removeAt(1);
    EXPECT_EQ(links.rebuild(), 0);
    EXPECT_EQ(links.masterOf(1), -1);
    EXPECT_EQ(links.masterOf(2), -1);
    EXPECT_FALSE(links.hasDefinition(masterId));
    // With no master left the link options go, but the user's own "off" stays.
    EXPECT_EQ(file.settings.u8(LinkedRecords::kSettingsByte), LinkedRecords::kLinkingOff);

    // Deleting a master through the edit path unlinks at once.
    auto g = household(3);
    LinkedRecords glinks(*g);
    glinks.SetMasterData(1, addressLink(), {2});
    UndoList undo;
    RecordEditor editor(*g, undo, nullptr);
    ASSERT_TRUE(editor.deleteRecord(1, int(UndoCode::DeleteRecord)));
    // deleteRecord unlinks at once, so the record that moved up to index 1 has no master.
    EXPECT_EQ(glinks.masterOf(1), -1);
}

TEST(LinkedRecords, limit_selection_and_equal_references)
{
    // Makes enough records that the candidate list built below is longer than kMaxLinks.
    auto f = household(LinkedRecords::kMaxLinks + 3);
    AddressFile& file = *f;
    LinkedRecords links(file);
    LinkDefinition d = addressLink();
    d.reference1 = 3; // town
    file.records.RecordAt(1).SetVeldStr(3, QStringLiteral("Delft"));
    // Town (field 3) becomes the reference field, with Delft on the master; no records are linked
    // yet.
    links.SetMasterData(1, d, {});
    QList<int> all;
    for (int i = 2; i < file.records.count(); ++i)
        all.append(i);
    // Only records with the master's reference value are linked by "Selectie".
    file.records.RecordAt(5).SetVeldStr(3, QStringLiteral("DELFT"));
    file.records.RecordAt(9).SetVeldStr(3, QStringLiteral("delft"));
    // Searching from record 1 finds 5, from 5 finds 9, and from 9 wraps round to 5; case is
    // ignored.
    EXPECT_EQ(links.findEqualReferences(1, 1), 5);
    EXPECT_EQ(links.findEqualReferences(1, 5), 9);
    EXPECT_EQ(links.findEqualReferences(1, 9), 5); // wraps
    int linked = 0;
    // Only records 5 and 9 match, so two are linked and the count comes back through the
    // out-parameter.
    EXPECT_EQ(links.linkSelection(1, all, &linked), LinkRefusal::None);
    EXPECT_EQ(linked, 2);

    // Without reference fields every record may be linked: more than the limit is refused.
    links.SetMasterData(1, addressLink(), {});
    // With no reference field the whole candidate list would be linked; it is longer than
    // kMaxLinks, so nothing is linked at all.
    EXPECT_EQ(links.linkSelection(1, all, &linked), LinkRefusal::TooMany);
    EXPECT_EQ(links.linkCount(file.records.RecordAt(1).RecID()), 0);
    for (int i = 2; i < 2 + LinkedRecords::kMaxLinks; ++i)
        ASSERT_EQ(links.link(1, i), LinkRefusal::None);
    EXPECT_EQ(links.link(1, 2 + LinkedRecords::kMaxLinks), LinkRefusal::LimitReached);
}

TEST(LinkedRecords, automatic_linking_on_equal_values)
{
    auto f = household(3);
    AddressFile& file = *f;
    LinkedRecords links(file);
    LinkDefinition d;
    d.linkKeys = {1};
    d.autoKeys = {2, 3};
    // Both fields 2 and 3 must match the master for an automatic link; kUnlinkOnDiffer undoes the
    // link when one of them later differs.
    d.flags |= LinkDefinition::kUnlinkOnDiffer;
    file.records.RecordAt(1).SetVeldStr(2, QStringLiteral("Kerkstraat 1"));
    file.records.RecordAt(1).SetVeldStr(3, QStringLiteral("Delft"));
    links.SetMasterData(1, d, {});
    EXPECT_TRUE(file.fields.at(2).flags3() & 0x20);

    file.records.RecordAt(2).SetVeldStr(2, QStringLiteral("kerkstraat 1"));
    EXPECT_FALSE(links.autoLinkCheck(2, 2)); // the town is still empty
    file.records.RecordAt(2).SetVeldStr(3, QStringLiteral("DELFT"));
    // Both values now match the master's, ignoring case, so record 2 is linked to record 1.
    EXPECT_TRUE(links.autoLinkCheck(2, 3));
    EXPECT_EQ(links.masterOf(2), file.records.RecordAt(1).RecID());

    file.records.RecordAt(2).SetVeldStr(3, QStringLiteral("Leiden"));
    QString status;
    // Leiden differs from Delft, so the record is unlinked and the status text reports it.
    EXPECT_TRUE(links.autoLinkCheck(2, 3, &status));
    EXPECT_EQ(status, QStringLiteral("Record ontkoppeld"));
    EXPECT_EQ(links.masterOf(2), -1);
    // A field that is no automatic-link field changes nothing.
    EXPECT_FALSE(links.autoLinkCheck(2, 1));
}

TEST(LinkedRecords, filter_on_linked_records)
{
    auto f = household(4);
    LinkedRecords links(*f);
    links.SetMasterData(1, addressLink(), {2, 4});
    const qint32 id = f->records.RecordAt(1).RecID();
    // showLinked turns on a filter for the master's linked records and returns its description
    // with the master's ID.
    EXPECT_EQ(links.showLinked(id),
              QStringLiteral("Filter: Gekoppelde records (ID =") + QString::number(id) + u')');
    EXPECT_TRUE(f->filter.isOn());
    QList<qint32> shownIds;
    // Visible rows are walked from row 1 until RowToIndex gives no record; only the two linked
    // records show, not the master.
    for (int row = 1; f->records.RowToIndex(row) > 0; ++row)
        shownIds.append(f->records.RecordAt(f->records.RowToIndex(row)).RecID());
    EXPECT_EQ(shownIds.size(), 2);
    EXPECT_TRUE(shownIds.contains(f->records.RecordAt(2).RecID()));
    EXPECT_TRUE(shownIds.contains(f->records.RecordAt(4).RecID()));
}

TEST(LinkDefinition, a_master_without_definition_has_no_reference_fields)
{
    auto f = household(2);
    LinkedRecords links(*f);
    const LinkDefinition d = links.definition(f->records.RecordAt(1).RecID());
    // No SetMasterData call was made, so the definition comes back as the default one.
    EXPECT_EQ(d, LinkDefinition{});
}

TEST(LinkedRecords, stepping_through_a_link_group)
{
    // Records 2 and 5 are linked to master 3; 1 and 4 belong to no group.
    auto f = household(5);
    LinkedRecords links(*f);
    links.SetMasterData(3, addressLink(), {2, 5});
    struct Case
    {
        const char* name;
        int from;
        bool forward;
        int expected;
    };
    const Case cases[] = {
        {"linked_to_master", 2, true, 3}, {"master_to_next_linked", 3, true, 5},
        {"last_of_group", 5, true, -1},   {"back_to_master", 5, false, 3},
        {"first_of_group", 2, false, -1}, {"no_group", 4, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stepping goes from a linked record to the master, then to the next linked record, and
        // gives -1 past either end or outside a group.
        EXPECT_EQ(links.nextInGroup(c.from, c.forward), c.expected);
    }
    // Records the view does not show (the filter hides the master) are stepped over.
    EXPECT_EQ(links.nextInGroup(2, true, [](int index) { return index != 3; }), 5);
}
