/*
 * Edits the layout of the edit screen in placement mode. PlacementLayer is a widget laid over a
 * page that takes the mouse: a press picks or toggles controls and records where each selected one
 * stood, moves drag them freely or stretch a rubber band, and the release either stores the move
 * on the grid, puts the controls back when let go outside the page, or adds the banded controls.
 * TVeldProp shows the selection's properties and writes edits back into the field definitions,
 * with m_filling keeping its own filling from counting as edits. TUitlyn collects alignment
 * choices, and its static apply moves controls by offsets computed from their bounds.
 */
#include "placementmode.h"

#include "core/addressfile.h"
#include "core/fieldtypes.h"
#include "edit/recordedit.h"
#include "editcontrols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRubberBand>
#include <QSpinBox>

namespace {

constexpr quint8 kHiddenBit = 0x40;      // flag byte: not on the edit screen
constexpr quint8 kQueryHiddenBit = 0x40; // query byte: not on the query form

} // namespace

// ---- the layer

PlacementLayer::PlacementLayer(QWidget* page, std::function<std::vector<TMyComponent*>()> controls,
                               std::function<int()> grid)
    : QWidget(page), m_controls(std::move(controls)), m_grid(std::move(grid)),
      m_band(new QRubberBand(QRubberBand::Rectangle, this))
{
    setObjectName(QStringLiteral("placementLayer"));
    // No background is filled, so the page's controls show through and only the selection frames
    // are painted on top.
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(false);
    setGeometry(page->rect());
    // Watching the page's resize events keeps the layer the page's size; raise puts it above every
    // control, so all mouse events land on the layer.
    page->installEventFilter(this);
    raise();
    show();
}

bool PlacementLayer::eventFilter(QObject* watched, QEvent* event)
{
    // The layer keeps covering the page as it grows.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The event is passed on, so the page still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

QRect PlacementLayer::boundsOf(const TMyComponent* c, bool withCaption)
{
    // A component without a widget has empty bounds, so it can be neither clicked nor caught by
    // the band.
    QRect r = c->instance() ? c->instance()->geometry() : QRect();
    // The caption counts only while visible, so a hidden caption does not widen the clickable or
    // framed area.
    if (withCaption && c->caption() && c->caption()->isVisible())
        r = r.united(c->caption()->geometry());
    return r;
}

TMyComponent* PlacementLayer::controlAt(const QPoint& pos) const
{
    // Searched from the back, so of overlapping controls the later one in the list is picked.
    const std::vector<TMyComponent*> all = m_controls();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->instance() && boundsOf(*it, true).contains(pos))
            return *it;
    return nullptr;
}

void PlacementLayer::setSelection(std::vector<TMyComponent*> selection)
{
    m_selection = std::move(selection);
    // Repaints the frames and emits selectionChanged even when the new selection equals the old
    // one.
    update();
    Q_EMIT selectionChanged();
}

void PlacementLayer::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_press = event->position().toPoint();
    const bool adding = event->modifiers() & Qt::ControlModifier;
    TMyComponent* hit = controlAt(m_press);
    // A copy is edited and then set whole, so selectionChanged is emitted once per press.
    std::vector<TMyComponent*> selection = m_selection;
    const auto at = std::find(selection.begin(), selection.end(), hit);
    // A press on empty room starts a band; without Ctrl the old selection is dropped first, with
    // Ctrl the band adds to it.
    if (!hit) {
        if (!adding)
            selection.clear();
        m_band->setGeometry(QRect(m_press, QSize()));
        m_band->show();
    } else if (adding) {
        if (at != selection.end())
            selection.erase(at);
        else
            selection.push_back(hit);
    } else if (at == selection.end()) {
        // A plain press on an already selected control keeps the whole selection, so several
        // controls can be dragged together.
        selection = {hit};
    }
    setSelection(selection);
    // A drag needs a control under the mouse and no Ctrl.
    m_dragging = hit && !adding;
    // Origins are kept in the same order as m_selection, because the move and release handlers
    // index both in parallel; a control without a widget gets (0,0).
    m_origins.clear();
    for (TMyComponent* c : m_selection)
        m_origins.push_back(c->instance() ? c->instance()->pos() : QPoint());
}

