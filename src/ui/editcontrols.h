#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class AddressFile;
class FieldDef;
class FormulaValues;
class QAction;
class QCalendarWidget;
class TQRdisplay;
class QDate;
class MessageAsker;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class RecordEditor;
struct EditOutcome;
struct MessageRequest;

/// Kinds of generated controls; the numbers are stored in layouts and stay.
enum class TMy_Ctrls : int
{
    My_MaskEdit = 0,
    My_Memo = 1,
    My_SpinEdit = 2,
    My_Combo = 3,
    My_CheckList = 4,
    My_Button = 5,
    My_CheckBox = 6,
    My_Graph = 7,
    My_FreeLabel = 8,
    My_Bevel = 9,
};

/// Where a field's caption sits beside its control; stored in the field definition.
enum class TTekstPositie : int
{
    haLeft = 0,
    haTop = 1,
    haRight = 2,
    haBelow = 3,
    haNone = 4,
};

/// Modes of a generated control (`FEdit`).
namespace editmode {
constexpr int kEdit = 0;
constexpr int kQuery = 1;
constexpr int kGrid = 2;
constexpr int kPlacement = 4;
constexpr int kDefaultValue = 8;
} // namespace editmode

/// What a generated control needs from the screen it sits on (edit screen, query form or
/// grid). The screen owns the file, the edit path and the record shown.
class EditHost
{
public:
    virtual ~EditHost() = default;
    virtual AddressFile* hostFile() const = 0;
    virtual RecordEditor* hostEditor() const = 0;
    virtual MessageAsker* hostAsker() const = 0;
    /// The widget a field's control is placed on (a tab page's scroll area contents, or the
    /// plain one); never nullptr.
    virtual QWidget* parentFor(int field) = 0;
    /// List index of the record shown (`Rij`; 0 on the query form).
    virtual int shownIndex() const = 0;
    /// A value was stored in record `recordIndex` (the file is to be marked changed and the
    /// grid cell repainted).
    virtual void valueCommitted(int recordIndex, int field) = 0;
    /// A control got the keyboard focus.
    virtual void controlFocused(int field) = 0;
    /// A "Record Alleen Lezen" field changed the record's read-only state: the screen
    /// re-applies the read-only state of its controls (`InitReadOnly`).
    virtual void recordReadOnlyChanged(int recordIndex) { Q_UNUSED(recordIndex); }
    /// The user asked to be taken to the record that already holds a value meant to be
    /// unique ("Naar Record met bestaande waarde"); called after the value was stored.
    virtual void goToRecord(int recordIndex) { Q_UNUSED(recordIndex); }
    /// The placement grid ("EditRaster"); below 2 nothing snaps.
    virtual int placementGrid() const { return 5; }
    /// The name of the open address file (for the hint of the "[I]" label link).
    virtual QString hostFileName() const { return {}; }
    /// The computed values of formula fields; nullptr shows their stored text.
    virtual const FormulaValues* hostFormulas() const { return nullptr; }
};

/// One generated control: owns the platform widget (`Instance`) and its caption label
/// (`Tekst`), keeps them together, shows its field's value for a record, reads it back,
/// validates and stores it through the edit path.
class TMyComponent : public QObject
{
    Q_OBJECT

public:
    TMyComponent(EditHost& host, TMy_Ctrls kind, QObject* parent = nullptr);
    ~TMyComponent() override;

    TMy_Ctrls isType() const { return XType; }
    int Kolnr() const { return NrKol; }
    /// Field number when this control shows a field, else 0.
    int FKolnr() const;
    int mode() const { return FEdit; }
    QWidget* instance() const { return Instance; }
    QLabel* caption() const { return Tekst; }

    /// Binds the control to field `k` (-1 keeps the field) in `mode`: widget set-up for the
    /// type, parent, position, caption, read-only state, and (not in placement mode) the value
    /// of the record shown.
    virtual void SetKolnr(int k, int mode);
    /// Shows the value of record `r` (list index; a master field shows its master's value).
    virtual void SetEditText(int r);
    /// Commits: when the text differs from the stored value, validates and stores it. False
    /// when a typed value was refused (the stored value is shown again).
    virtual bool MyOnExit();
    virtual void SetReadOnly(bool readOnly);
    /// Applies visibility for the mode (hidden fields, read-only hints, caption).
    void SetActiveMode(bool show);

