/*
 * Shows a modal message dialog that is built once and refilled for each request. ask() fills the
 * icon, text or radio choices, check box and buttons, then places the dialog near a control, the
 * main window or the screen. It then runs the dialog and collects the result, check state and
 * chosen radio. Only one request shows at a time: a second gets its default result at once. Timed
 * closing and closing when the pointer leaves use single-shot timers, and finish stops all of them
 * before ending the dialog.
 */
#include "mymessage.h"

#include "core/messagecatalogue.h"
#include "core/messageplacement.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace messageoption;

namespace {

// Sizes in device-independent pixels; Qt scales them to the screen.
constexpr int kIconSize = 32;
constexpr int kLabelMinWidth = 220;
constexpr int kLabelWidth = 400;     // a longer text wraps at this width
constexpr int kStandardHeight = 48;  // a text this high is centred beside the icon
constexpr int kTallestFitting = 401; // up to here the label grows with its text
constexpr int kTallHeight = 450;     // beyond: this high, from the top, and it scrolls
constexpr int kIconTop = 20;         // the icon beside a text that is not centred
constexpr int kButtonWidth = 75;
constexpr int kHelpButtonWidth = 25;
constexpr int kRaised = 50;            // kHigher
constexpr int kPointerMoveDelay = 100; // ms after showing
// Milliseconds the pointer may stay outside after having been inside before the dialog aborts;
// like the other delays here it goes through scaled().
constexpr int kPointerOutsideTime = 700;
constexpr int kPointerPollInterval = 50;
const QColor kNavy(0, 0, 128);

/// The part of a message the dialog shows, without half a surrogate pair at the end.
QString shownText(const QString& text)
{
    // Longer text is cut after kMessageShownLength UTF-16 units, or one unit fewer when the last
    // kept unit is a high surrogate. Example: with a limit of 10 and a high surrogate at index 9,
    // 9 units are kept.
    if (text.size() <= kMessageShownLength)
        return text;
    const qsizetype cut = text[kMessageShownLength - 1].isHighSurrogate() ? kMessageShownLength - 1
                                                                          : kMessageShownLength;
    return text.left(cut);
}

/// Messages break lines with CR, LF, CR LF or LF CR; the label knows only LF.
QString withLineFeeds(QString text)
{
    // CR LF and LF CR come before a lone CR in the pattern, so each pair becomes one LF, not two;
    // lone LFs are untouched.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n\r|\r"));
    return text.replace(lineBreak, QStringLiteral("\n"));
}

/// A text for a button or check box, where "&" would otherwise mark a shortcut.
QString literal(QString text)
{
    // Example: "A&B" becomes "A&&B", which the widget shows as "A&B".
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// The offscreen and minimal platforms have no real pointer to move, and Wayland does not let an
// application set the pointer position.
bool canMovePointer()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal") &&
           !platform.startsWith(QLatin1String("wayland"));
}

// Tries the parent's window, then the active window unless it is the dialog itself, then the first
// visible QMainWindow among the top-level widgets; null when none fits.
QWidget* mainWindowFor(QWidget* dialog)
{
    if (QWidget* parent = dialog->parentWidget())
        return parent->window();
    QWidget* active = QApplication::activeWindow();
    if (active && active != dialog)
        return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (w != dialog && w->isVisible() && qobject_cast<QMainWindow*>(w))
            return w;
    return nullptr;
}

// A window's rectangle includes its frame; a child widget is mapped to global coordinates.
QRect globalRect(const QWidget* w)
{
    return w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// Gives the control itself, its focus proxy, or the nearest item view among its ancestors inside
// the same window, in that order; null when none is a view.
QAbstractItemView* itemViewOf(QWidget* control)
{
    if (auto* view = qobject_cast<QAbstractItemView*>(control))
        return view;
    if (auto* view = qobject_cast<QAbstractItemView*>(control->focusProxy()))
        return view;
    // An editor inside a cell places the message as its view would.
    for (QWidget* w = control->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (auto* view = qobject_cast<QAbstractItemView*>(w))
            return view;
    return nullptr;
}

// Dynamic property set by placeMessagesNearFocusIn and looked up by focusedControlInMarkedArea.
constexpr char kPlaceNearFocus[] = "lumidexPlaceMessagesNearFocus";

// The control with the focus when it lies in an area that places its messages there.
QWidget* focusedControlInMarkedArea()
{
    QWidget* focus = QApplication::focusWidget();
    // The walk from the focus widget stops at its window, so a marked widget in another window
    // does not count.
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        if (w->property(kPlaceNearFocus).toBool())
            return focus;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

/// The current row of `view` across the whole visible width, in global coordinates; empty when
/// there is none or it is scrolled out of sight.
QRect currentRowOf(const QAbstractItemView* view)
{
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return {};
    const QWidget* viewport = view->viewport();
    const QRect cell = view->visualRect(current);
    // The row spans the viewport from x 0 at the cell's height. A cell scrolled sideways out of
    // sight still gives the row, as long as its height range is in view.
    const QRect row(0, cell.y(), viewport->width(), cell.height());
    if (!row.intersects(viewport->rect()))
        return {};
    return {viewport->mapToGlobal(row.topLeft()), row.size()};
}

} // namespace

// Fills a Placement with the dialog's outer size and a target, and moves the dialog to where the
// Placement overload of PlaceNear puts it. The target is tried in order: a visible child control
// (Grid with the current row when it belongs to an item view, else Control), a visible window
// passed as control (Form), then the visible main window.
void PlaceNear(QWidget* dialog, QWidget* control, int raise)
{
    Placement p;
    // Before the first showing the frame is not known; from then on it is.
    const QSize frame = dialog->frameGeometry().size() - dialog->geometry().size();
    // Before the first showing the frame difference is empty, so this is the client size alone;
    // showEvent places again once the frame is known.
    p.dialog = dialog->size() + frame;
    p.raise = raise;

    if (control && control->isVisible() && !control->isWindow()) {
        p.targetRect = globalRect(control);
        if (QAbstractItemView* view = itemViewOf(control)) {
            p.target = PlaceTarget::Grid;
            p.currentRow = currentRowOf(view);
        } else {
            p.target = PlaceTarget::Control;
        }
    } else if (control && control->isVisible()) {
        p.target = PlaceTarget::Form;
        p.targetRect = control->frameGeometry();
    } else if (QWidget* main = mainWindowFor(dialog); main && main->isVisible()) {
        p.target = PlaceTarget::MainWindow;
        p.targetRect = main->frameGeometry();
    }

    // The screen is the one under the target's centre, else the dialog's own, else the primary.
    // With no screen at all the dialog stays where it is.
    QScreen* screen =
        p.targetRect.isValid() ? QGuiApplication::screenAt(p.targetRect.center()) : nullptr;
    if (!screen)
        screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    p.workArea = screen->availableGeometry();
    p.screen = screen->geometry();
    p.primaryScreen = screen == QGuiApplication::primaryScreen();
    if (!p.targetRect.isValid()) // no window to centre over: the middle of the screen
        p.targetRect = p.workArea;
    dialog->move(PlaceNear(p));
}

TMyMessage::TMyMessage(QWidget* parent) : QDialog(parent)
{
    build();
}

TMyMessage::~TMyMessage() = default;

// Creates every widget once; each request only changes texts, visibility and the radio buttons.
// The fixed-size constraint on the outer layout sets the dialog to its layout's size hint, so it
// resizes with each refill.
void TMyMessage::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("messagePanel"));
    m_panel->setAutoFillBackground(true);
    QPalette panelColours = m_panel->palette();
    panelColours.setColor(QPalette::Window, Qt::white);
    panelColours.setColor(QPalette::Base, Qt::white);
    panelColours.setColor(QPalette::WindowText, kNavy);
    panelColours.setColor(QPalette::Text, kNavy);
    m_panel->setPalette(panelColours);
    m_panelLayout = new QHBoxLayout(m_panel);
    m_panelLayout->setContentsMargins(20, kIconTop, 24, kIconTop);
    m_panelLayout->setSpacing(16);

    m_icon = new QLabel(m_panel);
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_panelLayout->addWidget(m_icon);

    // The label has no parent until the scroll area takes it in setWidget.
    m_label = new QLabel;
    m_label->setObjectName(QStringLiteral("messageLabel"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_labelScroll = new QScrollArea(m_panel);
    m_labelScroll->setFrameShape(QFrame::NoFrame);
    m_labelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_labelScroll->setWidget(m_label);
    // The viewport and label do not fill their background, so the white panel shows through behind
    // the text.
    m_labelScroll->viewport()->setAutoFillBackground(false);
    m_label->setAutoFillBackground(false);
    m_panelLayout->addWidget(m_labelScroll);

    m_choiceGroup = new QGroupBox(m_panel);
    m_choiceGroup->setObjectName(QStringLiteral("choiceGroup"));
    m_choiceGroup->setMinimumWidth(kLabelMinWidth + 80);
    m_choiceLayout = new QVBoxLayout(m_choiceGroup);
    m_panelLayout->addWidget(m_choiceGroup, 0, Qt::AlignTop);
    outer->addWidget(m_panel);

    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(12, 10, 12, 12);
    bottom->setSpacing(10);
    m_checkBox = new QCheckBox(this);
    m_checkBox->setObjectName(QStringLiteral("checkBox"));
    bottom->addWidget(m_checkBox);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch();
    // Each button ends the dialog with its own result; fill sets the texts later.
    auto addButton = [&](const char* name, MessageResult result) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(kButtonWidth);
        connect(b, &QPushButton::clicked, this, [this, result] { finish(result); });
        buttons->addWidget(b);
        return b;
    };
    // m_first always answers Yes and m_second No, whatever text fill puts on them.
    m_first = addButton("firstButton", MessageResult::Yes);
    m_second = addButton("secondButton", MessageResult::No);
    m_cancel = addButton("cancelButton", MessageResult::Cancel);
    m_cancel->setText(QStringLiteral("&Annuleren"));
    m_help = new QPushButton(QStringLiteral("?"), this);
    m_help->setObjectName(QStringLiteral("helpButton"));
    m_help->setFixedWidth(kHelpButtonWidth);
    // Not auto-default, so Enter never presses help. Help does not end the dialog; it only emits
    // helpRequested with the request's topic.
    m_help->setAutoDefault(false);
    m_help->setToolTip(QStringLiteral("Help (F1)"));
    connect(m_help, &QPushButton::clicked, this,
            [this] { emit helpRequested(m_request.helpTopic); });
    buttons->addWidget(m_help);
    bottom->addLayout(buttons);
    outer->addLayout(bottom);

    auto timer = [this](bool singleShot) {
        auto* t = new QTimer(this);
        t->setSingleShot(singleShot);
        return t;
    };
    // m_timeOut ends the dialog with the default result. m_pointerStart begins the pointer watch,
    // m_pointerPoll repeats to check the pointer, and m_pointerOutside aborts once the pointer has
    // stayed outside.
    m_timeOut = timer(true);
    connect(m_timeOut, &QTimer::timeout, this, [this] { finish(m_request.defaultResult); });
    m_pointerStart = timer(true);
    connect(m_pointerStart, &QTimer::timeout, this, &TMyMessage::startPointerWatch);
    m_pointerPoll = timer(false);
    connect(m_pointerPoll, &QTimer::timeout, this, &TMyMessage::watchPointer);
    m_pointerOutside = timer(true);
    connect(m_pointerOutside, &QTimer::timeout, this, [this] { finish(MessageResult::Abort); });
}

MessageAnswer TMyMessage::ask(const MessageRequest& request)
{
    // A request arriving while another shows is not queued: it gets its default result, unchecked,
    // with radio -1.
    if (m_asking) {
        qWarning("TMyMessage: \"%s\" not shown, another message is showing",
                 qUtf8Printable(request.text.left(80)));
        return {request.defaultResult, false, -1};
    }
    m_asking = true;
    m_request = request;
    // A control set by setPlaceNear or Open takes precedence over the focus in a marked area.
    if (!m_placeNear)
        m_placeNear = focusedControlInMarkedArea();
    fill(request);
    // The starting result follows the same rule as reject: Cancel when a Cancel button shows, else
    // the default.
    m_result = m_cancel->isVisibleTo(this) ? MessageResult::Cancel : request.defaultResult;

    // Activating the layout first gives the dialog its final size, which placement needs.
    layout()->activate();
    place();

    // A time scale of 0 turns off self-closing; scaled() keeps any other delay at 1 ms or more.
    if (closesByItself(request) && m_timeScale > 0)
        m_timeOut->start(scaled(request.delayMs));

    // The dialog may be deleted while it runs (its parent closes): touch nothing after that.
    const QPointer<TMyMessage> self(this);
    exec();
    if (!self)
        return {request.defaultResult, false, -1};

    MessageAnswer answer;
    answer.result = m_result;
    // A hidden check box counts as unchecked even if ticked. radio becomes the index of the
    // checked button and keeps MessageAnswer's default when none is checked.
    answer.checked = !m_checkBox->isHidden() && m_checkBox->isChecked();
    for (int i = 0; i < m_radios.size(); ++i)
        if (m_radios[i]->isChecked())
            answer.radio = i;
    // The answer is stored in m_last, which ResetVraag clears, before clear() deletes the radios
    // it was read from.
    m_last = answer;
    clear();
    m_asking = false;
    return answer;
}

// The control applies to this one request only, because clear() forgets it after the dialog ends.
MessageResult TMyMessage::Open(QWidget* control, const QString& title, int helpTopic, int delay,
                               quint32 options, const QString& text, MessageResult defaultResult)
{
    setPlaceNear(control);
    return ask(makeMessageRequest(title, text, options, helpTopic, delay, defaultResult)).result;
}

void TMyMessage::fill(const MessageRequest& request)
{
    setWindowTitle(request.title);

    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxInformation;
    switch (messageIcon(request)) {
    case MessageIcon::Warning:
        icon = QStyle::SP_MessageBoxWarning;
        break;
    case MessageIcon::Question:
        icon = QStyle::SP_MessageBoxQuestion;
        break;
    case MessageIcon::Information:
        break;
    }
    m_icon->setPixmap(style()
                          ->standardIcon(icon, nullptr, this)
                          .pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF()));

    // A choice request shows radio buttons in place of the text.
    const bool choice = request.options & kChoice;
    m_labelScroll->setVisible(!choice);
    m_choiceGroup->setVisible(choice);
    if (choice) {
        m_choiceGroup->setTitle(literal(request.choiceCaption));
        for (const QString& item : request.choices) {
            auto* radio = new QRadioButton(literal(item), m_choiceGroup);
            radio->setObjectName(QStringLiteral("choice%1").arg(m_radios.size()));
            m_choiceLayout->addWidget(radio);
            m_radios.append(radio);
        }
        // The second choice is either disabled or preselected, and disabling takes precedence; the
        // first is checked unless the second is.
        if (m_radios.size() > 1) {
            if (request.options & kSecondChoiceDisabled)
                m_radios[1]->setEnabled(false);
            else if (request.options & kSecondChoiceChosen)
                m_radios[1]->setChecked(true);
        }
        const bool secondChosen = m_radios.size() > 1 && m_radios[1]->isChecked();
        if (!m_radios.isEmpty() && !secondChosen)
            m_radios[0]->setChecked(true);
        m_panelLayout->setAlignment(m_icon, Qt::AlignTop);
    } else {
        sizeMessage(withLineFeeds(shownText(request.text)));
    }

    // The check box shows only when it has text and at least one of kCheckBoxBits is set.
    const bool checkBox = !request.checkBoxText.isEmpty() && (request.options & kCheckBoxBits) != 0;
    m_checkBox->setVisible(checkBox);
    m_checkBox->setText(literal(request.checkBoxText));
    m_checkBox->setChecked(false);

    const MessageButtons b = messageButtons(request);
    // The leading & makes each button's first letter its shortcut. Only the second text is escaped
    // with literal().
    m_first->setText(QLatin1Char('&') + b.first);
    m_second->setText(QLatin1Char('&') + literal(b.second));
    m_second->setVisible(!b.second.isEmpty());
    m_cancel->setVisible(b.cancel);
    m_help->setVisible(b.help);
    // Only the focused button is default, so Enter answers with it; the cancel button is never the
    // default here.
    QPushButton* focused = b.secondHasFocus ? m_second : m_first;
    for (QPushButton* button : {m_first, m_second, m_cancel})
        button->setDefault(button == focused);
}

void TMyMessage::sizeMessage(const QString& text)
{
    m_label->setText(text);

    const QFontMetrics metrics(m_label->font());
    const int flags = Qt::TextWordWrap | Qt::AlignLeft;
    // A word longer than the standard width (a file path) widens the label as far as the
    // screen allows rather than being cut off.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int widest = std::max(kLabelWidth, screen ? screen->availableGeometry().width() / 2 : 0);
    const int natural =
        metrics.boundingRect(QRect(0, 0, kLabelWidth, 1 << 20), flags, text).width();
    const int width = std::clamp(natural + 2, kLabelMinWidth, widest);
    const int height = metrics.boundingRect(QRect(0, 0, width, 1 << 20), flags, text).height() + 2;

    // Up to kStandardHeight, the label and scroll area are exactly that high, with the text
    // centred beside a centred icon and no scroll bar.
    if (height <= kStandardHeight) {
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_label->setFixedSize(width, kStandardHeight);
        m_labelScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_labelScroll->setFixedSize(width, kStandardHeight);
        m_panelLayout->setAlignment(m_icon, Qt::AlignVCenter);
        return;
    }
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_panelLayout->setAlignment(m_icon, Qt::AlignTop);
    m_label->setFixedSize(width, height);
    // Up to kTallestFitting the scroll area fits the label exactly. Beyond that it is kTallHeight
    // high, widened by a scroll bar only when the label is taller than kTallHeight. Example: a
    // height of 420 gives an area 450 high with no bar, while 600 gives 450 plus the bar's width.
    if (height <= kTallestFitting) {
        m_labelScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_labelScroll->setFixedSize(width, height);
    } else {
        m_labelScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        const int bar =
            height > kTallHeight ? m_labelScroll->verticalScrollBar()->sizeHint().width() : 0;
        m_labelScroll->setFixedSize(width + bar, kTallHeight);
    }
    // Each refill starts scrolled to the top.
    m_labelScroll->verticalScrollBar()->setValue(0);
}

// Deletes the radios of a choice request, so the next request starts with none. It also forgets
// the request and the placement control.
void TMyMessage::clear()
{
    m_label->clear();
    qDeleteAll(m_radios);
    m_radios.clear();
    m_checkBox->setChecked(false);
    m_request = {};
    m_placeNear = nullptr;
}

// Records the outer size used for placing, so showEvent places again only when the frame has
// changed it.
void TMyMessage::place()
{
    PlaceNear(this, m_placeNear, (m_request.options & kHigher) ? kRaised : 0);
    m_placedFrame = frameGeometry().size();
}

void TMyMessage::ResetVraag()
{
    m_last = {};
    m_checkBox->setChecked(false);
}

// A negative scale is treated as 0, which turns off timed closing.
void TMyMessage::setTimeScale(double scale)
{
    m_timeScale = std::max(0.0, scale);
}

void TMyMessage::setPlaceNear(QWidget* control)
{
    m_placeNear = control;
}

void TMyMessage::placeMessagesNearFocusIn(QWidget* area)
{
    area->setProperty(kPlaceNearFocus, true);
}

// Example: 700 ms at scale 0.5 gives 350; the result never drops below 1.
int TMyMessage::scaled(int ms) const
{
    return std::max(1, qRound(ms * m_timeScale));
}

// Ignored when the dialog is not visible, so a late timer or click cannot finish it twice. Every
// timer is stopped so none carries over to the next request.
void TMyMessage::finish(MessageResult result)
{
    if (!isVisible())
        return;
    m_timeOut->stop();
    m_pointerStart->stop();
    m_pointerPoll->stop();
    m_pointerOutside->stop();
    m_result = result;
    done(int(result));
}

// Escape and closing the window end the dialog like Cancel when it is shown, otherwise with the
// default result.
void TMyMessage::reject()
{
    finish(m_cancel->isVisibleTo(this) ? MessageResult::Cancel : m_request.defaultResult);
}

void TMyMessage::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window frame is known only once the dialog has been shown the first time.
    if (frameGeometry().size() != m_placedFrame)
        place();

