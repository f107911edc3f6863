/*
 * Tests two input aids of the edit screen, the IBAN check and the holiday calendar, and also the
 * auto-fill dialog. The fixture builds a one-record file with an IBAN field carrying a mask option
 * and a date field. It saves the file to a temporary directory, opens it in the main window and
 * starts the edit screen on record 1, so the controls come from the real edit path. The auto-fill
 * test needs no window and drives TAutoInvul directly with a scripted asker.
 */
#include "ui/mainwindow.h"

#include "core/addressfile.h"
#include "edit/recordedit.h"
#include "edit/undolist.h"
#include "recordtestfile.h"
#include "storage/addressfilewriter.h"
#include "storage/programsettings.h"
#include "ui/autoinvul.h"
#include "ui/editcontrols.h"
#include "ui/newedit.h"
#include "ui/recordgrid.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCharFormat>

#include <gtest/gtest.h>

#include "uitestsupport.h"

namespace {

// Field numbers used both to build the file and to find the controls.
constexpr int kIban = 1;
constexpr int kDate = 2;

class InputAidsUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Builds one record with two fields; the loop gives each field f the key f and grid column
        // f.
        auto file = makeTestFile({0, 33}, 1);
        for (int f = 1; f <= 2; ++f) {
            file->fields.at(f).setKey(f);
            file->fields.at(f).setU8(FieldDef::GridColumnOff, quint8(f));
        }
        file->fields.at(kIban).setWidth(34);
        file->fields.at(kDate).setWidth(9);
        file->settings.setNextFieldKey(3);
        // The REK option attaches an edit mask to the IBAN field. The IBAN test relies on the mask
        // dropping its literal spaces when the value is stored.
        file->options.SetData(QStringLiteral("REK"), kIban,
                              QStringLiteral(">LL99 LLLL 9999 9999 99;0;_[IBAN]"));
        // The stored date decides which month the calendar opens on, and the first holiday checks
        // rely on that.
        file->records.RecordAt(1).SetVeldStr(kDate, QStringLiteral("20251201"));
        // Saving and reopening makes the window load the fields and options the same way it would
        // for any file.
        ASSERT_TRUE(SaveAddressFile(*file, path, SaveOptions{}).ok);
        ASSERT_TRUE(window.OpenFile(path));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.grid()->setCurrentRow(1);
        // Triggering Edit creates the TNewEdit as a child of the window, where findChild finds it.
        window.action(CommandId::Edit)->trigger();
        screen = window.findChild<TNewEdit*>();
        ASSERT_NE(screen, nullptr);
    }
    TMyMaskEdit* control(int field) const
    {
        // Returns null when the field has no control or its control is not a mask edit.
        return qobject_cast<TMyMaskEdit*>(screen->FindControl(field));
    }

    // dir is declared first, so path and settings, which are built from it, see a valid directory.
    // window comes after the settings and asker it refers to.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("hulp.LX3"));
    TMyReg settings{dir.filePath(QStringLiteral("lumidex.ini"))};
    uitest::Answers asker;
    TSDIAppForm window{settings, &asker};
    TNewEdit* screen = nullptr;
};

TEST_F(InputAidsUiTest, leaving_an_iban_field_gives_the_check_as_hint)
{
    TMyMaskEdit* iban = control(kIban);
    ASSERT_NE(iban, nullptr);
    iban->edit()->setText(QStringLiteral("NL92 ABNA 0417 1643 00"));
    // MyOnExit runs the leave-field handling directly, and that handling both stores the value and
    // sets the hint.
    iban->MyOnExit();
    EXPECT_TRUE(
        iban->ibanHint().contains(QStringLiteral("IBAN controlegetal of Reknr. incorrect!")))
        << iban->ibanHint().toStdString();
    // The value is kept: the check advises, it does not refuse. The mask stores it without
    // its literal spaces, and showing it again is no change.
    EXPECT_EQ(window.file()->records.RecordAt(1).PrintStr(kIban),
              QStringLiteral("NL92ABNA0417164300"));
    EXPECT_EQ(iban->edit()->text(), QStringLiteral("NL92 ABNA 0417 1643 00"));
    EXPECT_EQ(iban->currentText(), QStringLiteral("NL92ABNA0417164300"));
    // Only the two check digits differ and this pair passes, so the hint no longer reports an
    // error.
    iban->edit()->setText(QStringLiteral("NL91 ABNA 0417 1643 00"));
    iban->MyOnExit();
    EXPECT_FALSE(iban->ibanHint().contains(QStringLiteral("incorrect")));
}

