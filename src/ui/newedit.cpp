/*
 * Shows one record's fields as controls laid out by the file's stored positions, either for
 * editing a record (non-modal) or for filling in a query (application-modal). setContext binds the
 * file, editor, asker and grid, and must come first: Open returns at once without them. Open
 * builds the screen (tab pages, free labels, bevels, field controls, keyboard order, backgrounds),
 * fills it with SetEditText, installs an application-wide event filter and focuses a starting
 * field. Edits flow back through valueCommitted, which refreshes dependent controls, the grid row
 * and the Undo action. The flags m_open, invullen and MayEindEdit keep filling, committing and
 * closing from running into each other, and closeEvent commits and tears everything down.
 */
#include "newedit.h"
#include "mymessage.h"
#include "newedit_p.h"

#include "core/addressfile.h"
#include "core/dosdatetime.h"
#include "edit/editlayout.h"
#include "edit/recordedit.h"
#include "recordgrid.h"
#include "recordgridmodel.h"
#include "search/simplesearch.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMargins>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

using namespace neweditdetail;

namespace neweditdetail {

// Reads "$hex", "0x"-prefixed hex or a decimal number and passes it to colourFromStored; any other
// text is looked up case-insensitively in the name table. Hex is parsed unsigned and cast, so a
// value with the top bit set keeps its bits as a negative qint32. For example, "$FF" parses to
// 255, and "clred" matches the "clRed" entry.
QColor colourFromName(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return {};
    bool ok = false;
    qint32 value = 0;
    if (n.startsWith(u'$'))
        value = qint32(n.mid(1).toUInt(&ok, 16));
    else if (n.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = qint32(n.mid(2).toUInt(&ok, 16));
    else
        value = n.toInt(&ok);
    // A failed number parse is not an error: the text may still be one of the names below.
    if (ok)
        return colourFromStored(value);
    static const struct
    {
        const char* name;
        qint32 value;
    } named[] = {
        {"clBlack", 0x000000},
        {"clMaroon", 0x000080},
        {"clGreen", 0x008000},
        {"clOlive", 0x008080},
        {"clNavy", 0x800000},
        {"clPurple", 0x800080},
        {"clTeal", 0x808000},
        {"clGray", 0x808080},
        {"clSilver", 0xC0C0C0},
        {"clRed", 0x0000FF},
        {"clLime", 0x00FF00},
        {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000},
        {"clFuchsia", 0xFF00FF},
        {"clAqua", 0xFFFF00},
        {"clWhite", 0xFFFFFF},
        {"clMoneyGreen", 0xC0DCC0},
        {"clSkyBlue", 0xF0CAA6},
        {"clCream", 0xF0FBFF},
        {"clMedGray", 0xA4A0A0},
        {"clWindow", qint32(0x80000005)},
        {"clBtnFace", qint32(0x8000000F)},
    };
    for (const auto& c : named)
        if (n.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return colourFromStored(c.value);
    // Both empty and unknown text end here with an invalid QColor, which applyBackgrounds reads as
    // "no colour of its own".
    return {};
}

} // namespace neweditdetail

// Builds a tool window with the toolbar on top and two areas below sharing the stretch: the plain
// scroll area and the tab widget. buildPages makes only one of them visible, depending on whether
// the file defines pages.
TNewEdit::TNewEdit(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setWindowTitle(QStringLiteral("Bewerken"));
    // A message about a field shows below the field's control.
    TMyMessage::placeMessagesNearFocusIn(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("recordToolBar"));
    layout->addWidget(m_toolBar);
    m_plain = new QScrollArea(this);
    m_plain->setObjectName(QStringLiteral("sBox"));
    m_plain->setFrameShape(QFrame::NoFrame);
    m_plain->setWidgetResizable(true);
    // Controls that belong to no page are parented to this contents widget.
    m_plain->setWidget(new QWidget);
    layout->addWidget(m_plain, 1);
    m_tabs = new QTabWidget(this);
    m_tabs->hide();
    layout->addWidget(m_tabs, 1);
    m_fitTimer = new QTimer(this);
    m_fitTimer->setSingleShot(true);
    // Single-shot, so fitWindow runs once per start; Open starts it 200 ms after the first opening
    // only.
    connect(m_fitTimer, &QTimer::timeout, this, &TNewEdit::fitWindow);
    buildToolBar();
    resize(560, 420);
}

TNewEdit::~TNewEdit()
{
    // Undoes the application-wide filter that Open installs, before the controls are deleted.
    qApp->removeEventFilter(this);
    destroyControls();
}

// Rebinds the screen to another file or editor. An open screen whose file changes, or becomes
// null, is closed first. The grid's currentRecordChanged is moved from the old grid to the new
// one.
void TNewEdit::setContext(AddressFile* file, RecordEditor* editor, MessageAsker* asker,
                          RecordGrid* grid)
{
    if (m_grid)
        disconnect(m_grid, nullptr, this, nullptr);
    if (m_open && (file != m_file || !file)) {
        // The controls belong to the old file: drop them without committing.
        MayEindEdit = false;
        m_file = nullptr;
        close();
    }
    m_file = file;
    m_editor = editor;
    m_asker = asker;
    m_grid = grid;
    m_selection.reset();
    if (m_grid)
        connect(m_grid, &RecordGrid::currentRecordChanged, this, &TNewEdit::gridRecordChanged);
}

bool TNewEdit::isEditMode() const
{
    return FBewerken;
}

// Opening in the mode already open only brings the window forward. Opening in the other mode first
// closes the window, which commits through closeEvent, and then rebuilds everything. The font
// takes the file's family and its point size when that is above 5, else 8; a stored size of 4, for
// example, gives 8.
void TNewEdit::Open(bool Bewerk)
{
    if (!m_file || !m_editor || !m_asker)
        return;
    if (m_open) {
        if (Bewerk == FBewerken) {
            raise();
            activateWindow();
            return;
        }
        close();
    }
    // The query form may be asked to start over the whole file.
    if (!Bewerk && searchopen::cancelFilterOnOpen(*m_file, searchopen::kQueryFormCancelsFilter))
        Q_EMIT filterApplied();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool sizeRestored = restoreSize();
    const FontRecord editFont = m_file->settings.editFont();
    QFont font = QApplication::font();
    if (!editFont.name().isEmpty())
        font.setFamily(editFont.name());
    // Stored positions are pixels laid out around the form's 8-point font; the desktop's
    // larger default font would make fields run into their neighbours.
    font.setPointSize(editFont.pointSize() > 5 ? editFont.pointSize() : 8);
    setFont(font);

    // The mode and the edit flags are set before buildScreen, because startingField, control
    // creation and SetEditText all read them.
    FBewerken = Bewerk;
    MoveON = false;
    CurKol = 0;
    invullen = true;
    MayEindEdit = true;
    m_closing = false;
    m_shownReadOnly = false;
    m_selection.reset();
    setWindowTitle(Bewerk ? QStringLiteral("Bewerken") : QStringLiteral("Selecteren / Zoeken"));
    // The modality of a shown window must not change: the application would stay blocked
    // by a window it no longer counts as modal once that is hidden.
    if (isVisible())
        hide();
    // Editing leaves the rest of the program usable, while the query form blocks it until closed.
    setWindowModality(Bewerk ? Qt::NonModal : Qt::ApplicationModal);
    setWindowFlag(Qt::WindowStaysOnTopHint, Bewerk && m_options.alwaysOnTop);
    applyToolBarMode();
    // Worked out before buildScreen so that this field's control is created, and placed, first.
    const int start = startingField();
    buildScreen(start);
    m_open = true;
    // Application-wide so that key presses, context menus, drops and caption clicks on any child
    // control reach eventFilter.
    qApp->installEventFilter(this);
    QApplication::restoreOverrideCursor();
    // WA_Moved is unset until the window has been given a position, so only an unplaced window is
    // put at the main window's top-left plus kFirstOffset.
    if (!testAttribute(Qt::WA_Moved) && parentWidget()) {
        // The first time the screen opens over its main window, not where the window manager
        // finds room (which may be the bottom edge of the screen).
        const QRect main = parentWidget()->window()->geometry();
        setGeometry(QRect(main.topLeft() + kFirstOffset, size()));
    }
    keepOnScreen();
    show();
    raise();
    activateWindow();
    // The frame is known once the window manager has framed the window: check again then.
    for (const int ms : {0, kFrameKnownMs})
        QTimer::singleShot(ms, this, [this] {
            if (m_open)
                keepOnScreen();
        });
    // m_fitted is never reset here, so the automatic fit happens at most once in this object's
    // life.
    if (!m_fitted) {
        m_fitted = true;
        // A size the user left the window at wins over the fit to the controls.
        if (!sizeRestored)
            m_fitTimer->start(200);
    }
    // With start 0, CurKol has just been set to 0, so FocusVeld normally falls back to the first
    // focusable control in keyboard order.
    FocusVeld(start);
}

// Reads the edit options from two settings bytes. For example, an edit byte of 0x81 has 2 in bits
// 6..7 and bit 0 set, giving escCloses and newRecordAfterLast. A byte of 0x01 gives only
// newRecordAfterLast.
TNewEdit::Options TNewEdit::Options::ofFile(const AddressFile& file)
{
    // Byte 4: bits 6..7 how the screen closes (0 not by a key, 1 with Esc, 2 automatically,
    // which closes on Esc as well), bit 0x01 a new record after the last one on PgDn; byte
    // 24 bit 0x02: the screen starts in the grid's column.
    constexpr int kEditByte = 4;
    constexpr quint8 kNewAfterLast = 0x01;
    constexpr int kLookByte = 24;
    constexpr quint8 kFollowGrid = 0x02;
    const quint8 edit = file.settings.u8(kEditByte);
    Options options;
    // Nonzero covers both 1 (Esc) and 2 (automatic), since automatic closing also closes on Esc.
    options.escCloses = (edit >> 6) != 0;
    options.newRecordAfterLast = edit & kNewAfterLast;
    options.followGridColumn = file.settings.u8(kLookByte) & kFollowGrid;
    return options;
}

// Returns the field of the grid's current column, but only in edit mode with followGridColumn set
// and a grid present. The answer is 0 when there is no valid current index, the field is hidden on
// the edit screen, or it is of an automatic type. 0 tells buildScreen to choose the field by tab
// order.
int TNewEdit::startingField() const
{
    if (!FBewerken || !m_options.followGridColumn || !m_grid)
        return 0;
    const QModelIndex current = m_grid->view() ? m_grid->view()->currentIndex() : QModelIndex();
    const int field =
        current.isValid() ? m_grid->gridModel()->columns().fieldOf(current.column()) : 0;
    if (!m_file->fields.isValid(field))
        return 0;
    const FieldDef& d = m_file->fields.at(field);
    if (hiddenOnEdit(d) || isAutomaticType(d.type()))
        return 0;
    return field;
}

// Rebuilds every control for the current mode. In edit mode the record is the grid's current one,
// falling back to the record of row 1, or -1 for an empty file. The query form always uses record
// 0, the one valueCommitted reads criteria from. Free labels 1..29 and bevels 1..30 are kept only
// when their maker returns one.
void TNewEdit::buildScreen(int startField)
{
    destroyControls();
    // Positions stored at another screen resolution are brought to this one first.
    editlayout::rescaleToScreen(*m_file, logicalDpiY());
    if (FBewerken) {
        Rij = m_grid ? m_grid->currentIndex() : -1;
        if (!m_file->records.isRecord(Rij))
            Rij = m_file->records.recordCount() > 0 ? m_file->records.RowToIndex(1) : -1;
    } else {
        Rij = 0;
    }
    buildPages();

    const int mode = FBewerken ? editmode::kEdit : editmode::kQuery;
    for (int n = 1; n <= 29; ++n)
        if (TMyFreeLabel* label = makeFreeLabel(*this, n, mode, this))
            m_extras.push_back(label);
    for (int n = 1; n <= 30; ++n)
        if (TMyBevel* bevel = makeBevel(*this, n, mode, this))
            m_extras.push_back(bevel);

    const FieldTable& fields = m_file->fields;
    // Edit mode asks for a control for every field, though makeFieldControl may still return none;
    // the query form skips fields hidden on query.
    auto created = [&](int f) {
        const FieldDef& d = fields.at(f);
        return FBewerken || !hiddenOnQuery(d);
    };
    // With no start given, the field with the lowest tab order from 1 to 100 wins, leaving out
    // automatic types. Ties keep the lower field number because the test is strict. For example,
    // field 3 with order 5 and field 7 with order 2 gives field 7.
    if (startField <= 0) {
        int best = 101;
        for (int f = 1; f <= fields.count(); ++f) {
            const FieldDef& d = fields.at(f);
            const int order = d.u8(FieldDef::TabOrderOff);
            if (order > 0 && order < best && created(f) && !isAutomaticType(d.type())) {
                best = order;
                startField = f;
            }
        }
    }
    // Created first because placeDefault stacks unpositioned controls below those already placed,
    // so the starting field takes the top slot.
    if (fields.isValid(startField) && created(startField))
        createControl(startField);
    for (int f = 1; f <= fields.count(); ++f)
        if (f != startField && created(f))
            createControl(f);

    // Bevels go behind the controls so they frame them instead of covering them.
    for (TMyComponent* extra : m_extras)
        if (extra->isType() == TMy_Ctrls::My_Bevel && extra->instance())
            extra->instance()->lower();
    applyKeyboardOrder();
    applyBackgrounds();
    buildBackgroundPicture();
    // In edit mode an empty file gives Rij -1, which SetEditText ignores, leaving the controls
    // unfilled.
    SetEditText(Rij);
}

// Rebuilds the tab pages from the "sTBB" tab list. Old page widgets are deleted later, once
// control returns to the event loop. A page is left out when the low nibble of its "TBB" part 1 is
// 1 (never shown), 2 in the query form (edit only) or 3 in edit mode (query only). Part 0 holds
// "caption;tooltip".
void TNewEdit::buildPages()
{
    m_pages.clear();
    while (m_tabs->count() > 0) {
        QWidget* page = m_tabs->widget(0);
        m_tabs->removeTab(0);
        page->deleteLater();
    }
    const TabList list = readTabList(m_file->options.value(QStringLiteral("sTBB"), 0));
    for (int tab : list.tabs) {
        const QString entry = m_file->options.value(QStringLiteral("TBB"), tab);
        if (entry.isEmpty())
            continue;
        const int visibility = m_file->options.part(QStringLiteral("TBB"), tab, 1).toInt() & 0x0F;
        if (visibility == 1 || (visibility == 2 && !FBewerken) || (visibility == 3 && FBewerken))
            continue;
        const QStringList caption = m_file->options.part(QStringLiteral("TBB"), tab, 0).split(u';');
        auto* box = new QScrollArea;
        box->setObjectName(QStringLiteral("sBox%1").arg(tab));
        box->setFrameShape(QFrame::NoFrame);
        box->setWidgetResizable(true);
        box->setWidget(new QWidget);
        box->setToolTip(caption.value(0) + u'|');
        Page page;
        page.tabNumber = tab;
        page.box = box;
        page.caption = caption.value(0);
        const int index = m_tabs->addTab(box, page.caption);
        m_tabs->setTabToolTip(index, caption.value(1));
        m_pages.push_back(page);
    }
    const bool paged = !m_pages.empty();
    m_tabs->setProperty("tabOptions", list.option);
    static constexpr QTabWidget::TabPosition positions[] = {QTabWidget::North, QTabWidget::South,
                                                            QTabWidget::West, QTabWidget::East};
    // Only the low nibble of the option picks the side, taken modulo 4; for example 6 gives 2,
    // which is West.
    m_tabs->setTabPosition(positions[(list.option & 0x0F) % 4]);
    m_tabs->setVisible(paged);
    m_plain->setVisible(!paged);
    if (paged)
        m_tabs->setCurrentIndex(0);
}

// Chooses which contents widget a field's control lives on. Without pages everything goes on the
// plain form, and an invalid field goes on the active page. Otherwise the control goes on the
// first page whose "TSC" placement list holds the field's key. If no list has it and the first
// page's list is empty, the first page takes it, so a file without lists puts all fields on page
// one.
QWidget* TNewEdit::parentFor(int field)
{
    if (m_pages.empty() || !m_file)
        return m_plain->widget();
    if (!m_file->fields.isValid(field))
        return ActiveScrollBox()->widget();
    const qint32 key = m_file->fields.at(field).key();
    for (const Page& page : m_pages) {
        const QStringList items =
            placementItems(m_file->options.value(QStringLiteral("TSC"), page.tabNumber));
        if (placementListsKey(items, key))
            return page.box->widget();
    }
    const QStringList first =
        placementItems(m_file->options.value(QStringLiteral("TSC"), m_pages.front().tabNumber));
    if (first.isEmpty())
        return m_pages.front().box->widget();
    // Listed on no page shown: kept off screen on the hidden plain form.
    return m_plain->widget();
}

// makeFieldControl may return nullptr for a field that gets no control. The control's open request
// is passed on with the record index currently shown. The widget and its caption are moved to the
// chosen page together, so they stay side by side.
void TNewEdit::createControl(int field)
{
    TMyComponent* control =
        makeFieldControl(*this, field, FBewerken ? editmode::kEdit : editmode::kQuery, this);
    if (!control)
        return;
    m_controls.push_back(control);
    connect(control, &TMyComponent::openRequested, this,
            [this](int f) { Q_EMIT sideFileRequested(shownIndex(), f); });
    if (QWidget* w = control->instance()) {
        QWidget* parent = parentFor(field);
        if (w->parentWidget() != parent) {
            w->setParent(parent);
            if (control->caption())
                control->caption()->setParent(parent);
        }
    }
    placeDefault(control);
    control->SetActiveMode(true);
}

// A field with both a stored x and a stored y above 0 keeps the position its control gave itself.
// For any other field a target is chosen once and kept in the "defaultPosition" property. A
// control that already stands at kDefaultX, or at a positive y on the kDefaultGrid grid, keeps
// where it stands. Otherwise y goes one text line below the lowest sibling on the same parent,
// snapped to the grid. For example, a lowest bottom of 70 with 16-pixel text gives snapToGrid(86,
// kDefaultGrid), and kDefaultGrid itself when there is no sibling.
void TNewEdit::placeDefault(TMyComponent* control)
{
    QWidget* w = control->instance();
    const int field = control->FKolnr();
    if (!w || !m_file->fields.isValid(field))
        return;
    const FieldDef& d = m_file->fields.at(field);
    int x = d.u16(FieldDef::PosXOff);
    int y = d.u16(FieldDef::PosYOff);
    if (x > 0 && y > 0)
        return;
    // A default position is chosen once per opening: re-binding the control for another
    // record must not move it below the controls placed after it.
    const QVariant placed = w->property("defaultPosition");
    QPoint target;
    if (placed.isValid()) {
        target = placed.toPoint();
    } else {
        const bool controlPlacedIt =
            (x > 0 || w->x() == kDefaultX) && (y > 0 || (w->y() > 0 && w->y() % kDefaultGrid == 0));
        if (controlPlacedIt) {
            target = w->pos();
        } else {
            if (x <= 0)
                x = kDefaultX;
            if (y <= 0) {
                const int textHeight = fontMetrics().height();
                int lowest = -1;
                for (TMyComponent* other : m_controls) {
                    QWidget* ow = other->instance();
                    if (other == control || !ow || ow->parentWidget() != w->parentWidget())
                        continue;
                    lowest = std::max(lowest, ow->y() + ow->height() + textHeight);
                }
                y = lowest < 0 ? kDefaultGrid : snapToGrid(lowest, kDefaultGrid);
            }
            target = QPoint(x, y);
        }
        w->setProperty("defaultPosition", target);
    }
    if (w->pos() == target)
        return;
    // The control is asked to move first; if it did not reach the target, the widget is moved
    // directly and the caption is shifted by the same delta.
    control->SetTopLeft(target.x(), target.y());
    if (w->pos() != target) {
        // The caption follows the control by the same distance.
        const QPoint delta = target - w->pos();
        w->move(target);
        if (QLabel* caption = control->caption())
            caption->move(caption->pos() + delta);
    }
}

// Sorts controls by tab number (0 on the plain form), then by stored tab order (field number when
// 0), then by reading position y * parentWidth + x, then by creation index. For example, with a
// width of 500, (20,40) gives 20020 and (300,30) gives 15300, so the second comes first. Qt's tab
// chain links only controls on the same page, while m_order keeps the full order for FocusVeld and
// focusNextControl.
void TNewEdit::applyKeyboardOrder()
{
    using Key = std::tuple<int, int, qint64, int>;
    std::vector<std::pair<Key, TMyComponent*>> keys;
    for (size_t i = 0; i < m_controls.size(); ++i) {
        TMyComponent* c = m_controls[i];
        QWidget* w = c->instance();
        if (!w)
            continue;
        const int page = pageOfWidget(w);
        const int tab = page >= 0 ? m_pages[size_t(page)].tabNumber : 0;
        const int field = c->FKolnr();
        int order = m_file->fields.at(field).u8(FieldDef::TabOrderOff);
        if (order == 0)
            order = field;
        const qint64 width = w->parentWidget() ? w->parentWidget()->width() : this->width();
        keys.push_back({Key{tab, order, width * w->y() + w->x(), int(i)}, c});
    }
    std::sort(keys.begin(), keys.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    m_order.clear();
    QWidget* previous = nullptr;
    int previousTab = -1;
    for (const auto& [key, c] : keys) {
        m_order.push_back(c);
        QWidget* w = c->instance();
        if (previous && std::get<0>(key) == previousTab)
            QWidget::setTabOrder(previous, w);
        previous = w;
        previousTab = std::get<0>(key);
    }
}

// The plain form takes its colour from "BSO" entry 1 part 0, and each page from part 2 of its
// "TBB" entry. An invalid colour turns off auto-fill and copies the scroll area's own window
// colour.
void TNewEdit::applyBackgrounds()
{
    auto paint = [](QScrollArea* box, const QColor& colour) {
        QWidget* contents = box->widget();
        contents->setAutoFillBackground(colour.isValid());
        QPalette pal = contents->palette();
        pal.setColor(QPalette::Window,
                     colour.isValid() ? colour : box->palette().color(QPalette::Window));
        contents->setPalette(pal);
    };
    paint(m_plain, colourFromName(m_file->options.part(QStringLiteral("BSO"), 1, 0)));
    for (const Page& page : m_pages)
        paint(page.box,
              colourFromName(m_file->options.part(QStringLiteral("TBB"), page.tabNumber, 2)));
    // The scroll areas scroll over the whole form.
    auto fitContents = [](QScrollArea* box) {
        QWidget* contents = box->widget();
        const QRect used = contents->childrenRect();
        contents->setMinimumSize(used.right() + 6, used.bottom() + 6);
    };
    fitContents(m_plain);
    for (const Page& page : m_pages)
        fitContents(page.box);
}

// Returns the index in m_pages, or -1 for a widget on the plain form or outside any page.
int TNewEdit::pageOfWidget(const QWidget* widget) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].box->widget()->isAncestorOf(widget))
            return int(i);
    return -1;
}

