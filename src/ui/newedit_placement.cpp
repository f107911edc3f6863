// Placement mode of the edit screen: the layers over the pages, the palette, alignment and
// the keyboard order. Only the layout (positions, captions, flags) changes, never a record.
#include "newedit.h"

#include "core/addressfile.h"
#include "newedit_p.h"
#include "placementmode.h"
#include "storage/programsettings.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

// The grid step for snapping: the palette's spin box while the palette exists, else the stored
// edit raster, else 5 without settings. Layers call this through a lambda, so a new spin box value
// applies to the next drag.
int TNewEdit::placementGrid() const
{
    if (m_palette)
        return m_palette->gridBox()->value();
    return m_settings ? m_settings->editRaster() : 5;
}

TVeldProp* TNewEdit::palette() const
{
    return m_palette.data();
}

// Only in placement mode; the layer whose parent is the contents widget of the active scroll box,
// so with tab pages only the current page's layer is returned. Null without an active box or when
// the layers have been deleted, since QPointer then reads null.
PlacementLayer* TNewEdit::placementLayer() const
{
    if (!MoveON)
        return nullptr;
    const QScrollArea* box = ActiveScrollBox();
    for (const QPointer<PlacementLayer>& layer : m_layers)
        if (layer && box && layer->parentWidget() == box->widget())
            return layer;
    return nullptr;
}

// Does nothing when the mode is already as asked, when there is no file, when FBewerken is false
// or when the screen is not open, so the action's check state is only updated when the mode really
// changes. Switching off saves bevels and page placements before comparing the checksum, so their
// changes count, and emits layoutChanged only if the options checksum differs or any layer reports
// a move.
void TNewEdit::setPlacementMode(bool on)
{
    if (on == MoveON || !m_file || !FBewerken || !m_open)
        return;
    if (on) {
        EindEdit(true);
        MoveON = true;
        // Taken before anything can move, to compare with the checksum when the mode is switched
        // off.
        m_placementChecksum = m_file->options.ChkSum();
        InitReadOnly(true);
        m_palette = new TVeldProp(*m_file, this);
        m_palette->gridBox()->setValue(m_settings ? m_settings->editRaster() : 5);
        std::vector<QScrollArea*> boxes;
        // Without tab pages the plain scroll box gets the only layer.
        if (m_pages.empty())
            boxes.push_back(m_plain);
        for (const Page& page : m_pages)
            boxes.push_back(page.box);
        for (QScrollArea* box : boxes) {
            QWidget* contents = box->widget();
            // The layer gets callbacks rather than lists: its controls are collected again from
            // the contents widget each time it asks, so fields moved to another page leave this
            // layer and join that page's layer.
            auto* layer = new PlacementLayer(
                contents, [this, contents] { return placedControls(contents); },
                [this] { return placementGrid(); });
            connect(layer, &PlacementLayer::selectionChanged, this,
                    [this, layer] { m_palette->SetKolnr(layer->selection()); });
            connect(layer, &PlacementLayer::droppedOutside, this, [this](const QPoint& global) {
                // Let go over the tab of another page: the fields move to that page.
                const QTabBar* bar = m_tabs->tabBar();
                // tabAt returns -1 when the point is not over a tab, and then nothing moves.
                if (!m_tabs->isVisible() || !bar->isVisible())
                    return;
                const int page = bar->tabAt(bar->mapFromGlobal(global));
                if (page >= 0)
                    moveSelectionToPage(page);
            });
            m_layers.emplace_back(layer);
        }
        connect(m_palette, &TVeldProp::changed, this, [this] {
            // After a palette change every control gets SetKolnr(-1, kPlacement) again. The
            // current layer is marked as moved so that leaving the mode reports a change.
            for (TMyComponent* c : m_controls)
                c->SetKolnr(-1, editmode::kPlacement);
            if (PlacementLayer* layer = placementLayer()) {
                layer->markMoved();
                layer->update();
            }
        });
        connect(m_palette, &TVeldProp::alignRequested, this, [this] {
            PlacementLayer* layer = placementLayer();
            // The alignment dialog is not opened when nothing is selected.
            if (!layer || layer->selection().empty())
                return;
            TUitlyn dialog(this);
            if (dialog.exec() == QDialog::Accepted)
                alignSelection(dialog.horizontal(), dialog.vertical(), dialog.ignoreCaptions());
        });
        connect(m_palette, &TVeldProp::tabOrderRequested, this, &TNewEdit::editTabOrder);
        connect(m_palette, &TVeldProp::shapeRequested, this, &TNewEdit::addShape);
        connect(m_palette, &TVeldProp::settingsRequested, this, &TNewEdit::editScreenSettings);
        // Beside the screen when there is room, so that it covers no field; else at its top
        // left.
        m_palette->adjustSize();
        // The palette goes 4 pixels right of the frame's top right when its whole rectangle fits
        // on the screen's available area. Otherwise it goes at this widget's own top left in
        // global coordinates. Without a screen, room is an empty rectangle that contains nothing,
        // so the fallback is used.
        const QRect room = screen() ? screen()->availableGeometry() : QRect();
        const QPoint beside = frameGeometry().topRight() + QPoint(4, 0);
        m_palette->move(room.contains(QRect(beside, m_palette->size())) ? beside
                                                                        : mapToGlobal(QPoint()));
        m_palette->show();
        // Keyboard input goes to the current page's layer rather than to a field.
        if (PlacementLayer* layer = placementLayer())
            layer->setFocus();
    } else {
        for (TMyComponent* c : m_extras)
            if (auto* bevel = qobject_cast<TMyBevel*>(c))
                bevel->Save();
        storePagePlacements();
        bool moved = m_file->options.ChkSum() != m_placementChecksum;
        for (const QPointer<PlacementLayer>& layer : m_layers)
            if (layer) {
                // Each layer's moved flag is read before that layer is deleted.
                moved = moved || layer->moved();
                delete layer.data();
            }
        m_layers.clear();
        if (m_palette) {
            // The grid step is kept for the next time placement mode is opened.
            if (m_settings)
                m_settings->setEditRaster(m_palette->gridBox()->value());
            delete m_palette.data();
        }
        MoveON = false;
        InitReadOnly(false);
        // Runs after the layout is final, so an order set in editTabOrder takes effect.
        applyKeyboardOrder();
        invullen = true;
        SetEditText(Rij);
        if (moved)
            Q_EMIT layoutChanged();
    }
    if (QAction* a = action(Command::Placement))
        a->setChecked(MoveON);
}

