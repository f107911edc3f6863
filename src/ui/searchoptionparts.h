#pragma once

#include <QString>
#include <QStringList>

class QBoxLayout;
class QButtonGroup;
class QDialog;

/// What the option dialogs of the query form and of the simple search share.
namespace searchoptionparts {

/// A titled group of radio buttons numbered 0.. in `items` order, added to `layout`.
QButtonGroup* addRadioGroup(QDialog& dialog, QBoxLayout* layout, const QString& title,
                            const QStringList& items, int chosen);

struct Scope
{
    QButtonGroup* scope;     // 0 all records, 1 the selected records
    QButtonGroup* selecting; // 0 a new selection, 1 added to the selection
};
/// "Zoek in :" and "Selecteren", coupled: searching the selection replaces it, and adding to
/// it searches every record. The selection choice is off while nothing is selected.
Scope addScope(QDialog& dialog, QBoxLayout* layout, bool onlySelected, bool newSelection,
               bool anySelected);

} // namespace searchoptionparts