    void SetCaption(const QString& text);
    void SetTekstPositie(TTekstPositie position);
    TTekstPositie TekstPositie() const { return FTekstPositie; }
    /// Moves control and caption together to (x, y) in the parent.
    void SetTopLeft(int x, int y);
    /// Moves by (dx, dy) on the placement grid `grid`, keeping a left caption on screen.
    void SetDeltaMove(int dx, int dy, int grid);
    virtual int GetXpos() const;
    virtual int GetYpos() const;
    virtual void SetXpos(int x);
    virtual void SetYpos(int y);
    bool IsReadOnly() const;
    bool CanEdit() const;
    /// Whether the control holds typing that is not stored yet.
    bool isBeingTyped() const;
    void SetFocus();
    /// Whether the field keeps a number history (not on the query form).
    bool hasHistory() const;
    /// "Historie": shows the history of the record shown; a value chosen to restore is
    /// stored through the edit path like a typed value.
    void ShowHistory();
    /// The text the control holds now (for the grid's painting of an open editor).
    virtual QString currentText() const;
    /// Whether file names dropped at `globalPos` go to this control: it accepts them, is not
    /// read-only and lies under the point.
    bool AcceptDrop(const QPoint& globalPos) const;
    /// Whether the control takes several dropped files at once (a multi-line text).
    bool acceptsFileList() const;
    /// Stores the dropped file names as the value (one per line for a multi-line text; the
    /// bare names when the field keeps files without their folder). True when stored.
    bool DropText(const QStringList& files);

    /// The hint of the control as the program words it (read-only hints end in U+00A0 "|").
    QString hintText() const { return m_hint; }
    /// Places the caption again by its position (after the control was resized or moved).
    void placeCaption();
    /// Whether the query form holds a criterion for this field in its control.
    virtual bool hasCriterion() const;
    /// Whether Enter now belongs to the control (a line break in a multi-line text) rather
    /// than ending the edit.
    virtual bool enterBreaksLine() const { return false; }

    /// `value` rounded to the placement grid `grid` (a remainder of exactly half the grid
    /// rounds down; below 2 nothing snaps).
    static int snapToGrid(int value, int grid);

Q_SIGNALS:
    /// A memo or picture button asks for its editor or viewer.
    void openRequested(int field);
    /// A link label was clicked: the link as stored.
    void linkActivated(const QString& link);

protected:
    AddressFile* file() const;
    /// The field's definition, nullptr when the control shows no field of the open file.
    const FieldDef* def() const;
    FieldDef* mutableDef() const;
    int fieldType() const;
    /// The record a value is read from or written to: the master for a master field, the
    /// query record on the query form.
    int recordFor(int r) const;
    /// The text form of what the control holds, compared with what it showed last.
    virtual QString controlText() const { return currentText(); }
    /// Builds or re-configures the platform control for the field's type and the mode.
    virtual void setupInstance() {}
    /// Shows `text` (the form `controlText` returns) without committing it.
    virtual void showText(const QString& text) { Q_UNUSED(text); }
    /// The text to show for record `r` (already resolved to the record holding the value).
    virtual QString valueText(int r) const;
    /// Stores `text` through the edit path; shows the refusal and the stored value again when
    /// refused. True when stored.
    bool commitText(const QString& text);
    /// After a refused value on the edit screen: the focus returns to the control.
    void keepFocusAfterRefusal();
    /// Applies the hint and the keyboard stop of a read-only field.
    void applyHint();
    /// Hooks focus changes of the platform control (commit on leaving).
    void watch(QWidget* widget);
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool isQuery() const { return FEdit == 1; }
    /// Width of `count` times `glyph` in the control's font.
    int glyphWidth(const QString& glyph, int count) const;

    EditHost& m_host;
    TMy_Ctrls XType;
    int NrKol = -1;
    TTekstPositie FTekstPositie = TTekstPositie::haLeft;
    int FEdit = editmode::kEdit;
    bool DropOK = false;
    bool m_readOnly = false;
    /// Cleared while a value is being shown, so that change signals do not write back.
    bool m_invullen = true;
    bool m_committing = false;
    int m_shownRecord = -1;
    QString m_shownText;
    QString m_hint;
    QString m_captionText;
    QPointer<QWidget> Instance;
    QPointer<QLabel> Tekst;
};

/// Base of the typed controls: commit on leaving, focus reports, the typing state.
class TEditCommon : public TMyComponent
{
    Q_OBJECT

public:
    TEditCommon(EditHost& host, TMy_Ctrls kind, QObject* parent = nullptr);

protected:
    bool KeyPressed = false;
};