void TNewEdit::alignSelection(alignment::Horizontal h, alignment::Vertical v, bool ignoreCaptions)
{
    PlacementLayer* layer = placementLayer();
    if (!layer || layer->selection().empty())
        return;
    const QScrollArea* box = ActiveScrollBox();
    // The layer is aligned within the viewport of the active scroll box, or within this widget's
    // size when there is none.
    TUitlyn::apply(layer->selection(), h, v, ignoreCaptions,
                   box ? box->viewport()->size() : size());
    layer->markMoved();
    layer->update();
}

void TNewEdit::editTabOrder()
{
    // "Veld bewerk volgorde bepalen": the fields of the active page in keyboard order.
    const QScrollArea* box = ActiveScrollBox();
    // Only fields on the active page are listed, in the m_order sequence. With no active box the
    // list is empty.
    std::vector<TMyComponent*> fields;
    for (TMyComponent* c : m_order)
        if (c->instance() && box && c->instance()->parentWidget() == box->widget())
            fields.push_back(c);
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Veld bewerk volgorde bepalen"));
    auto* list = new QListWidget(&dialog);
    const auto fill = [&] {
        list->clear();
        for (TMyComponent* c : fields)
            list->addItem(AddressFile::withoutAccelerators(m_file->fieldName(c->FKolnr())));
    };
    fill();
    auto* up = new QPushButton(QStringLiteral("Om&hoog"), &dialog);
    auto* down = new QPushButton(QStringLiteral("Om&laag"), &dialog);
    auto* compute = new QPushButton(QStringLiteral("&Berekenen"), &dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    for (QWidget* w : {static_cast<QWidget*>(up), static_cast<QWidget*>(down),
                       static_cast<QWidget*>(compute), static_cast<QWidget*>(buttons)})
        layout->addWidget(w);
    // Swaps the current row with its neighbour. Row 0 moved up gives to = -1, and row 2 moved down
    // in a list of three gives to = 3, so both are ignored.
    const auto move = [&](int step) {
        const int row = list->currentRow();
        const int to = row + step;
        if (row < 0 || to < 0 || to >= int(fields.size()))
            return;
        std::swap(fields[size_t(row)], fields[size_t(to)]);
        fill();
        list->setCurrentRow(to);
    };
    connect(up, &QPushButton::clicked, &dialog, [&] { move(-1); });
    connect(down, &QPushButton::clicked, &dialog, [&] { move(1); });
    connect(compute, &QPushButton::clicked, &dialog, [&] {
        // Rows top to bottom, in a row left to right.
        std::stable_sort(fields.begin(), fields.end(), [](TMyComponent* a, TMyComponent* b) {
            return std::make_pair(a->GetYpos(), a->GetXpos()) <
                   std::make_pair(b->GetYpos(), b->GetXpos());
        });
        fill();
    });
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Cancel keeps the stored order. OK writes each field's 1-based position into its TabOrderOff
    // byte, so the third row gets 3.
    if (dialog.exec() != QDialog::Accepted)
        return;
    for (size_t i = 0; i < fields.size(); ++i)
        m_file->fields.at(fields[i]->FKolnr()).setU8(FieldDef::TabOrderOff, quint8(i + 1));
    // Marked so that leaving the mode reports a layout change.
    if (PlacementLayer* layer = placementLayer())
        layer->markMoved();
}

// Field controls plus only the bevels among the extras, whose widget is a direct child of
// contents; this is the list each layer asks for.
std::vector<TMyComponent*> TNewEdit::placedControls(const QWidget* contents) const
{
    std::vector<TMyComponent*> on;
    for (TMyComponent* c : m_controls)
        if (c->instance() && c->instance()->parentWidget() == contents)
            on.push_back(c);
    for (TMyComponent* c : m_extras)
        if (c->isType() == TMy_Ctrls::My_Bevel && c->instance() &&
            c->instance()->parentWidget() == contents)
            on.push_back(c);
    return on;
}

void TNewEdit::storePagePlacements()
{
    const QString tag = QStringLiteral("TSC");
    // Without pages, the "TSC" and "TBB" entries are removed only when the stored "sTBB" list
    // yields no tabs. readTabList gives no tabs for fewer than three items.
    if (m_pages.empty()) {
        // Without tab pages no page lists are kept (pages hidden in this mode are still pages).
        if (neweditdetail::readTabList(m_file->options.value(QStringLiteral("sTBB"), 0))
                .tabs.empty()) {
            m_file->options.DelData(tag, -1);
            m_file->options.DelData(QStringLiteral("TBB"), -1);
        }
        return;
    }
    for (const Page& page : m_pages) {
        // Stride "2", then key, x and y for each valid field on the page, joined by ";" with a
        // trailing ";". One field with key 17 at (125, 40) gives "2;17;125;40;". A page without
        // fields keeps one item and its entry is deleted.
        QStringList items{QStringLiteral("2")};
        for (TMyComponent* c : m_controls) {
            QWidget* w = c->instance();
            if (!w || w->parentWidget() != page.box->widget() ||
                !m_file->fields.isValid(c->FKolnr()))
                continue;
            items << QString::number(m_file->fields.at(c->FKolnr()).key())
                  << QString::number(w->x()) << QString::number(w->y());
        }
        if (items.size() < 3)
            m_file->options.DelData(tag, page.tabNumber);
        else
            m_file->options.SetData(tag, page.tabNumber, items.join(u';') + u';');
    }
}

bool TNewEdit::moveSelectionToPage(int page)
{
    PlacementLayer* layer = placementLayer();
    // Refuses while not placing, for a page out of range or for the page already shown, and
    // returns false.
    if (!MoveON || !layer || page < 0 || page >= int(m_pages.size()) ||
        page == m_tabs->currentIndex())
        return false;
    QWidget* target = m_pages[size_t(page)].box->widget();
    bool any = false;
    for (TMyComponent* c : layer->selection()) {
        QWidget* w = c->instance();
        if (!w || !m_file->fields.isValid(c->FKolnr()))
            continue;
        // Qt hides a widget when its parent changes, hence the show calls. A caption with empty
        // text stays hidden.
        w->setParent(target);
        if (QLabel* caption = c->caption())
            caption->setParent(target);
        w->show();
        if (c->caption() && !c->caption()->text().isEmpty())
            c->caption()->show();
        any = true;
    }
    if (!any)
        return false;
    layer->setSelection({});
    layer->markMoved();
    // Both the old and the new page's lists are written at once, before switching to the new page.
    storePagePlacements();
    m_tabs->setCurrentIndex(page);
    return true;
}

int TNewEdit::addShape(int shape)
{
    if (!MoveON || !m_file)
        return 0;
    const QString tag = QStringLiteral("BVL");
    // The first "BVL" number from 1 to 30 with an empty entry. When all 30 are taken the call
    // beeps and returns 0.
    int number = 0;
    for (int n = 1; n <= 30 && number == 0; ++n)
        if (m_file->options.value(tag, n).isEmpty())
            number = n;
    if (number == 0) {
        QApplication::beep();
        return 0;
    }
    // Placed at the top left of what the page shows now, on the grid.
    QScrollArea* box = ActiveScrollBox();
    // 10 pixels in from the visible top left, snapped with a grid of at least 1; y stays at 1 or
    // more.
    const int grid = std::max(1, placementGrid());
    const int x = TMyComponent::snapToGrid(box->horizontalScrollBar()->value() + 10, grid);
    const int y =
        std::max(1, TMyComponent::snapToGrid(box->verticalScrollBar()->value() + 10, grid));
    // Lines are 2 pixels thick; other shapes start at 200 by 100.
    const int width = shape == TMyBevel::VerticalLine ? 2 : 200;
    const int height = shape == TMyBevel::HorizontalLine ? 2 : 100;
    // Tab-separated shape, x, y, width, height, two zeros and an empty item, written before
    // makeBevel is called with the same number.
    m_file->options.SetData(tag, number,
                            QStringList{QString::number(shape), QString::number(x),
                                        QString::number(y), QString::number(width),
                                        QString::number(height), QStringLiteral("0"),
                                        QStringLiteral("0"), QString()}
                                .join(u'\t'));
    TMyBevel* bevel = makeBevel(*this, number, editmode::kPlacement, this);
    if (!bevel)
        return 0;
    m_extras.push_back(bevel);
    if (QWidget* w = bevel->instance()) {
        // Put on the active page's contents, shown again after reparenting, and lowered beneath
        // the fields.
        if (w->parentWidget() != box->widget())
            w->setParent(box->widget());
        w->show();
        w->lower();
    }
    if (PlacementLayer* layer = placementLayer()) {
        layer->markMoved();
        layer->setSelection({bevel});
        // Raised so that the layer stays above the new bevel; the new bevel is selected.
        layer->raise();
    }
    return number;
}