void PlacementLayer::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_band->isVisible()) {
        // normalized lets the band be drawn up or to the left of the press point.
        m_band->setGeometry(QRect(m_press, pos).normalized());
        return;
    }
    if (!m_dragging)
        return;
    // The controls follow the mouse; the grid applies when they are let go.
    const QPoint delta = pos - m_press;
    for (size_t i = 0; i < m_selection.size(); ++i)
        m_selection[i]->SetTopLeft(m_origins[i].x() + delta.x(), m_origins[i].y() + delta.y());
    update();
}

void PlacementLayer::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_band->isVisible()) {
        const QRect band = m_band->geometry();
        m_band->hide();
        std::vector<TMyComponent*> selection = m_selection;
        // The band adds each control whose widget, without its caption, touches the band; controls
        // already selected are not added twice.
        for (TMyComponent* c : m_controls())
            if (c->instance() && band.intersects(boundsOf(c, false)) &&
                std::find(selection.begin(), selection.end(), c) == selection.end())
                selection.push_back(c);
        setSelection(selection);
        return;
    }
    if (!m_dragging)
        return;
    m_dragging = false;
    const QPoint delta = pos - m_press;
    // A click without movement changes nothing, emits no signal and leaves m_moved as it was.
    if (delta.isNull())
        return;
    // Let go outside the page, the controls return to their drag origins and only droppedOutside
    // is emitted, with the position in global coordinates.
    if (!rect().contains(pos)) {
        for (size_t i = 0; i < m_selection.size(); ++i)
            m_selection[i]->SetTopLeft(m_origins[i].x(), m_origins[i].y());
        update();
        Q_EMIT droppedOutside(mapToGlobal(pos));
        return;
    }
    // The stored move gets the whole offset since the press and the grid value read now from
    // m_grid.
    for (TMyComponent* c : m_selection)
        c->SetDeltaMove(delta.x(), delta.y(), m_grid());
    // m_moved stays set for the rest of the layer's life; nothing here clears it.
    m_moved = true;
    update();
    Q_EMIT controlsMoved();
}

void PlacementLayer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QPen pen(palette().color(QPalette::Highlight), 1, Qt::DashLine);
    p.setPen(pen);
    for (const TMyComponent* c : m_selection)
        if (c->instance())
            p.drawRect(boundsOf(c, true).adjusted(-2, -2, 1, 1));
}

// ---- the palette

