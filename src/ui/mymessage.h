#pragma once

#include "core/messageasker.h"

#include <QDialog>
#include <QPointer>

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

/// The program's message dialog: every question and report of the program goes through it.
///
/// One instance lives as long as the program and shows one message at a time. A message asked
/// for while another is showing (from a timer or a nested event loop) is not shown: that
/// `ask` returns at once with the request's default result, as if it had timed out.
///
/// Escape and the close button of the title bar answer Cancel when "Annuleren" is shown and
/// the request's default result otherwise.
///
/// With messageoption::kCloseWhenPointerLeaves the pointer is moved to the middle of the
/// dialog 100 ms after it shows, and the dialog closes with Abort once the pointer has stayed
/// outside for 700 ms. The countdown starts only after the pointer has been inside the dialog,
/// so that a platform that cannot move the pointer (Wayland, offscreen) never closes a message
/// the user has not seen.
class TMyMessage final : public QDialog, public MessageAsker
{
    Q_OBJECT

public:
    explicit TMyMessage(QWidget* parent = nullptr);
    ~TMyMessage() override;

    /// Shows the message modally and returns the answer.
    MessageAnswer ask(const MessageRequest& request) override;
    /// Shows `text` as the dialog reads its arguments (see makeMessageRequest) at `control`.
    MessageResult Open(QWidget* control, const QString& title, int helpTopic, int delay,
                       quint32 options, const QString& text,
                       MessageResult defaultResult = MessageResult::Cancel);
    /// Whether a message is showing now.
    bool isAsking() const { return m_asking; }

    /// The answer of the last message: the result, the chosen radio button (-1 outside choice
    /// mode) and whether the check box was ticked.
    MessageResult LastResult() const { return m_last.result; }
    int RadioResult() const { return m_last.radio; }
    bool HerhaalVraag() const { return m_last.checked; }
    /// Forgets the last answer.
    void ResetVraag();

    /// Time-outs are multiplied by this; 0 switches them off (tests).
    void setTimeScale(double scale);
    /// The control to place the next message at; nullptr centres it over the main window.
    /// An item view places the message below its current row; a window centres it over itself.
    void setPlaceNear(QWidget* control);
    /// Marks `area` (the grid, the edit screen): a message asked while the focus is inside it,
    /// with no control given, is placed at the control that has the focus.
    static void placeMessagesNearFocusIn(QWidget* area);

signals:
    /// The "?" button or F1 was pressed; the dialog stays open.
    void helpRequested(int topic);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    void reject() override;

private:
    void build();
    void fill(const MessageRequest& request);
    void sizeMessage(const QString& text);
    void clear();
    void place();
    void finish(MessageResult result);
    void startPointerWatch();
    void watchPointer();
    int scaled(int ms) const;

    MessageRequest m_request;
    MessageAnswer m_last;
    MessageResult m_result = MessageResult::Cancel;
    bool m_asking = false;
    bool m_pointerWasInside = false;
    double m_timeScale = 1.0;
    QPointer<QWidget> m_placeNear;
    QSize m_placedFrame;

    QWidget* m_panel = nullptr;
    QHBoxLayout* m_panelLayout = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_label = nullptr;
    QScrollArea* m_labelScroll = nullptr;
    QGroupBox* m_choiceGroup = nullptr;
    QVBoxLayout* m_choiceLayout = nullptr;
    QList<QRadioButton*> m_radios;
    QCheckBox* m_checkBox = nullptr;
    QPushButton* m_first = nullptr;
    QPushButton* m_second = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
    QTimer* m_timeOut = nullptr;
    QTimer* m_pointerStart = nullptr;
    QTimer* m_pointerPoll = nullptr;
    QTimer* m_pointerOutside = nullptr;
};

/// Places `dialog` at `control` by the rule of PlaceNear (messageplacement.h): nullptr or an
/// invisible control centres it over the main window, a window centres it over that window, an
/// item view (or a control whose focus proxy is one) puts it below the current row, any other
/// control 4 pixels below it. `raise` moves it that many pixels higher.
void PlaceNear(QWidget* dialog, QWidget* control, int raise = 0);
