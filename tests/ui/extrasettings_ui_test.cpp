/*
 * Checks that the extra settings dialog writes its choices to both places they belong: options for
 * the whole program go into the settings file (TMyReg), and options for the open file go into its
 * header. One test opens the dialog from a window over a one-record file, checks the five tab
 * titles, changes a start action, a notify option and auto-save, then confirms with OK.
 */
#include "ui/mainwindow.h"

#include "core/addressfile.h"
#include "recordtestfile.h"
#include "storage/addressfilewriter.h"
#include "storage/programsettings.h"
#include "ui/extrainstellingen.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "uitestsupport.h"

namespace {

TEST(ExtraSettingsUi, the_pages_store_installation_and_file_settings)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("extra.LX3"));
    auto file = makeTestFile({0}, 1);
    ASSERT_TRUE(SaveAddressFile(*file, path, SaveOptions{}).ok);
    TMyReg settings(dir.filePath(QStringLiteral("lumidex.ini")));
    uitest::Answers asker;
    TSDIAppForm window(settings, &asker);
    ASSERT_TRUE(window.OpenFile(path));
    // Scheduled before the action below, because the dialog is modal and the trigger blocks until
    // it closes.
    uitest::whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<TExtraInstellingen*>(w);
        ASSERT_NE(dialog, nullptr);
        QStringList tabs;
        for (int i = 0; i < dialog->tabs()->count(); ++i)
            tabs << dialog->tabs()->tabText(i);
        EXPECT_EQ(tabs, (QStringList{"&Beveiliging", "&Extra", "&Thema", "Bestands&locaties",
                                     "&Speciaal bewaren"}));
        dialog->findChild<QComboBox*>(QStringLiteral("startAction"))->setCurrentIndex(2);
        // Checking list item 1 is expected to turn on the kNotifyFieldPlacement program option.
        dialog->findChild<QListWidget*>()->item(1)->setCheckState(Qt::Checked);
        uitest::withText<QCheckBox>(dialog, "Automatisch bewaren")->setChecked(true);
        uitest::withText<QPushButton>(dialog, "&Ok")->click();
    });
    window.action(CommandId::ExtraSettings)->trigger();
    EXPECT_EQ(settings.GetStartActie(), 2);
    EXPECT_TRUE(settings.options() & programoption::kNotifyFieldPlacement);
    // Checking "Automatisch bewaren" is expected to store 15 in the header's auto-save byte, and
    // this file change marks the window unsaved.
    EXPECT_EQ(window.file()->header.u8(AddressFileHeader::AutoSaveOff), 15);
    EXPECT_TRUE(window.changes().hasUnsaved());
}

} // namespace
