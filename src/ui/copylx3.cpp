/*
 * Builds the "Kopieer huidig bestand" dialog and keeps its folder controls, check box and OK
 * button consistent with the chosen mode and the typed folder. The constructor lays out the
 * widgets and sets the starting mode and check mark from `lastMode`. It connects the folder edit,
 * the browse button and the mode buttons to updateState, and calls updateState once so the state
 * is right before the dialog is shown. After exec the caller reads targetFolder, mode and
 * copyExternal; copyExternal is false whenever the check box is disabled, whatever its check mark.
 */
#include "copylx3.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The file folder is cleaned once here so that updateState compares it with the equally cleaned
// targetFolder; "C:/data/" and "C:/data" then count as the same folder.
TCopyLX3::TCopyLX3(const QString& caption, const QString& fileFolder, const QString& proposed,
                   int lastMode, bool externalOffered, bool gatherOffered, bool copyOnly,
                   QWidget* parent)
    : QDialog(parent), m_fileFolder(QDir::cleanPath(fileFolder)), m_folder(new QLineEdit(this)),
      m_browse(new QPushButton(QStringLiteral("Map"), this)), m_modes(new QButtonGroup(this)),
      m_external(new QCheckBox(
          QStringLiteral("Kopieer op te starten bestanden zonder map verwijzingen."), this)),
      m_externalOffered(externalOffered)
{
    setObjectName(QStringLiteral("TCopyLX3"));
    setWindowTitle(QStringLiteral("Kopieer huidig bestand"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Kopieer:"), new QLabel(caption, this));
    auto* folderRow = new QHBoxLayout;
    m_folder->setText(proposed);
    m_folder->setToolTip(proposed);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_browse);
    form->addRow(QStringLiteral("Naar:"), folderRow);
    layout->addLayout(form);
    auto* group = new QGroupBox(this);
    auto* modes = new QVBoxLayout(group);
    const QStringList texts = {QStringLiteral("Kopiëren"), QStringLiteral("Synchroniseren"),
                               QStringLiteral("Externe bestanden naar LX3 map")};
    // Button ids are the list positions 0 to 2, and mode() returns them through checkedId.
    for (int i = 0; i < texts.size(); ++i) {
        auto* b = new QRadioButton(texts[i], group);
        m_modes->addButton(b, i);
        modes->addWidget(b);
    }
    m_modes->button(1)->setEnabled(!copyOnly);
    m_modes->button(2)->setEnabled(!copyOnly && gatherOffered);
    // A copy-only dialog always starts in plain copy. Otherwise bit 0x01 of `lastMode` picks
    // synchronise. Gather is never preselected, so a remembered gather starts as copy.
    m_modes->button(!copyOnly && (lastMode & 0x01) ? 1 : 0)->setChecked(true);
    layout->addWidget(group);
    // copyOnly forces the check mark on. The box may still be disabled by updateState, and then
    // copyExternal reports false.
    m_external->setChecked(copyOnly || (lastMode & 0x80));
    layout->addWidget(m_external);
    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Annuleren"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(m_browse, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(
            this, QStringLiteral("Kies doel map voor kopie"), m_folder->text());
        // An empty result means the folder dialog was cancelled, so the typed folder stays.
        if (!folder.isEmpty())
            m_folder->setText(folder);
    });
    // idClicked fires only on clicks, not on the setChecked above, which is why updateState is
    // also called once at the end.
    connect(m_folder, &QLineEdit::textChanged, this, [this] { updateState(); });
    connect(m_modes, &QButtonGroup::idClicked, this, [this] { updateState(); });
    updateState();
}

QString TCopyLX3::targetFolder() const
{
    return QDir::cleanPath(m_folder->text().trimmed());
}

int TCopyLX3::mode() const
{
    return m_modes->checkedId();
}

bool TCopyLX3::copyExternal() const
{
    return m_external->isEnabled() && m_external->isChecked();
}

void TCopyLX3::updateState()
{
    // Gather (mode 2) ignores the target folder, so the folder controls and the check box are off
    // and OK needs no folder. Otherwise OK needs a non-empty folder other than the file's own:
    // with the file in C:/data, typing " C:/data/ " trims and cleans to "C:/data", so OK stays
    // off.
    const bool gather = mode() == 2;
    m_folder->setEnabled(!gather);
    m_browse->setEnabled(!gather);
    m_external->setEnabled(!gather && m_externalOffered);
    const QString folder = targetFolder();
    m_ok->setEnabled(gather || (!folder.isEmpty() && folder != m_fileFolder));
}
