#pragma once

#include <QDialog>

class QCheckBox;
class QRadioButton;

/// The dialog of "Nieuw ..." ("Nieuw bestand"): an empty file, the basic address layout, or
/// the field definitions of the open file.
class TRovavNew final : public QDialog
{
    Q_OBJECT

public:
    /// What the dialog returns; the numbers are the program's own.
    enum Choice
    {
        Cancelled = 0,
        Empty = 1,
        BasicLayout = 2,
        SameFields = 3,
        SameFieldsWithLists = 4,
    };

    /// `sameFieldsOffered`: a file with fields is shown. `listsOffered`: that file has choice
    /// or selection lists, general formulas or print items worth keeping.
    TRovavNew(bool sameFieldsOffered, bool listsOffered, QWidget* parent = nullptr);

    /// The choice made now (as `Open` would return it after OK).
    int choice() const;
    /// Shows the dialog; 0 when cancelled, else the choice.
    int Open();

private:
    void updateCheckBox();

    QRadioButton* m_empty;
    QRadioButton* m_basic;
    QRadioButton* m_same;
    QCheckBox* m_keepLists;
    bool m_listsOffered;
};
