/*
 * Drives the choice-list and selection-list features through a live main window. The fixture
 * writes a file with a 32-wide selection list and a short choice list to a temporary directory and
 * opens it. Each test then works a pop-up or the list editor dialog and checks the stored record
 * values. A selection value is a bit mask: with rood, groen and blauw added first, ticking rood
 * and blauw stores 1 + 4 = 5. Questions go to the scripted asker, which answers Yes unless a test
 * queues other answers.
 */
#include "ui/mainwindow.h"

#include "core/addressfile.h"
#include "core/keuzeveld.h"
#include "recordtestfile.h"
#include "storage/addressfilewriter.h"
#include "storage/programsettings.h"
#include "ui/editcontrols.h"
#include "ui/kiesveld.h"
#include "ui/newedit.h"
#include "ui/recordgrid.h"
#include "ui/recordgridmodel.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "uitestsupport.h"

namespace {

constexpr int kColours = 2; // selection list, 32 choices wide
constexpr int kFruit = 3;   // choice list

class ChoiceListUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Any question a test has not scripted is answered Yes, so removing a used choice and
        // clearing a list go ahead by default.
        asker.otherwise = MessageResult::Yes;
        ASSERT_TRUE(dir.isValid());
        auto file = makeTestFile({0, 24, 25}, 2);
        // The width changes before applyLayout, and the records are sized after it, so the record
        // buffer matches the widened field.
        file->fields.at(kColours).setWidth(4);
        file->applyLayout();
        file->records.reset(file->recordSize());
        for (int i = 0; i < 2; ++i)
            file->records.InitNewRecord(file->records.AddRecord(), true);
        // Each field gets a key and a grid column. The lists are stored under the field's key, and
        // the next free key is moved past the three in use so no new field shares one.
        for (int f = 1; f <= 3; ++f) {
            file->fields.at(f).setKey(f);
            file->fields.at(f).setU8(FieldDef::GridColumnOff, quint8(f));
        }
        file->settings.setNextFieldKey(4);
        // The third argument is true here but not in the later read-only lookups, such as
        // TKeuzeveld list(f, kColours).
        TKeuzeveld colours(*file, kColours, true);
        for (const char* t : {"rood", "groen", "blauw"}) {
            int id = 0;
            ASSERT_TRUE(colours.AddKeuze(QString::fromUtf8(t), id));
        }
        // A choice numbered beyond the mask width, as an older file may hold it.
        file->options.SetData(colours.VeldID(), 40, QStringLiteral("te ver"));
        // The third argument adds paars as a hidden choice, which the pop-up must leave out.
        int hiddenId = 0;
        ASSERT_TRUE(colours.AddKeuze(QStringLiteral("paars"), hiddenId, true));
        TKeuzeveld fruit(*file, kFruit, true);
        for (const char* t : {"appel", "peer"}) {
            int id = 0;
            ASSERT_TRUE(fruit.AddKeuze(QString::fromUtf8(t), id));
        }
        // Record 1 gets fruit choice 2 stored as text, so the file holds a choice list value that
        // is already in use.
        file->records.RecordAt(1).SetVeldStr(kFruit, QStringLiteral("2"));
        ASSERT_TRUE(SaveAddressFile(*file, path, SaveOptions{}).ok);
        ASSERT_TRUE(window.OpenFile(path));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Null when no pop-up is active or the active pop-up is not a list.
    static QListWidget* popup()
    {
        return qobject_cast<QListWidget*>(QApplication::activePopupWidget());
    }
    static QStringList texts(QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    QTemporaryDir dir;
    // path and settings are built from dir, so dir must stay declared above them; window takes
    // settings and asker and so comes last.
    QString path = dir.filePath(QStringLiteral("lijsten.LX3"));
    TMyReg settings{dir.filePath(QStringLiteral("lumidex.ini"))};
    uitest::Answers asker;
    TSDIAppForm window{settings, &asker};
};

TEST_F(ChoiceListUiTest, the_popup_on_the_edit_screen_stores_a_mask)
{
    window.grid()->setCurrentRow(1);
    window.action(CommandId::Edit)->trigger();
    auto* screen = window.findChild<TNewEdit*>();
    ASSERT_NE(screen, nullptr);
    auto* control = qobject_cast<TMyMultiSelect*>(screen->FindControl(kColours));
    ASSERT_NE(control, nullptr);
    control->button()->click();
    QListWidget* list = popup();
    ASSERT_NE(list, nullptr);
    // Hidden choices and choices without a bit in the 32-bit mask are not offered.
    EXPECT_EQ(texts(list), (QStringList{"rood", "groen", "blauw"}));
    // Ticking the first and third items gives rood (1) plus blauw (4), the 5 checked below.
    list->item(0)->setCheckState(Qt::Checked);
    list->item(2)->setCheckState(Qt::Checked);
    list->close();
    // Ending the edit screen with true keeps the ticked values.
    screen->EindEdit(true);
    EXPECT_EQ(window.file()->records.RecordAt(1).VeldStr(kColours).toInteger(), 5);
    EXPECT_EQ(window.file()->records.RecordAt(1).PrintStr(kColours), QStringLiteral("rood, blauw"));
    EXPECT_EQ(control->button()->text(), QStringLiteral("rood, blauw"));
}

TEST_F(ChoiceListUiTest, the_popup_in_the_grid_stores_a_mask)
{
    RecordGrid* grid = window.grid();
    ASSERT_TRUE(grid->setCurrentField(2, kColours));
    grid->StartGridEdit();
    auto* editor = qobject_cast<TMyMultiSelect*>(grid->cellEditor());
    ASSERT_NE(editor, nullptr);
    editor->button()->click();
    QListWidget* list = popup();
    ASSERT_NE(list, nullptr);
    // Only groen is ticked, which is bit value 2.
    list->item(1)->setCheckState(Qt::Checked);
    list->close();
    grid->endGridEdit(true);
    EXPECT_EQ(window.file()->records.RecordAt(2).VeldStr(kColours).toInteger(), 2);
}

TEST_F(ChoiceListUiTest, the_editor_asks_before_emptying_records_and_reuses_the_number)
{
    // 3 is rood (1) plus groen (2), so groen is in use by one record when it is removed.
    window.file()->records.RecordAt(1).SetVeldStr(kColours, QStringLiteral("3")); // rood, groen
    ASSERT_TRUE(window.grid()->setCurrentField(1, kColours));
    // The dialog is modal and blocks the trigger below, so its handler is registered first.
    uitest::whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<TKiesveld*>(w);
        ASSERT_NE(dialog, nullptr);
        ASSERT_GE(dialog->list()->count(), 4);
        EXPECT_EQ(dialog->list()->item(1)->text(), QStringLiteral("groen"));
        dialog->list()->setCurrentRow(1);
        // Removing a choice that a record uses asks first; the default Yes lets it go.
        uitest::withText<QPushButton>(dialog, "Item Verwijderen")->click();
        dialog->entry()->setText(QStringLiteral("zwart"));
        dialog->addItem();
        uitest::withText<QPushButton>(dialog, "&Ok")->click();
    });
    window.action(CommandId::ChoiceLists)->trigger();
    ASSERT_EQ(asker.asked.size(), 1);
    EXPECT_TRUE(asker.asked[0].text.contains(QStringLiteral("\"groen\"")));
    EXPECT_TRUE(asker.asked[0].text.contains(QStringLiteral("1 record(s)")));
    AddressFile& f = *window.file();
    // groen's bit is taken out of record 1, leaving 3 − 2 = 1.
    EXPECT_EQ(f.records.RecordAt(1).VeldStr(kColours).toInteger(), 1);
    TKeuzeveld list(f, kColours);
    // zwart takes the number groen freed. Because record 1 lost that bit, it still prints only
    // rood.
    EXPECT_EQ(list.ReadData(2, 0), QStringLiteral("zwart"));
    EXPECT_EQ(f.records.RecordAt(1).PrintStr(kColours), QStringLiteral("rood"));
    EXPECT_TRUE(window.changes().hasUnsaved());
}

