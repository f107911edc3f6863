#pragma once

#include <QWidget>

class AddressFile;
class MessageAsker;
class RecordEditor;
class RecordGrid;

/// The edit screen ("Bewerken"): one record at a time on a form generated from the field
/// table and the layout in the option store; also the query form ("Selecteren / Zoeken") and
/// placement mode.
class TNewEdit final : public QWidget
{
    Q_OBJECT

public:
    explicit TNewEdit(QWidget* parent = nullptr);
    ~TNewEdit() override;

    /// The open file, its edit path, the message dialog and the grid the screen follows
    /// (none owned). Call again when the file was replaced; nullptr file closes the screen.
    void setContext(AddressFile* file, RecordEditor* editor, MessageAsker* asker,
                    RecordGrid* grid);

    /// Builds and shows the screen: edit mode when `Bewerk`, else the query form (modal).
    void Open(bool Bewerk);
    /// Shows record `Rec` (list index) in every control.
    void SetEditText(int Rec);
    /// Commits the control being edited and then every control.
    void EindEdit(bool ForceEind);
    /// Focuses the control of field `V` (0: the current field).
    void FocusVeld(int V);
    bool isEditMode() const;

Q_SIGNALS:
    /// Values or records changed: the main window marks the file changed and repaints.
    void fileChanged();
    /// Records were added or deleted: the grid is to be rebuilt.
    void recordsChanged();
    /// The selection marks changed (F7, query selection).
    void selectionChanged();
    /// The query form filtered the records (the filter is on now).
    void filterApplied();
    /// The screen was closed.
    void closed();
};