    const MessageButtons b = messageButtons(m_request);
    // The second button takes the focus only when the request asks for it and it is enabled;
    // otherwise the first does.
    QPushButton* focused = b.secondHasFocus && m_second->isEnabled() ? m_second : m_first;
    focused->setFocus(Qt::OtherFocusReason);

    // The pointer watch starts kPointerMoveDelay (scaled) after showing; with a time scale of 0 it
    // never starts.
    m_pointerWasInside = false;
    if ((m_request.options & kCloseWhenPointerLeaves) && m_timeScale > 0)
        m_pointerStart->start(scaled(kPointerMoveDelay));
}

void TMyMessage::keyPressEvent(QKeyEvent* event)
{
    // F1 without modifiers asks for help only while the help button shows; every other key, Escape
    // included, gets the dialog's default handling.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier &&
        m_help->isVisibleTo(this)) {
        emit helpRequested(m_request.helpTopic);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Moves the pointer to the dialog's centre where the platform allows, then checks at once instead
// of waiting one poll interval.
void TMyMessage::startPointerWatch()
{
    if (canMovePointer())
        QCursor::setPos(frameGeometry().center());
    m_pointerPoll->start(scaled(kPointerPollInterval));
    watchPointer();
}

// The outside timer starts only after the pointer has been inside once, and coming back in stops
// it. A pointer that never got inside therefore never closes the dialog.
void TMyMessage::watchPointer()
{
    if (frameGeometry().contains(QCursor::pos())) {
        m_pointerWasInside = true;
        m_pointerOutside->stop();
    } else if (m_pointerWasInside && !m_pointerOutside->isActive()) {
        m_pointerOutside->start(scaled(kPointerOutsideTime));
    }
}