TVeldProp::TVeldProp(AddressFile& file, QWidget* parent)
    : QDialog(parent, Qt::Tool), m_file(file), m_field(new QLabel(this)), m_type(new QLabel(this)),
      m_top(new QSpinBox(this)), m_left(new QSpinBox(this)), m_name(new QLineEdit(this)),
      m_captionPos(new QComboBox(this)),
      m_hidden(new QCheckBox(QStringLiteral("Niet op Bewerkscherm"), this)),
      m_queryHidden(new QCheckBox(QStringLiteral("Niet op Zoekscherm"), this)),
      m_fillNew(new QCheckBox(QStringLiteral("Invullen bij nieuw record"), this)),
      m_grid(new QSpinBox(this))
{
    setObjectName(QStringLiteral("TVeldProp"));
    setWindowTitle(QStringLiteral("Veldeigenschappen"));
    // Positions start at 1, matching the max(1, ...) used when SetKolnr shows and apply compares
    // them.
    m_top->setRange(1, 65535);
    m_left->setRange(1, 65535);
    m_grid->setRange(1, 99);
    m_grid->setToolTip(QStringLiteral("Raster"));
    m_name->setMaxLength(80);
    m_captionPos->addItems({QStringLiteral("Links"), QStringLiteral("Boven"),
                            QStringLiteral("Rechts"), QStringLiteral("Onder"),
                            QStringLiteral("Verbergen")});
    auto* align = new QPushButton(QStringLiteral("Uitlijnen..."), this);
    auto* order = new QPushButton(QStringLiteral("Volgorde..."), this);
    auto* line = new QPushButton(QStringLiteral("Lijn toevoegen"), this);
    auto* more = new QPushButton(QStringLiteral("Meer instellingen"), this);
    auto* shapes = new QMenu(line);
    // Each menu entry only emits its TMyBevel shape code through shapeRequested.
    const std::pair<const char*, int> shapeItems[] = {
        {"Horizontale Lijn", TMyBevel::HorizontalLine},
        {"Verticale Lijn", TMyBevel::VerticalLine},
        {"Rechthoek", TMyBevel::Rectangle}};
    for (const auto& [text, shape] : shapeItems)
        connect(shapes->addAction(QString::fromUtf8(text)), &QAction::triggered, this,
                [this, shape = shape] { Q_EMIT shapeRequested(shape); });
    line->setMenu(shapes);
    connect(more, &QPushButton::clicked, this, &TVeldProp::settingsRequested);
    m_fillNew->setToolTip(QStringLiteral("Datum of tijd van nu invullen in een nieuw record"));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Veld:"), m_field);
    form->addRow(QStringLiteral("Veldtype"), m_type);
    form->addRow(QStringLiteral("Top"), m_top);
    form->addRow(QStringLiteral("Links"), m_left);
    form->addRow(QStringLiteral("Veldnaam"), m_name);
    form->addRow(QStringLiteral("Naam positie"), m_captionPos);
    form->addRow(m_hidden);
    form->addRow(m_queryHidden);
    form->addRow(m_fillNew);
    form->addRow(QStringLiteral("Raster"), m_grid);
    auto* tools = new QHBoxLayout;
    tools->addWidget(align);
    tools->addWidget(order);
    form->addRow(tools);
    auto* moreTools = new QHBoxLayout;
    moreTools->addWidget(line);
    moreTools->addWidget(more);
    form->addRow(moreTools);

    // Top and left apply only when editing finishes, so typing a number does not move the controls
    // digit by digit; the boxes and the combo below apply at once.
    for (QSpinBox* box : {m_top, m_left})
        connect(box, &QSpinBox::editingFinished, this, &TVeldProp::apply);
    connect(m_name, &QLineEdit::editingFinished, this, &TVeldProp::apply);
    connect(m_captionPos, &QComboBox::currentIndexChanged, this, &TVeldProp::apply);
    connect(m_hidden, &QCheckBox::toggled, this, &TVeldProp::apply);
    connect(m_queryHidden, &QCheckBox::toggled, this, &TVeldProp::apply);
    connect(m_fillNew, &QCheckBox::toggled, this, &TVeldProp::apply);
    connect(align, &QPushButton::clicked, this, &TVeldProp::alignRequested);
    connect(order, &QPushButton::clicked, this, &TVeldProp::tabOrderRequested);
    // Starts with an empty selection: no field shown, the field inputs and positions disabled and
    // the new-record box hidden.
    SetKolnr({});
}