TEST_F(InputAidsUiTest, the_calendar_marks_the_holidays_of_the_month)
{
    TMyMaskEdit* date = control(kDate);
    ASSERT_NE(date, nullptr);
    // ActivateLink on a date field opens the calendar, which calendar() returns afterwards.
    date->ActivateLink();
    QCalendarWidget* calendar = date->calendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->dateTextFormat(QDate(2025, 12, 25)).toolTip(), QStringLiteral("Kerst"));
    // Days that are not holidays carry no tooltip.
    EXPECT_TRUE(calendar->dateTextFormat(QDate(2025, 12, 24)).toolTip().isEmpty());
    // Holiday formats are set for the shown month, so moving to another page must mark that
    // month's holidays as well.
    calendar->setCurrentPage(2026, 4);
    EXPECT_EQ(calendar->dateTextFormat(QDate(2026, 4, 5)).toolTip(), QStringLiteral("Pasen"));
    calendar->close();
}

} // namespace

namespace {

TEST(AutoFillUi, filling_existing_records_asks_first)
{
    // Three records: record 1 supplies both values, record 2 has only the postcode, and record 3
    // has neither.
    auto file = makeTestFile({0, 0}, 3);
    file->setFieldName(1, QStringLiteral("Postcode"));
    file->setFieldName(2, QStringLiteral("Plaats"));
    file->records.RecordAt(1).SetVeldStr(1, QStringLiteral("1234 AB"));
    file->records.RecordAt(1).SetVeldStr(2, QStringLiteral("Utrecht"));
    file->records.RecordAt(2).SetVeldStr(1, QStringLiteral("1234 AB"));
    UndoList undo;
    // The editor gets a null asker; the questions come from the dialog's own asker.
    RecordEditor editor(*file, undo, nullptr);
    uitest::Answers asker;
    // Every question that is not scripted gets No for now.
    asker.otherwise = MessageResult::No;
    TAutoInvul dialog(*file, editor, &asker);
    // The first combo picks the target field by its item data, and the second picks the activating
    // field.
    auto* target = dialog.findChildren<QComboBox*>().at(0);
    target->setCurrentIndex(target->findData(2));
    auto* activation = dialog.findChildren<QComboBox*>().at(1);
    activation->setCurrentIndex(activation->findData(1));
    uitest::withText<QCheckBox>(&dialog, "Veld van bestaande records vernieuwen")->setChecked(true);
    // No: nothing changes, not even the rule.
    EXPECT_EQ(dialog.applyRule(), -1);
    // Ticking the refresh of existing records is what makes applyRule ask exactly this one
    // question.
    ASSERT_EQ(asker.asked.size(), 1);
    EXPECT_EQ(file->fields.at(2).u8(FieldDef::AutoFillFieldOff), 0);
    EXPECT_TRUE(file->records.RecordAt(2).PrintStr(2).isEmpty());
    // With Yes the rule is stored on field 2 with activating field 1. Record 2 takes the place
    // from record 1, whose postcode matches, and applyRule reports 1.
    asker.otherwise = MessageResult::Yes;
    EXPECT_EQ(dialog.applyRule(), 1);
    EXPECT_EQ(file->fields.at(2).u8(FieldDef::AutoFillFieldOff), 1);
    EXPECT_EQ(file->records.RecordAt(2).PrintStr(2), QStringLiteral("Utrecht"));
}

} // namespace