int TNewEdit::pageCount() const
{
    return int(m_pages.size());
}

QString TNewEdit::pageCaption(int page) const
{
    return page >= 0 && page < m_tabs->count() ? m_tabs->tabText(page) : QString();
}

// A negative page means the current tab; an out-of-range page, or a file without pages, gives the
// plain form.
QScrollArea* TNewEdit::ActiveScrollBox(int page) const
{
    if (m_pages.empty())
        return m_plain;
    if (page < 0)
        page = m_tabs->currentIndex();
    return page >= 0 && page < int(m_pages.size()) ? m_pages[size_t(page)].box : m_plain;
}

// Captions are rebuilt from the stored text each time, so the data mark is never added twice. The
// mark is left off when the tab options carry kNoDataMarkBit.
void TNewEdit::updatePageCaptions()
{
    const bool mark = !(m_tabs->property("tabOptions").toInt() & kNoDataMarkBit);
    for (size_t i = 0; i < m_pages.size(); ++i) {
        const Page& page = m_pages[i];
        const QString caption = expandedCaption(page.caption);
        m_tabs->setTabText(int(i), mark && page.hasData ? caption + kDataMark : caption);
    }
}

void TNewEdit::destroyControls()
{
    // QPointer yields null for a label already deleted, and deleting null does nothing.
    for (const QPointer<QLabel>& label : m_backgrounds)
        delete label.data();
    m_backgrounds.clear();
    // m_order holds the same pointers as m_controls, so it is emptied before they are deleted.
    m_order.clear();
    for (TMyComponent* c : m_controls)
        delete c;
    m_controls.clear();
    for (TMyComponent* c : m_extras)
        delete c;
    m_extras.clear();
}

