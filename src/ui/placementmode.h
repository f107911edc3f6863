#pragma once

#include "core/alignment.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class AddressFile;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRubberBand;
class QSpinBox;
class TMyComponent;

/// The layer over one page of the edit screen in placement mode: clicking selects a control
/// (Ctrl adds or removes), dragging moves the selected controls on the placement grid, and a
/// frame drawn on empty room selects the controls it touches. Typing changes no record: the
/// controls below never get the mouse or the keyboard.
class PlacementLayer final : public QWidget
{
    Q_OBJECT

public:
    /// `controls` gives the controls of the page; `grid` the placement grid.
    PlacementLayer(QWidget* page, std::function<std::vector<TMyComponent*>()> controls,
                   std::function<int()> grid);

    const std::vector<TMyComponent*>& selection() const { return m_selection; }
    void setSelection(std::vector<TMyComponent*> selection);
    /// Whether a control was moved since the layer was made.
    bool moved() const { return m_moved; }
    void markMoved() { m_moved = true; }

Q_SIGNALS:
    void selectionChanged();
    /// Controls were moved (their stored positions changed).
    void controlsMoved();
    /// The selection was dragged and let go outside the page, at `globalPos` (onto another
    /// tab page, say); the controls are back where the drag began.
    void droppedOutside(const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMyComponent* controlAt(const QPoint& pos) const;
    static QRect boundsOf(const TMyComponent* c, bool withCaption);

    std::function<std::vector<TMyComponent*>()> m_controls;
    std::function<int()> m_grid;
    std::vector<TMyComponent*> m_selection;
    std::vector<QPoint> m_origins; // positions of the selection when the drag began
    QPoint m_press;
    bool m_dragging = false;
    bool m_moved = false;
    QRubberBand* m_band = nullptr;

    friend class TVeldProp;
    friend class TUitlyn;
};

/// The floating palette of placement mode ("Veldeigenschappen"): the selected field's name,
/// type, position, caption position and a few flags, the grid, and the layout tools.
class TVeldProp final : public QDialog
{
    Q_OBJECT

public:
    TVeldProp(AddressFile& file, QWidget* parent);

    /// Shows the properties of `selection` (a count when there are several).
    void SetKolnr(const std::vector<TMyComponent*>& selection);
    QSpinBox* gridBox() const { return m_grid; }

Q_SIGNALS:
    /// A property changed that the screen shows (position, caption, flags).
    void changed();
    void alignRequested();
    void tabOrderRequested();
    /// "Lijn toevoegen": a new line or rectangle of `shape` (`TMyBevel::Shape`).
    void shapeRequested(int shape);
    /// "Meer instellingen": the edit-screen settings.
    void settingsRequested();

private:
    void apply();

    AddressFile& m_file;
    std::vector<TMyComponent*> m_selection;
    bool m_filling = false;
    QLabel* m_field;
    QLabel* m_type;
    QSpinBox* m_top;
    QSpinBox* m_left;
    QLineEdit* m_name;
    QComboBox* m_captionPos;
    QCheckBox* m_hidden;
    QCheckBox* m_queryHidden;
    QCheckBox* m_fillNew; // dates and times: today or now in a new record
    QSpinBox* m_grid;
};

/// The alignment dialog ("Uitlijnen") for the selected controls.
class TUitlyn final : public QDialog
{
    Q_OBJECT

public:
    explicit TUitlyn(QWidget* parent = nullptr);
    alignment::Horizontal horizontal() const;
    alignment::Vertical vertical() const;
    bool ignoreCaptions() const;
    void setChoices(alignment::Horizontal h, alignment::Vertical v);

    /// Moves `selection` as chosen; `client` is the room of the edit screen. Positions that
    /// would become negative become 1.
    static void apply(const std::vector<TMyComponent*>& selection, alignment::Horizontal h,
                      alignment::Vertical v, bool ignoreCaptions, const QSize& client);

private:
    QComboBox* m_horizontal;
    QComboBox* m_vertical;
    QCheckBox* m_ignore;
};