/// A one-line edit with the mask, case and length the field's type asks for.
class TMyMaskEdit : public TEditCommon
{
    Q_OBJECT

public:
    explicit TMyMaskEdit(EditHost& host, QObject* parent = nullptr);
    QLineEdit* edit() const;
    QString currentText() const override;
    void SetReadOnly(bool readOnly) override;
    /// The field type the mask was chosen for.
    int maskNr() const { return MaskNr; }

    /// The button inside the edit: "Open Kalender" for dates, "Vul Huidige Tijd in" for
    /// times that fill the current time, "Toon Historie" for fields with a number history;
    /// nullptr for other fields.
    QAction* linkButton() const;
    /// What the button does: opens the calendar or fills the current time.
    void ActivateLink();
    /// A time field whose button fills the current time.
    bool hasCurrentTimeButton() const;
    /// Fills the current time and commits it like a typed time.
    void fillCurrentTime();
    /// Shows or hides the code of a barcode field next to the edit.
    void showCode();
    /// The code panel of a barcode field once shown; nullptr before.
    TQRdisplay* codePanel() const;
    /// The calendar pop-up while it is open.
    QCalendarWidget* calendar() const;
    /// Commits, then shows the IBAN hint of a field whose mask asks for the check.
    bool MyOnExit() override;
    /// The hint the IBAN check gave last (country, or what is wrong); empty when none.
    const QString& ibanHint() const { return m_ibanHint; }

protected:
    void setupInstance() override;
    void showText(const QString& text) override;
    QString valueText(int r) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupLinkButton();
    void openCalendar();
    /// Commits `date` as if its text had been typed; false when the edit path refused it.
    bool pickDate(const QDate& date);

    int MaskNr = -1;
    QString m_ownMask; // the field's own input mask ("REK")
    QString m_ibanHint;
    QPointer<QObject> m_linkButton; // a QAction
    QPointer<TQRdisplay> m_code;
    QPointer<QWidget> m_calendar;   // a QCalendarWidget
};

