// The members of the control family that take no typed value: the memo and picture buttons,
// free labels, lines and rectangles (placement mode treats them all like fields).
#include "editcontrols.h"

#include "core/addressfile.h"
#include "core/myndata.h"
#include "edit/recordedit.h"
#include "editcontrols_p.h"
#include "media/sidefiles.h"
#include "picturefiles.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

using namespace editcontrols;

namespace {

// Tags of the layout option entries that hold free labels and shapes; each entry is looked up by
// tag and a 1-based number.
const QString kLabelTag = QStringLiteral("FLB");
const QString kBevelTag = QStringLiteral("BVL");
// A free label's NrKol is its number plus this base, so labels 1 to 29 get NrKol 201 to 229.
constexpr int kLabelBase = 200;
// Highest numbers makeFreeLabel and makeBevel accept; anything above them returns nullptr without
// reading the options.
constexpr int kMaxLabels = 29;
constexpr int kMaxBevels = 30;

/// The painted line or rectangle.
class BevelShape final : public QWidget
{
public:
    // Mouse events go through to whatever lies below, so a shape drawn over fields never takes
    // their clicks.
    BevelShape(int shape, QWidget* parent) : QWidget(parent), m_shape(shape)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setShape(int shape)
    {
        m_shape = shape;
        update();
    }

protected:
    // Gives an etched two-tone look: a dark stroke with a light stroke one pixel further on. Lines
    // use only the top row or the left column of the widget. Every other shape value draws a
    // rectangle.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor dark = palette().color(QPalette::Dark);
        const QColor light = palette().color(QPalette::Light);
        const QRect r = rect();
        switch (m_shape) {
        case TMyBevel::HorizontalLine:
            p.setPen(dark);
            p.drawLine(r.left(), r.top(), r.right(), r.top());
            p.setPen(light);
            p.drawLine(r.left(), r.top() + 1, r.right(), r.top() + 1);
            break;
        case TMyBevel::VerticalLine:
            p.setPen(dark);
            p.drawLine(r.left(), r.top(), r.left(), r.bottom());
            p.setPen(light);
            p.drawLine(r.left() + 1, r.top(), r.left() + 1, r.bottom());
            break;
        default:
            p.setPen(dark);
            // On a 100x50 widget, rect() runs from 0 to 99 and 0 to 49. The dark frame ends at
            // 97,47 and the light frame runs from 1,1 to 98,48, so both stay inside the widget.
            p.drawRect(r.adjusted(0, 0, -2, -2));
            p.setPen(light);
            p.drawRect(r.adjusted(1, 1, -1, -1));
            break;
        }
    }

private:
    int m_shape;
};

} // namespace

// ---- memo and picture buttons

TMyButton::TMyButton(EditHost& host, QObject* parent, TMy_Ctrls kind)
    : TMyComponent(host, kind, parent)
{}

// Null until setupInstance has made the button, and also when Instance holds some other widget
// type.
QPushButton* TMyButton::button() const
{
    return qobject_cast<QPushButton*>(Instance.data());
}

// Creates the push button only on the first call, then captions and sizes it again on each call. A
// click emits openRequested with the field number, read at click time.
void TMyButton::setupInstance()
{
    if (!Instance) {
        auto* b = new QPushButton(m_host.parentFor(FKolnr()));
        Instance = b;
        watch(b);
        connect(b, &QPushButton::clicked, this, [this] { Q_EMIT openRequested(FKolnr()); });
    }
    QPushButton* b = button();
    const FieldDef& d = *def();
    const QString name = plainCaption(file()->fieldName(FKolnr()));
    const QFontMetrics fm(b->font());
    const int height = std::max(kMinButtonHeight, b->sizeHint().height());
    // When first-flag bit 0x02 is set or no width is stored, the width follows the caption. An
    // 80-pixel caption gives 100 pixels, and the text is elided to 88.
    const int stored = d.u8(FieldDef::EditWidthOff);
    const int width =
        (d.flags1() & kUniqueOrSorted) || stored == 0 ? fm.horizontalAdvance(name) + 20 : stored;
    b->setText(fm.elidedText(name, Qt::ElideRight, std::max(0, width - 12)));
    // In grid mode the grid decides the size, so only the caption is updated.
    if (FEdit != editmode::kGrid)
        b->resize(width, height);
    // Keeps the whole caption, which SetReadOnly shows as a tooltip when the button text is
    // elided.
    b->setProperty("fullName", name);
}