void TVeldProp::SetKolnr(const std::vector<TMyComponent*>& selection)
{
    // m_filling stops the signals fired by setting the inputs below from reaching apply as edits;
    // it is cleared on both return paths.
    m_filling = true;
    m_selection = selection;
    // Field inputs need exactly one selected control with a valid field number; several controls
    // share only top and left.
    const bool one = selection.size() == 1 && m_file.fields.isValid(selection.front()->FKolnr());
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_name, m_captionPos, m_hidden, m_queryHidden})
        w->setEnabled(one);
    const int oneType = one ? m_file.fields.at(selection.front()->FKolnr()).type() : -1;
    // The new-record box is shown only for field types 33 and 34; apply writes that option only
    // while the box is visible.
    m_fillNew->setVisible(oneType == 33 || oneType == 34);
    m_fillNew->setChecked(one &&
                          (m_file.options.GetOptie5(m_file.fields, selection.front()->FKolnr()) &
                           RecordEditor::kFillTodayNow));
    m_top->setEnabled(!selection.empty());
    m_left->setEnabled(!selection.empty());
    if (!one) {
        // Several controls show as a count, such as "3 Items geselecteerd", plus the first
        // control's position.
        m_field->setText(selection.empty() ? QString()
                                           : QString::number(selection.size()) +
                                                 QStringLiteral(" Items geselecteerd"));
        m_type->clear();
        m_name->clear();
        if (!selection.empty()) {
            m_top->setValue(std::max(1, selection.front()->GetYpos()));
            m_left->setValue(std::max(1, selection.front()->GetXpos()));
        }
        m_filling = false;
        return;
    }
    TMyComponent* c = selection.front();
    const int field = c->FKolnr();
    const FieldDef& d = m_file.fields.at(field);
    m_field->setText(AddressFile::withoutAccelerators(m_file.fieldName(field)));
    m_field->setToolTip(d.isGlobal() ? QStringLiteral("Algemeen Veld") : QString());
    QString type = fieldtypes::TypeName(d.type());
    if (fieldtypes::isTextLineType(d.type()) && d.width() > 0)
        type += QStringLiteral(" (%1)").arg(d.width());
    m_type->setText(type);
    m_top->setValue(std::max(1, c->GetYpos()));
    m_left->setValue(std::max(1, c->GetXpos()));
    m_name->setText(m_file.fieldName(field));
    // The stored caption position is clamped to the five combo entries, so a stored 7 shows as the
    // last entry.
    m_captionPos->setCurrentIndex(qBound(0, int(d.u8(FieldDef::CaptionPosOff)), 4));
    m_hidden->setChecked(d.flags1() & kHiddenBit);
    m_queryHidden->setChecked(d.u8(FieldDef::QueryFlagsOff) & kQueryHiddenBit);
    m_filling = false;
}

void TVeldProp::apply()
{
    // Ignores signals while SetKolnr fills the inputs and when nothing is selected.
    if (m_filling || m_selection.empty())
        return;
    TMyComponent* first = m_selection.front();
    // The typed position becomes an offset from the first control, and that offset moves every
    // selected control, so a multiple selection keeps its shape. The same max(1, ...) as in
    // SetKolnr gives an untouched box a zero offset. Example: first control at x 40, typed 60,
    // grid 8: each control gets SetDeltaMove(20, 0, 8).
    const int dx = m_left->value() - std::max(1, first->GetXpos());
    const int dy = m_top->value() - std::max(1, first->GetYpos());
    if (dx || dy)
        for (TMyComponent* c : m_selection)
            c->SetDeltaMove(dx, dy, m_grid->value());
    if (m_selection.size() == 1 && m_file.fields.isValid(first->FKolnr())) {
        const int field = first->FKolnr();
        FieldDef& d = m_file.fields.at(field);
        // An empty name is ignored and an unchanged one is not written again.
        if (!m_name->text().isEmpty() && m_name->text() != m_file.fieldName(field))
            m_file.setFieldName(field, m_name->text());
        d.setU8(FieldDef::CaptionPosOff, quint8(m_captionPos->currentIndex()));
        // Only the hidden bit changes; the other flag bits are kept.
        d.setU8(FieldDef::Flags1Off, quint8(m_hidden->isChecked() ? (d.flags1() | kHiddenBit)
                                                                  : (d.flags1() & ~kHiddenBit)));
        if (m_fillNew->isVisible()) {
            const int options = m_file.options.GetOptie5(m_file.fields, field);
            const int wanted = m_fillNew->isChecked() ? (options | RecordEditor::kFillTodayNow)
                                                      : (options & ~RecordEditor::kFillTodayNow);
            // Written only when the bit really changes; the file's next field key is passed to
            // SetOptie5 and then stored back through setNextFieldKey.
            if (wanted != options) {
                qint32 next = m_file.settings.nextFieldKey();
                m_file.options.SetOptie5(m_file.fields, next, field, wanted);
                m_file.settings.setNextFieldKey(next);
            }
        }
        const quint8 q = d.u8(FieldDef::QueryFlagsOff);
        d.setU8(
            FieldDef::QueryFlagsOff,
            quint8(m_queryHidden->isChecked() ? (q | kQueryHiddenBit) : (q & ~kQueryHiddenBit)));
    }
    // changed is emitted on every call that gets past the first test, even when no value differed.
    Q_EMIT changed();
}