TMyComponent* TNewEdit::FindControl(int field) const
{
    for (TMyComponent* c : m_controls)
        if (c->FKolnr() == field)
            return c;
    return nullptr;
}

// Value is not used. Every control is rebound with field -1 and works out its own state, in
// placement mode while MoveON is set; placeDefault then restores any default position.
void TNewEdit::InitReadOnly(bool Value)
{
    Q_UNUSED(Value);
    if (!m_file || !FBewerken)
        return;
    applyToolBarMode();
    // Each control works out its own read-only state for the record shown.
    for (TMyComponent* c : m_controls) {
        c->SetKolnr(-1, MoveON ? editmode::kPlacement : editmode::kEdit);
        placeDefault(c);
    }
}

// invullen is false during filling, so a nested call made while controls are being set returns at
// once. Controls are fully rebound when the record's read-only state changed since the last fill,
// or when the field is a master field; otherwise only their value is set. A page is marked as
// holding data when a field on it is non-empty, or, in the query form, has the criterion bit.
void TNewEdit::SetEditText(int Rec)
{
    if (!invullen || !m_file || Rec < 0 || Rec >= m_file->records.count())
        return;
    invullen = false;
    for (Page& page : m_pages)
        page.hasData = false;
    const bool readOnly = FBewerken && m_editor && m_editor->isRecordReadOnly(Rec);
    const bool readOnlyChanged = readOnly != m_shownReadOnly;
    Rij = Rec;
    const TGegevens& rec = m_file->records.RecordAt(Rec);
    for (TMyComponent* c : m_controls) {
        const int field = c->FKolnr();
        if (!m_file->fields.isValid(field))
            continue;
        const FieldDef& d = m_file->fields.at(field);
        if (FBewerken && (readOnlyChanged || d.isMasterField())) {
            c->SetKolnr(-1, MoveON ? editmode::kPlacement : editmode::kEdit);
            placeDefault(c);
            c->SetActiveMode(true);
        } else {
            c->SetEditText(Rec);
        }
        const bool filled = FBewerken ? !rec.VeldLeeg(field, 0)
                                      : ((d.flags1() & kCriterionBit) || !rec.VeldLeeg(field, 0));
        const int page = c->instance() ? pageOfWidget(c->instance()) : -1;
        if (filled && page >= 0)
            m_pages[size_t(page)].hasData = true;
    }
    m_shownReadOnly = readOnly;
    applyRules(Rec);
    invullen = true;
    MayEindEdit = true;
    updatePageCaptions();
    if (QAction* undo = action(Command::Undo))
        undo->setEnabled(m_editor && !m_editor->undo().isEmpty());
    updateReadOnlySwitch();
}