void TMyButton::SetReadOnly(bool readOnly)
{
    // The memo and picture buttons stay usable: their editors know read-only themselves.
    TMyComponent::SetReadOnly(readOnly);
    // A hint that is already set takes precedence over the full-caption tooltip.
    if (Instance && m_hint.isEmpty())
        Instance->setToolTip(Instance->property("fullName").toString());
}

TMyGraph::TMyGraph(EditHost& host, QObject* parent) : TMyButton(host, parent, TMy_Ctrls::My_Graph)
{}

// Shows a thumbnail of the row's picture side file as the button icon; without a button, file or
// host editor only the base text update happens.
void TMyGraph::SetEditText(int r)
{
    TMyButton::SetEditText(r);
    QPushButton* b = button();
    AddressFile* f = file();
    RecordEditor* editor = m_host.hostEditor();
    if (!b || !f || !editor)
        return;
    const int rec = recordFor(r);
    // A row without a record gives an empty path, which clears the icon below.
    const QString name =
        f->records.isRecord(rec)
            ? SideFiles(*f, SideFiles::InFolder{editor->fileFolder()}).path(rec, FKolnr())
            : QString();
    // Icon box is the button height minus 6 pixels, at least 16. A 30-pixel button gives 24x24,
    // and the picture is loaded at 48x48 and then drawn at 24x24.
    const QSize box(std::max(16, b->height() - 6), std::max(16, b->height() - 6));
    const QImage picture = name.isEmpty() ? QImage() : picturefiles::load(name, box * 2);
    // A missing or unreadable picture clears the icon, so the previous record's picture does not
    // stay on the button.
    b->setIcon(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
    b->setIconSize(box);
}

// ---- free labels

TMyFreeLabel::TMyFreeLabel(EditHost& host, int number, QObject* parent)
    : TMyComponent(host, TMy_Ctrls::My_FreeLabel, parent), m_number(number)
{
    NrKol = number + kLabelBase;
}

// Returns false and changes nothing when there is no file or the entry is empty. Part order: 0
// size, 1 text colour, 2 background, 3 x, 4 y, 6 rotation, 7 style bits, 8 option bits, then an
// optional link and the text. Part 5 is not read.
bool TMyFreeLabel::load(int mode)
{
    AddressFile* f = file();
    if (!f)
        return false;
    const QString value = f->options.value(kLabelTag, m_number);
    if (value.isEmpty())
        return false;
    FEdit = mode;
    const QStringList parts = TMynData::unescapedParts(value);
    // A missing or non-numeric size reads as 0, and any size below 3 becomes 8 points.
    int size = parts.value(0).toInt();
    if (size < 3)
        size = 8;
    // An empty or unknown colour name gives an invalid colour, which leaves that palette role
    // unchanged.
    const QColor colour = colourFromName(parts.value(1));
    const QColor background = colourFromName(parts.value(2));
    m_x = parts.value(3).toInt();
    m_y = parts.value(4).toInt();
    m_rotation = parts.value(6).toInt();
    const int style = parts.value(7).toInt();
    m_options = parts.value(8).toInt();
    int next = 9;
    // Option bit 0x08 means part 9 is the link, so the text starts at part 10 instead of 9.
    if (m_options & 0x08)
        m_link = parts.value(next++);
    // The text may span several parts; they are joined again with tabs, so parts "a" and "b"
    // become "a\tb".
    m_text = parts.mid(next).join(u'\t');

    // The label widget is made once, and a later load reuses and restyles it. The event filter
    // sends its clicks to eventFilter.
    if (!Instance) {
        auto* label = new QLabel(m_host.parentFor(NrKol));
        Instance = label;
        label->installEventFilter(this);
    }
    auto* label = static_cast<QLabel*>(Instance.data());
    QFont font = label->font();
    font.setPointSize(size);
    // Style bits: 1 bold, 2 italic, 4 underline, 8 strikeout; 5 gives bold underlined text.
    font.setBold(style & 0x01);
    font.setItalic(style & 0x02);
    font.setUnderline(style & 0x04);
    font.setStrikeOut(style & 0x08);
    label->setFont(font);
    QPalette pal = label->palette();
    if (colour.isValid())
        pal.setColor(QPalette::WindowText, colour);
    if (background.isValid()) {
        pal.setColor(QPalette::Window, background);
        // Without auto-fill the Window colour would not be painted behind the text.
        label->setAutoFillBackground(true);
    }
    label->setPalette(pal);
    label->setText(m_text);
    // The label is sized to its new text before it is placed at the stored position.
    label->adjustSize();
    label->move(m_x, m_y);
    if (!m_link.isEmpty()) {
        label->setCursor(Qt::PointingHandCursor);
        // The link "[I]" gets a hint naming the host file; any other link is shown as it is
        // stored.
        m_hint = m_link == u"[I]" ? QStringLiteral("Informatie ") + m_host.hostFileName()
                                  : QStringLiteral("Open: ") + m_link;
        label->setToolTip(m_hint);
    }
    label->show();
    return true;
}

QString TMyFreeLabel::listName() const
{
    return QStringLiteral("[LBL] ") + m_text;
}

// A left-button release on a label that has a link emits linkActivated and consumes the event.
// Placement mode is excluded so the label can be dragged there. Every other event goes to the base
// filter.
bool TMyFreeLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Instance && event->type() == QEvent::MouseButtonRelease &&
        FEdit != editmode::kPlacement && !m_link.isEmpty() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Q_EMIT linkActivated(m_link);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---- lines and rectangles

TMyBevel::TMyBevel(EditHost& host, int number, QObject* parent)
    : TMyComponent(host, TMy_Ctrls::My_Bevel, parent), m_number(number)
{
    // NrKol 0 also makes load put the shape on parentFor(0).
    NrKol = 0;
}

TMyBevel::~TMyBevel() = default;

// Part order: 0 shape, 1 x, 2 y, 3 width, 4 height, 5 option bits, 6 caption position, 7 caption.
// An unknown shape code becomes Rectangle, and a width or height below 2 becomes 2.
bool TMyBevel::load(int mode)
{
    AddressFile* f = file();
    if (!f)
        return false;
    const QString value = f->options.value(kBevelTag, m_number);
    if (value.isEmpty())
        return false;
    FEdit = mode;
    const QStringList parts = TMynData::unescapedParts(value);
    m_shape = parts.value(0).toInt();
    if (m_shape != Rectangle && m_shape != HorizontalLine && m_shape != VerticalLine)
        m_shape = Rectangle;
    m_x = parts.value(1).toInt();
    m_y = parts.value(2).toInt();
    m_width = std::max(2, parts.value(3).toInt());
    m_height = std::max(2, parts.value(4).toInt());
    m_options = parts.value(5).toInt();
    // The position is clamped to 0..4 before it is cast to TTekstPositie.
    const int position = std::clamp(parts.value(6).toInt(), 0, 4);
    const QString caption = parts.value(7);

    if (!Instance)
        Instance = new BevelShape(m_shape, m_host.parentFor(0));
    static_cast<BevelShape*>(Instance.data())->setShape(m_shape);
    // A line widget is 2 pixels thick across its direction, while m_width and m_height keep their
    // stored values for Save.
    const int w = m_shape == VerticalLine ? 2 : m_width;
    const int h = m_shape == HorizontalLine ? 2 : m_height;
    Instance->setGeometry(m_x, m_y, w, h);
    Instance->show();
    m_captionText = caption;
    FTekstPositie = TTekstPositie(position);
    if (!caption.isEmpty()) {
        // The caption label is created only for a non-empty caption, as a sibling of the shape on
        // the same page.
        if (!Tekst)
            Tekst = new QLabel(Instance->parentWidget());
        Tekst->setText(caption);
        QPalette pal = Tekst->palette();
        // The caption takes the disabled text colour, which sets it apart from field captions.
        pal.setColor(QPalette::WindowText, pal.color(QPalette::Disabled, QPalette::WindowText));
        Tekst->setPalette(pal);
        // haNone keeps the caption text but hides its label.
        Tekst->setVisible(FTekstPositie != TTekstPositie::haNone);
    }
    stretch();
    // stretch returns early when option bit 0x01 is off, so the caption is also placed here.
    placeCaption();
    return true;
}

// Option bit 0x01 stretches a line to 3 pixels short of the page edge. A caption at the line's end
// also takes its width plus 3, so a 600-pixel page, x 50 and a 40-pixel caption give a width of
// 504. Rectangles are not resized.
void TMyBevel::stretch()
{
    if (!(m_options & 0x01) || !Instance || !Instance->parentWidget())
        return;
    const QWidget* page = Instance->parentWidget();
    const QFontMetrics fm(Tekst ? Tekst->font() : Instance->font());
    const bool captioned = Tekst && !m_captionText.isEmpty();
    if (m_shape == HorizontalLine) {
        int right = page->width() - 3;
        if (captioned && FTekstPositie == TTekstPositie::haRight)
            right -= fm.horizontalAdvance(m_captionText) + 3;
        Instance->resize(std::max(2, right - Instance->x()), Instance->height());
    } else if (m_shape == VerticalLine) {
        int bottom = page->height() - 3;
        if (captioned && FTekstPositie == TTekstPositie::haBelow)
            bottom -= fm.height() + 2;
        Instance->resize(Instance->width(), std::max(2, bottom - Instance->y()));
    }
    placeCaption();
}

// Writes the entry back in the part order load reads; a shape without a file is not written.
void TMyBevel::Save()
{
    AddressFile* f = file();
    // A shape moved off the screen (dragged away) is not kept.
    if (!f || m_x >= 20000 || m_y >= 10000)
        return;
    // Only rectangles take their size from the widget, because line widgets are 2 pixels thick and
    // may be stretched.
    if (Instance && m_shape == Rectangle) {
        m_width = Instance->width();
        m_height = Instance->height();
    }
    const QStringList parts = {QString::number(m_shape),
                               QString::number(m_x),
                               QString::number(m_y),
                               QString::number(m_width),
                               QString::number(m_height),
                               QString::number(m_options),
                               QString::number(int(FTekstPositie)),
                               TMynData::escapePart(m_captionText)};
    // Replaces the entry stored under this tag and number.
    f->options.SetData(kBevelTag, m_number, parts.join(u'\t'));
}

QString TMyBevel::listName() const
{
    QString name;
    switch (m_shape) {
    case Rectangle:
        name = QStringLiteral("[□] Rechthoek");
        break;
    case HorizontalLine:
        name = QStringLiteral("[—] H-Lijn");
        break;
    case VerticalLine:
        name = QStringLiteral("[ | ] V-Lijn");
        break;
    default:
        name = QStringLiteral("[\\] Lijn");
        break;
    }
    // The number is appended, as in "(3)", so shapes of the same kind can be told apart in the
    // list.
    return name + QStringLiteral(" (") + QString::number(m_number) + u')';
}

// Returns nullptr for a number outside 1 to 29, a missing entry or a failed load. showMode then
// decides: 0 shows the label in any mode, 1 only in edit mode, 2 only in query mode, and placement
// mode takes every label. A rejected label is deleted.
TMyFreeLabel* makeFreeLabel(EditHost& host, int number, int mode, QObject* parent)
{
    const AddressFile* f = host.hostFile();
    if (!f || number < 1 || number > kMaxLabels || f->options.value(kLabelTag, number).isEmpty())
        return nullptr;
    auto* label = new TMyFreeLabel(host, number, parent);
    if (!label->load(mode)) {
        delete label;
        return nullptr;
    }
    const int shown = label->showMode();
    const bool fits = mode == editmode::kPlacement || shown == 0 ||
                      (shown == 1 && mode == editmode::kEdit) ||
                      (shown == 2 && mode == editmode::kQuery);
    if (!fits) {
        delete label;
        return nullptr;
    }
    return label;
}

// Same checks as makeFreeLabel up to 30, without the show-mode filter: shapes appear in every
// mode.
TMyBevel* makeBevel(EditHost& host, int number, int mode, QObject* parent)
{
    const AddressFile* f = host.hostFile();
    if (!f || number < 1 || number > kMaxBevels || f->options.value(kBevelTag, number).isEmpty())
        return nullptr;
    auto* bevel = new TMyBevel(host, number, parent);
    if (!bevel->load(mode)) {
        delete bevel;
        return nullptr;
    }
    return bevel;
}