/// A multi-line text control; Enter on a non-empty line of a multi-line field breaks the line.
class TMyNewMemo : public TEditCommon
{
    Q_OBJECT

public:
    explicit TMyNewMemo(EditHost& host, QObject* parent = nullptr);
    QPlainTextEdit* memo() const;
    QString currentText() const override;
    void SetReadOnly(bool readOnly) override;
    bool enterBreaksLine() const override;

protected:
    void setupInstance() override;
    void showText(const QString& text) override;
    QString valueText(int r) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

/// A whole-number box with spin buttons; the field's range limits it unless it is 0..0.
class TMyNumberBox : public TEditCommon
{
    Q_OBJECT

public:
    explicit TMyNumberBox(EditHost& host, QObject* parent = nullptr);
    QSpinBox* box() const;
    QString currentText() const override;
    void SetReadOnly(bool readOnly) override;

protected:
    void setupInstance() override;
    void showText(const QString& text) override;
    QString valueText(int r) const override;

private:
    void changed();
};

/// A check box with the caption inside; three-state on the query form (grey: no criterion).
class TMyCheckBox : public TEditCommon
{
    Q_OBJECT

public:
    explicit TMyCheckBox(EditHost& host, QObject* parent = nullptr);
    QCheckBox* box() const;
    /// "J", "N", or empty for grey.
    QString currentText() const override;
    void SetReadOnly(bool readOnly) override;
    bool hasCriterion() const override;

protected:
    void setupInstance() override;
    void showText(const QString& text) override;
    QString valueText(int r) const override;

private:
    void toggled();
};

/// The choice list of a "Keuzelijst" field, with an empty first item.
class TMyComboBox : public TEditCommon
{
    Q_OBJECT

public:
    explicit TMyComboBox(EditHost& host, QObject* parent = nullptr);
    QComboBox* combo() const;
    /// The chosen choice number as text (empty for none).
    QString currentText() const override;
    void SetReadOnly(bool readOnly) override;
    bool MyOnExit() override;

protected:
    void setupInstance() override;
    void showText(const QString& text) override;
    QString valueText(int r) const override;

private:
    /// Picks the item the typed text names: equal ignoring case, else the first containing it.
    void matchTypedText();
    QString m_unknown; // the stored text of a number that is not in the list
};

/// A "Selectielijst" field: the chosen texts on a button that opens a check list.
class TMyMultiSelect : public TEditCommon
{
    Q_OBJECT

public:
    explicit TMyMultiSelect(EditHost& host, QObject* parent = nullptr);
    QPushButton* button() const;
    /// The chosen choices as a bit mask (bit n - 1 for choice n), as decimal text.
    QString currentText() const override;
    quint64 mask() const { return m_mask; }
    /// Sets the chosen choices as the check list would and commits them.
    void setMask(quint64 mask);
    void SetReadOnly(bool readOnly) override;
    /// Opens the pop-up check list below the button.
    void openList();

protected:
    void setupInstance() override;
    void showText(const QString& text) override;
    QString valueText(int r) const override;

private:
    void updateButtonText();
    quint64 m_mask = 0;
};

/// The button of a Memo or picture field: shows the field name, asks for the editor.
class TMyButton : public TMyComponent
{
    Q_OBJECT

public:
    explicit TMyButton(EditHost& host, QObject* parent = nullptr,
                       TMy_Ctrls kind = TMy_Ctrls::My_Button);
    QPushButton* button() const;
    QString currentText() const override { return {}; }
    bool MyOnExit() override { return true; }
    void SetReadOnly(bool readOnly) override;

protected:
    void setupInstance() override;
};

/// A picture field shown inline: a button carrying the record's picture that opens the picture
/// window.
class TMyGraph final : public TMyButton
{
    Q_OBJECT

public:
    explicit TMyGraph(EditHost& host, QObject* parent = nullptr);
    void SetEditText(int r) override;
};

/// A free text label of the edit screen (option-store "FLB" entry `number`).
class TMyFreeLabel final : public TMyComponent
{
    Q_OBJECT

public:
    TMyFreeLabel(EditHost& host, int number, QObject* parent = nullptr);
    /// Reads the entry and builds the label; false when there is no entry.
    bool load(int mode);
    int number() const { return m_number; }
    QString text() const { return m_text; }
    QString link() const { return m_link; }
    /// 0 both modes, 1 edit screen only, 2 query form only.
    int showMode() const { return m_options & 0x03; }
    int GetXpos() const override { return m_x; }
    int GetYpos() const override { return m_y; }
    void SetXpos(int x) override { m_x = x; }
    void SetYpos(int y) override { m_y = y; }
    /// The name in lists: "[LBL] " + text.
    QString listName() const;
    bool MyOnExit() override { return true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_number;
    int m_x = 0;
    int m_y = 0;
    int m_options = 0;
    int m_rotation = 0;
    QString m_text;
    QString m_link;
};

/// A line or rectangle of the edit screen (option-store "BVL" entry `number`).
class TMyBevel final : public TMyComponent
{
    Q_OBJECT

public:
    enum Shape
    {
        Rectangle = 1,
        HorizontalLine = 2,
        VerticalLine = 4,
    };

    TMyBevel(EditHost& host, int number, QObject* parent = nullptr);
    ~TMyBevel() override;
    bool load(int mode);
    /// Writes the entry back (only while the position is on the screen).
    void Save();
    int number() const { return m_number; }
    int shape() const { return m_shape; }
    int GetXpos() const override { return m_x; }
    int GetYpos() const override { return m_y; }
    void SetXpos(int x) override { m_x = x; }
    void SetYpos(int y) override { m_y = y; }
    /// "[□] Rechthoek (n)" and the like.
    QString listName() const;
    /// Stretches a line flagged so to the edge of its page (after a resize).
    void stretch();
    bool MyOnExit() override { return true; }

private:
    int m_number;
    int m_shape = Rectangle;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    int m_options = 0;
    bool m_saveOnClose = true;
};

/// Creates the control for `field` in `mode` with the kind its type asks for (`maakVeld`'s
/// choice); the caller owns it.
TMyComponent* makeFieldControl(EditHost& host, int field, int mode, QObject* parent = nullptr);
/// Creates free label `number` (1..29) when it exists and belongs to `mode` (placement mode
/// shows all); nullptr otherwise.
TMyFreeLabel* makeFreeLabel(EditHost& host, int number, int mode, QObject* parent = nullptr);
/// Creates line or rectangle `number`; nullptr when there is no such entry.
TMyBevel* makeBevel(EditHost& host, int number, int mode, QObject* parent = nullptr);

/// The refusal of switching a record's "Record Alleen Lezen" in a file protected as read-only.
MessageRequest readOnlySwitchRefusal();