// Every control commits its value through MyOnExit. Afterwards MayEindEdit stays true only when
// ForceEind is set, so later calls do nothing until SetEditText, valueCommitted or controlFocused
// arm it again.
void TNewEdit::EindEdit(bool ForceEind)
{
    if (!MayEindEdit || !m_open || !m_file)
        return;
    for (TMyComponent* c : m_controls)
        (void)c->MyOnExit();
    MayEindEdit = ForceEind;
}

// V > 0 names the field to focus; otherwise the last focused field CurKol is used. When that
// control is missing or not visible, the first control in keyboard order that is visible, editable
// and focusable is used instead. The page is switched and scrolled to first; if the control passes
// focus to a child, the isAncestorOf test accepts that.
void TNewEdit::FocusVeld(int V)
{
    const int field = V > 0 ? V : CurKol;
    TMyComponent* control = FindControl(field);
    if (!control || !control->instance() || !control->instance()->isVisible()) {
        control = nullptr;
        for (TMyComponent* c : m_order)
            if (c->instance() && c->instance()->isVisibleTo(this) && c->CanEdit() &&
                c->instance()->focusPolicy() != Qt::NoFocus) {
                control = c;
                break;
            }
    }
    if (!control || !control->instance())
        return;
    QWidget* w = control->instance();
    const int page = pageOfWidget(w);
    if (page >= 0)
        m_tabs->setCurrentIndex(page);
    if (QScrollArea* box = ActiveScrollBox(page))
        box->ensureWidgetVisible(w);
    control->SetFocus();
    if (!w->hasFocus() && !w->isAncestorOf(QApplication::focusWidget()))
        w->setFocus(Qt::OtherFocusReason);
    CurKol = control->FKolnr();
}

