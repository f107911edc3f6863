#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class AddressFile;
class MessageAsker;
class RecordEditor;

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
    int GetXpos() const;
    int GetYpos() const;
    void SetXpos(int x);
    void SetYpos(int y);
    bool IsReadOnly() const;
    bool CanEdit() const;
    void SetFocus();
    /// The text the control holds now (for the grid's painting of an open editor).
    virtual QString currentText() const;

protected:
    EditHost& m_host;
    TMy_Ctrls XType;
    int NrKol = -1;
    TTekstPositie FTekstPositie = TTekstPositie::haLeft;
    int FEdit = editmode::kEdit;
    bool DropOK = false;
    bool m_readOnly = false;
    QPointer<QWidget> Instance;
    QPointer<QLabel> Tekst;
};

/// Creates the control for `field` in `mode` with the kind its type asks for (`maakVeld`'s
/// choice); the caller owns it.
TMyComponent* makeFieldControl(EditHost& host, int field, int mode, QObject* parent = nullptr);