TEST_F(ChoiceListUiTest, pasting_adds_a_line_per_item_and_clearing_asks_first)
{
    ASSERT_TRUE(window.grid()->setCurrentField(1, kColours));
    uitest::whenModal([this](QWidget* w) {
        auto* dialog = qobject_cast<TKiesveld*>(w);
        ASSERT_NE(dialog, nullptr);
        const int before = dialog->list()->count();
        // Clears earlier questions so the counts below cover only this dialog.
        asker.asked.clear();
        // Blank lines and blanks around an item do not count.
        EXPECT_EQ(dialog->pasteItems(QStringLiteral("geel\r\n\n  wit \nzwart")), 3);
        ASSERT_EQ(asker.asked.size(), 1);
        EXPECT_EQ(asker.asked[0].title, QStringLiteral("Plakken"));
        EXPECT_EQ(asker.asked[0].text, QStringLiteral(" Items van Klembord toevoegen?"));
        ASSERT_EQ(dialog->list()->count(), before + 3);
        EXPECT_EQ(dialog->list()->item(before + 1)->text(), QStringLiteral("wit"));
        // A list 32 choices wide takes no more than 32.
        QStringList many;
        for (int i = 0; i < 40; ++i)
            many << QStringLiteral("kleur %1").arg(i);
        // The list already holds before + 3 items, and a list 32 choices wide caps it, so only the
        // rest of the 40 are added.
        EXPECT_EQ(dialog->pasteItems(many.join(u'\n')), 32 - (before + 3));
        EXPECT_EQ(dialog->list()->count(), 32);

        // The first clearAll gets the queued No and keeps all 32; the queue is then empty, so the
        // second clearAll gets the default Yes.
        asker.answers = {MessageResult::No};
        EXPECT_FALSE(dialog->clearAll());
        EXPECT_EQ(asker.asked.back().text, QStringLiteral("Alle items wissen ?"));
        EXPECT_EQ(dialog->list()->count(), 32);
        EXPECT_TRUE(dialog->clearAll());
        EXPECT_EQ(dialog->list()->count(), 0);
        dialog->reject();
    });
    window.action(CommandId::ChoiceLists)->trigger();
    // Cancelled: the file's list is as it was.
    EXPECT_EQ(TKeuzeveld(*window.file(), kColours).ReadData(1, 0), QStringLiteral("rood"));
}

} // namespace