// In the query form only the page marks are recomputed, from query record 0. In edit mode,
// controls of automatic types and controls whose auto-fill source is the changed field are
// re-shown. The grid row is refreshed only when rowOfIndex gives a row above 0, and fileChanged
// follows.
void TNewEdit::valueCommitted(int recordIndex, int field)
{
    MayEindEdit = true;
    if (!FBewerken) {
        // Only the page marks change; the values stay as typed.
        for (Page& page : m_pages)
            page.hasData = false;
        const TGegevens& rec = m_file->records.RecordAt(0);
        for (TMyComponent* c : m_controls) {
            const int f = c->FKolnr();
            const int page = c->instance() ? pageOfWidget(c->instance()) : -1;
            if (page >= 0 && m_file->fields.isValid(f) &&
                ((m_file->fields.at(f).flags1() & kCriterionBit) || !rec.VeldLeeg(f, 0)))
                m_pages[size_t(page)].hasData = true;
        }
        updatePageCaptions();
        return;
    }
    // The stamps and formulas of the record follow the change, and so do the fields its
    // auto-fill rules may have filled.
    for (TMyComponent* c : m_controls)
        if (c != FindControl(field) && m_file->fields.isValid(c->FKolnr()) &&
            (isAutomaticType(m_file->fields.at(c->FKolnr()).type()) ||
             m_file->fields.at(c->FKolnr()).u8(FieldDef::AutoFillFieldOff) == field))
            c->SetEditText(Rij);
    const int row = rowOfIndex(recordIndex);
    if (m_grid && row > 0)
        m_grid->refreshRow(row);
    if (QAction* undo = action(Command::Undo))
        undo->setEnabled(m_editor && !m_editor->undo().isEmpty());
    Q_EMIT fileChanged();
}

