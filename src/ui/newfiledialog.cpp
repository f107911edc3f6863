/*
 * Asks how a new file should start: empty, with the basic address layout, or with the open file's
 * field definitions, optionally keeping its lists and formulas. The constructor picks a default
 * and links the same-fields button to updateCheckBox, so the keep-lists box is usable only while
 * that button is checked and lists were offered. Open runs the dialog modally and maps OK to
 * choice() and anything else to Cancelled.
 */
#include "newfiledialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// m_listsOffered is true only when both flags are set, because lists can be kept only together
// with the same field definitions.
TRovavNew::TRovavNew(bool sameFieldsOffered, bool listsOffered, QWidget* parent)
    : QDialog(parent),
      m_empty(new QRadioButton(QStringLiteral("&Leeg (geen velden gedefinieerd)"))),
      m_basic(new QRadioButton(QStringLiteral("&Basis voor een adressenbestand"))),
      m_same(new QRadioButton(QStringLiteral("&Dezelfde velden definitie als huidig bestand"))),
      m_keepLists(new QCheckBox(QStringLiteral("Selectie/Keuze/formule velden niet wissen"))),
      m_listsOffered(sameFieldsOffered && listsOffered)
{
    setWindowTitle(QStringLiteral("Nieuw bestand"));
    setObjectName(QStringLiteral("TRovavNew"));
    auto* group = new QGroupBox(this);
    auto* choices = new QVBoxLayout(group);
    choices->addWidget(m_empty);
    choices->addWidget(m_basic);
    choices->addWidget(m_same);
    auto* indent = new QHBoxLayout;
    indent->addSpacing(24);
    indent->addWidget(m_keepLists);
    choices->addLayout(indent);

    m_same->setEnabled(sameFieldsOffered);
    // When lists are not offered the box starts unticked and updateCheckBox keeps it disabled, so
    // choice cannot then return SameFieldsWithLists.
    m_keepLists->setChecked(m_listsOffered);
    (sameFieldsOffered ? m_same : m_basic)->setChecked(true);
    connect(m_same, &QRadioButton::toggled, this, &TRovavNew::updateCheckBox);
    // Called once by hand because toggled fires only on later changes; this sets the box's
    // starting enabled state.
    updateCheckBox();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuleren"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

void TRovavNew::updateCheckBox()
{
    m_keepLists->setEnabled(m_listsOffered && m_same->isChecked());
}

int TRovavNew::choice() const
{
    if (m_empty->isChecked())
        return Empty;
    // The enabled test sends a disabled same-fields button to BasicLayout.
    if (m_same->isChecked() && m_same->isEnabled())
        return m_keepLists->isChecked() ? SameFieldsWithLists : SameFields;
    return BasicLayout;
}

int TRovavNew::Open()
{
    // Closing with Escape or the window frame also gives Cancelled, since exec returns Rejected
    // then.
    return exec() == QDialog::Accepted ? choice() : Cancelled;
}