// ---- alignment

TUitlyn::TUitlyn(QWidget* parent)
    : QDialog(parent), m_horizontal(new QComboBox(this)), m_vertical(new QComboBox(this)),
      m_ignore(new QCheckBox(QStringLiteral("Negeer veldnaam voor uitlijning"), this))
{
    setObjectName(QStringLiteral("TUitlyn"));
    setWindowTitle(QStringLiteral("Uitlijnen"));
    m_horizontal->addItems({QStringLiteral("Geen"), QStringLiteral("Linkerzijde"),
                            QStringLiteral("Centreren"), QStringLiteral("Rechterzijde"),
                            QStringLiteral("Gelijke afstanden"),
                            QStringLiteral("Centreer op scherm")});
    m_vertical->addItems({QStringLiteral("Geen"), QStringLiteral("Bovenzijde"),
                          QStringLiteral("Centreren"), QStringLiteral("Onderzijde"),
                          QStringLiteral("Gelijke afstanden"),
                          QStringLiteral("Centreer op scherm")});
    // Captions are left out of the alignment by default.
    m_ignore->setChecked(true);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Annuleren"), QDialogButtonBox::RejectRole);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Horizontaal"), m_horizontal);
    form->addRow(QStringLiteral("Verticaal"), m_vertical);
    form->addRow(m_ignore);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

alignment::Horizontal TUitlyn::horizontal() const
{
    // The combo index is cast straight to the enum, so the entry order has to follow
    // alignment::Horizontal; the same holds for the vertical list.
    return alignment::Horizontal(m_horizontal->currentIndex());
}

alignment::Vertical TUitlyn::vertical() const
{
    return alignment::Vertical(m_vertical->currentIndex());
}

bool TUitlyn::ignoreCaptions() const
{
    return m_ignore->isChecked();
}

void TUitlyn::setChoices(alignment::Horizontal h, alignment::Vertical v)
{
    m_horizontal->setCurrentIndex(h);
    m_vertical->setCurrentIndex(v);
}

void TUitlyn::apply(const std::vector<TMyComponent*>& selection, alignment::Horizontal h,
                    alignment::Vertical v, bool ignoreCaptions, const QSize& client)
{
    std::vector<QRect> bounds;
    for (const TMyComponent* c : selection)
        bounds.push_back(PlacementLayer::boundsOf(c, !ignoreCaptions));
    // The result is read as one offset per control, in selection order, indexed in parallel below.
    const std::vector<QPoint> moves = alignment::moves(bounds, h, v, client);
    for (size_t i = 0; i < selection.size(); ++i) {
        TMyComponent* c = selection[i];
        const int x = c->GetXpos() + moves[i].x();
        const int y = c->GetYpos() + moves[i].y();
        // The new position is set both as stored position and on screen; a negative result becomes
        // 1, so x 10 with offset -25 gives 1.
        c->SetXpos(x < 0 ? 1 : x);
        c->SetYpos(y < 0 ? 1 : y);
        c->SetTopLeft(x < 0 ? 1 : x, y < 0 ? 1 : y);
    }
}