// A control taking focus becomes the current field and arms EindEdit again.
void TNewEdit::controlFocused(int field)
{
    if (field > 0)
        CurKol = field;
    MayEindEdit = true;
}

// Sizes the window to the visible controls and captions of the active area, plus 5 pixels and the
// toolbar, with the tab bar and 8 pixels added when there are pages. The width is at least the
// toolbar's. For example, right 400 and bottom 300 with a 28-pixel toolbar and no pages give 405
// by 333, then keepOnScreen.
void TNewEdit::fitWindow()
{
    if (!m_open)
        return;
    QScrollArea* box = ActiveScrollBox();
    box->horizontalScrollBar()->setValue(0);
    box->verticalScrollBar()->setValue(0);
    int right = 0;
    int bottom = 0;
    auto grow = [&](QWidget* w) {
        if (!w || !w->isVisibleTo(this) || pageOfWidget(w) != pageOfWidget(box->widget()))
            return;
        right = std::max(right, w->x() + w->width());
        bottom = std::max(bottom, w->y() + w->height());
    };
    for (TMyComponent* c : m_controls) {
        if (c->instance() && box->widget()->isAncestorOf(c->instance())) {
            grow(c->instance());
            grow(c->caption());
        }
    }
    int chrome = m_toolBar->sizeHint().height();
    if (!m_pages.empty())
        chrome += m_tabs->tabBar()->sizeHint().height() + 8;
    const int minWidth = m_toolBar->sizeHint().width();
    QSize size(std::max(right + 5, minWidth), bottom + 5 + chrome);
    resize(size);
    keepOnScreen();
}

