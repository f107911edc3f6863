/*
 * Drives the edit screen's field placement mode with real mouse events on its placement layer,
 * then checks what ends up in the open file's field definitions. SetUp writes a file with three
 * fields and one record at fixed positions. It also sets a raster of 10 and the placement notify
 * option in the program settings, opens the file, starts editing grid row 1 and switches placement
 * on. Each test then drags, frames or aligns on the layer and reads positions back through def()
 * and the controls. Leaving placement mode is where the layout change is reported and the raster
 * stored.
 */
#include "ui/mainwindow.h"

#include "core/addressfile.h"
#include "recordtestfile.h"
#include "storage/addressfilewriter.h"
#include "storage/programsettings.h"
#include "ui/editcontrols.h"
#include "ui/newedit.h"
#include "ui/placementmode.h"
#include "ui/recordgrid.h"

#include <QAction>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "uitestsupport.h"

namespace {

class PlacementUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Three fields and one record. The loop gives fields 1 to 3 the keys 1 to 3, their own
        // grid columns, and the positions (100,20), (100,60) and (300,20). Fields 1 and 2 form a
        // left column; field 3 stands apart at the same top as field 1.
        auto file = makeTestFile({0, 0, 26}, 1);
        const int xs[] = {100, 100, 300};
        const int ys[] = {20, 60, 20};
        for (int f = 1; f <= 3; ++f) {
            FieldDef& d = file->fields.at(f);
            d.setKey(f);
            d.setU8(FieldDef::GridColumnOff, quint8(f));
            d.setU16(FieldDef::PosXOff, quint16(xs[f - 1]));
            d.setU16(FieldDef::PosYOff, quint16(ys[f - 1]));
        }
        // Next key 4 follows the three keys just given.
        file->settings.setNextFieldKey(4);
        // A known value in record 1 lets the drag test prove that mouse work in placement mode
        // changes no record.
        file->records.RecordAt(1).SetVeldStr(1, QStringLiteral("vast"));
        ASSERT_TRUE(SaveAddressFile(*file, path, SaveOptions{}).ok);
        // Written before the file is opened, so the placement palette starts with a grid of 10 and
        // the notify option is already on.
        ASSERT_TRUE(settings.setEditRaster(10));
        settings.setOptionBits(programoption::kNotifyFieldPlacement, true);
        ASSERT_TRUE(window.OpenFile(path));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Row 1 must be current before Edit so the edit screen opens on the record that holds
        // "vast".
        window.grid()->setCurrentRow(1);
        window.action(CommandId::Edit)->trigger();
        screen = window.findChild<TNewEdit*>();
        ASSERT_NE(screen, nullptr);
        QAction* placement = screen->action(TNewEdit::Command::Placement);
        ASSERT_TRUE(placement->isEnabled());
        placement->trigger();
        ASSERT_TRUE(screen->isPlacementMode());
        layer = screen->placementLayer();
        ASSERT_NE(layer, nullptr);
    }
    // Centre of a field's control in its parent's coordinates, used as the point to press on the
    // layer.
    QPoint centreOf(int field) const
    {
        const QWidget* w = screen->FindControl(field)->instance();
        return w->geometry().center();
    }
    const FieldDef& def(int field) const { return window.file()->fields.at(field); }

    // dir is declared before path and settings because members are initialised in declaration
    // order and both call dir.filePath. window comes after settings and asker, which it is built
    // from.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("plaats.LX3"));
    TMyReg settings{dir.filePath(QStringLiteral("lumidex.ini"))};
    uitest::Answers asker;
    TSDIAppForm window{settings, &asker};
    TNewEdit* screen = nullptr;
    PlacementLayer* layer = nullptr;
};

TEST_F(PlacementUiTest, a_drag_stores_multiples_of_the_grid)
{
    EXPECT_EQ(screen->palette()->gridBox()->value(), 10);
    const QPoint from = centreOf(1);
    QTest::mousePress(layer, Qt::LeftButton, {}, from);
    // Field 1 starts at (100,20), so the drop point is (123,67) before snapping to the raster of
    // 10.
    QTest::mouseMove(layer, from + QPoint(23, 47));
    QTest::mouseRelease(layer, Qt::LeftButton, {}, from + QPoint(23, 47));
    EXPECT_EQ(def(1).u16(FieldDef::PosXOff), 120); // 123 rounds to the grid
    EXPECT_EQ(def(1).u16(FieldDef::PosYOff), 70);  // 67 as well
    EXPECT_EQ(screen->FindControl(1)->instance()->pos(), QPoint(120, 70));
    // The other fields stayed; typing went nowhere and no record changed.
    EXPECT_EQ(def(2).u16(FieldDef::PosXOff), 100);
    EXPECT_EQ(window.file()->records.RecordAt(1).PrintStr(1), QStringLiteral("vast"));

    // Leaving placement mode reports the layout change (the user asked to be told of it) and
    // stores the grid.
    screen->action(TNewEdit::Command::Placement)->trigger();
    EXPECT_FALSE(screen->isPlacementMode());
    EXPECT_TRUE(window.changes().hasUnsaved());
    EXPECT_EQ(settings.editRaster(), 10);
}

TEST_F(PlacementUiTest, without_the_notify_option_a_layout_change_marks_nothing)
{
    // Switched off only after placement mode has started; the option is therefore read no earlier
    // than when the mode ends.
    settings.setOptionBits(programoption::kNotifyFieldPlacement, false);
    const QPoint from = centreOf(2);
    QTest::mousePress(layer, Qt::LeftButton, {}, from);
    QTest::mouseMove(layer, from + QPoint(40, 0));
    QTest::mouseRelease(layer, Qt::LeftButton, {}, from + QPoint(40, 0));
    // Field 2 moves from 100 by 40 to 140, already a multiple of 10, so no rounding is involved.
    EXPECT_EQ(def(2).u16(FieldDef::PosXOff), 140);
    // Leaves through the setter rather than the toolbar action.
    screen->setPlacementMode(false);
    EXPECT_FALSE(window.changes().hasUnsaved());
}

TEST_F(PlacementUiTest, a_frame_selects_and_the_alignment_moves_the_selection)
{
    // A frame over the left column takes fields 1 and 2, not 3.
    QTest::mousePress(layer, Qt::LeftButton, {}, QPoint(90, 10));
    // The frame runs from (90,10) to (150,100). It ends at x 150, well short of field 3 at x 300.
    QTest::mouseMove(layer, QPoint(150, 100));
    QTest::mouseRelease(layer, Qt::LeftButton, {}, QPoint(150, 100));
    ASSERT_EQ(layer->selection().size(), 2u);
    // A frame selection also switches the palette to field properties, checked through its title.
    EXPECT_TRUE(screen->palette()->windowTitle() == QStringLiteral("Veldeigenschappen"));
    // Ctrl+click adds the third; top edges then line up at the smallest top.
    QTest::mouseClick(layer, Qt::LeftButton, Qt::ControlModifier, centreOf(3));
    ASSERT_EQ(layer->selection().size(), 3u);
    // With all three selected, the smallest top is 20 (fields 1 and 3), so only field 2 actually
    // moves, from 60.
    screen->alignSelection(alignment::NoHorizontal, alignment::TopEdges, true);
    EXPECT_EQ(def(1).u16(FieldDef::PosYOff), 20);
    EXPECT_EQ(def(2).u16(FieldDef::PosYOff), 20);
    EXPECT_EQ(def(3).u16(FieldDef::PosYOff), 20);
    // The control follows the stored position straight away.
    EXPECT_EQ(screen->FindControl(2)->instance()->y(), 20);
}

} // namespace
