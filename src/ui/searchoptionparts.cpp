/*
 * Builds the radio-button groups that the search option dialogs share. addRadioGroup puts one
 * group box into the caller's layout per call, with each button's id equal to its item's position.
 * addScope adds the scope group and the selection group and links them: choosing the selected
 * records as scope forces a new selection, and adding to the selection forces a search of all
 * records.
 */
#include "searchoptionparts.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QDialog>
#include <QGroupBox>
#include <QRadioButton>

namespace searchoptionparts {

QButtonGroup* addRadioGroup(QDialog& dialog, QBoxLayout* layout, const QString& title,
                            const QStringList& items, int chosen)
{
    auto* box = new QGroupBox(title, &dialog);
    auto* boxLayout = new QVBoxLayout(box);
    auto* buttons = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items.at(i), box);
        // A chosen index outside the items leaves no button checked.
        radio->setChecked(i == chosen);
        buttons->addButton(radio, i);
        boxLayout->addWidget(radio);
    }
    layout->addWidget(box);
    return buttons;
}

Scope addScope(QDialog& dialog, QBoxLayout* layout, bool onlySelected, bool newSelection,
               bool anySelected)
{
    Scope s;
    s.scope =
        addRadioGroup(dialog, layout, QStringLiteral("Zoek in :"),
                      {QStringLiteral("Alle &records"), QStringLiteral("&Selectie van records")},
                      onlySelected ? 1 : 0);
    // Searching the selection is disabled while nothing is selected; a button that is already
    // checked stays checked.
    s.scope->button(1)->setEnabled(anySelected);
    s.selecting =
        addRadioGroup(dialog, layout, QStringLiteral("Selecteren"),
                      {QStringLiteral("&Nieuwe selectie"), QStringLiteral("Aan&vullende selectie")},
                      newSelection ? 0 : 1);
    // Copied into locals so that the lambdas capture the two pointers themselves rather than the
    // Scope that is returned by value.
    QButtonGroup* scope = s.scope;
    QButtonGroup* selecting = s.selecting;
    QObject::connect(scope, &QButtonGroup::idClicked, &dialog, [=](int id) {
        if (id == 1)
            selecting->button(0)->setChecked(true);
    });
    QObject::connect(selecting, &QButtonGroup::idClicked, &dialog, [=](int id) {
        if (id == 1)
            scope->button(0)->setChecked(true);
    });
    return s;
}

} // namespace searchoptionparts