// The screen under the frame's centre; a window off every screen falls back to its parent's
// screen, then to its own.
QScreen* TNewEdit::shownScreen() const
{
    if (QScreen* s = QGuiApplication::screenAt(frameGeometry().center()))
        return s;
    if (parentWidget())
        return parentWidget()->screen();
    return screen();
}

// Measured frame margins are stored in m_frame while the frame differs from the client, and
// kAssumedFrame is used until then. The size is bounded to the room but kept at least 100x60.
// Right and bottom are pushed in before left and top, so a window larger than the room keeps its
// top-left visible. For example, a room reaching right() 1919 and a 400-wide client at x 1800 move
// to left 1520.
void TNewEdit::keepOnScreen()
{
    const QScreen* s = shownScreen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    // The frame is known while the window is shown; a hidden window uses the frame it had.
    const QRect client = geometry();
    const QRect frame = frameGeometry();
    if (frame != client)
        m_frame = QMargins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    const QMargins margins = m_frame.isNull() ? kAssumedFrame : m_frame;
    const QRect room = area.marginsRemoved(margins);
    QRect target(client.topLeft(), client.size().boundedTo(room.size()).expandedTo(QSize(100, 60)));
    if (target.right() > room.right())
        target.moveRight(room.right());
    if (target.bottom() > room.bottom())
        target.moveBottom(room.bottom());
    target.moveLeft(std::max(target.left(), room.left()));
    target.moveTop(std::max(target.top(), room.top()));
    // The client area is placed, not the frame: a hidden window's frame position is not
    // reliable on every window manager.
    if (target != client)
        setGeometry(target);
}

// m_closing stops changeEvent from committing a second time when the window deactivates while
// closing. m_open goes false before teardown, so the delayed keepOnScreen calls and the event
// filter stop acting. The state is reset to edit mode with no record and no current field.
void TNewEdit::closeEvent(QCloseEvent* event)
{
    if (m_open) {
        rememberSize();
        m_closing = true;
        EindEdit(true);
        m_open = false;
        qApp->removeEventFilter(this);
        m_fitTimer->stop();
        destroyControls();
        m_pages.clear();
        while (m_tabs->count() > 0) {
            QWidget* page = m_tabs->widget(0);
            m_tabs->removeTab(0);
            page->deleteLater();
        }
        Rij = -1;
        CurKol = 0;
        FBewerken = true;
        MoveON = false;
        m_closing = false;
        QWidget::closeEvent(event);
        Q_EMIT closed();
        return;
    }
    QWidget::closeEvent(event);
}

// Losing activation to another window, such as the grid, commits every control and remembers the
// size.
void TNewEdit::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && m_open && !isActiveWindow() && !m_closing) {
        EindEdit(true);
        rememberSize();
    }
    QWidget::changeEvent(event);
}

// The filter sees events of every widget in the application. Caption clicks are handled only in
// edit mode. Drops, context menus and key presses are handled only for widgets inside this window,
// and anything not taken goes on to normal delivery.
bool TNewEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && m_open && FBewerken && m_file &&
        captionClicked(watched, static_cast<QMouseEvent*>(event)))
        return true;
    if ((event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
         event->type() == QEvent::Drop) &&
        m_open) {
        auto* target = qobject_cast<QWidget*>(watched);
        if (target && target->window() == this && handleFileDrop(target, event))
            return true;
    }
    if (event->type() == QEvent::ContextMenu && m_open) {
        auto* target = qobject_cast<QWidget*>(watched);
        if (target && target->window() == this &&
            showFieldMenu(target, static_cast<QContextMenuEvent*>(event)->globalPos()))
            return true;
    }
    if (event->type() != QEvent::KeyPress || !m_open)
        return QWidget::eventFilter(watched, event);
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != this)
        return QWidget::eventFilter(watched, event);
    return handleKey(static_cast<QKeyEvent*>(event), target) ||
           QWidget::eventFilter(watched, event);
}

// Finds the control that owns the focused widget, or falls back to Qt's own focus chain. It moves
// to the next visible, enabled and focusable control in keyboard order on the same page. After the
// last one, the value is committed and the focus stays where it is.
void TNewEdit::focusNextControl(QWidget* from)
{
    auto it = std::find_if(m_order.begin(), m_order.end(), [&](TMyComponent* c) {
        return c->instance() && (c->instance() == from || c->instance()->isAncestorOf(from));
    });
    if (it == m_order.end()) {
        focusNextChild();
        return;
    }
    TMyComponent* current = *it;
    const int page = pageOfWidget(current->instance());
    for (auto next = std::next(it); next != m_order.end(); ++next) {
        QWidget* w = (*next)->instance();
        if (w && pageOfWidget(w) == page && w->isVisibleTo(this) && w->isEnabled() &&
            w->focusPolicy() != Qt::NoFocus) {
            (*next)->SetFocus();
            if (!w->hasFocus() && !w->isAncestorOf(QApplication::focusWidget()))
                w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // The last control of the page: the value is committed where it stands.
    (void)current->MyOnExit();
}
