/*
 * Builds a modal dialog for editing one field's input mask. Every change to the mask edit is
 * converted by inputmask::toQtMask and applied to a test field. Choosing an example copies its
 * mask into the edit. Open runs the dialog; OK passes through accepted, which warns about a mask
 * longer than the field but still accepts it, and mask() returns the trimmed text.
 */
#include "maskeredit.h"

#include "core/inputmask.h"
#include "core/messageasker.h"
#include "core/messagecatalogue.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

TMaskerEdit::TMaskerEdit(const QString& fieldName, int fieldWidth, const QString& mask,
                         const std::optional<QStringList>& examples, MessageAsker* asker,
                         QWidget* parent)
    : QDialog(parent), m_width(fieldWidth), m_asker(asker), m_mask(new QLineEdit(mask, this)),
      m_test(new QLineEdit(this)), m_examples(new QListWidget(this))
{
    setObjectName(QStringLiteral("TMaskerEdit"));
    setWindowTitle(QStringLiteral("Bewerk invoermasker voor: ") + fieldName);
    // Each example line is split at its first tab: the part before it becomes the item and the
    // rest becomes its mask and tooltip. Lines with no tab, or starting with one, are skipped.
    // Example: "Code\tABC" shows "Code" and holds mask "ABC".
    if (examples) {
        for (const QString& line : *examples) {
            const qsizetype tab = line.indexOf(u'\t');
            if (tab <= 0)
                continue;
            auto* item = new QListWidgetItem(line.left(tab), m_examples);
            item->setData(Qt::UserRole, line.mid(tab + 1));
            item->setToolTip(line.mid(tab + 1));
        }
    } else {
        m_examples->setEnabled(false);
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    QPushButton* clear = buttons->addButton(QStringLiteral("&Wissen"), QDialogButtonBox::ResetRole);
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setEnabled(false);
    buttons->addButton(QStringLiteral("&Annuleren"), QDialogButtonBox::RejectRole);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Invoermasker:"), m_mask);
    form->addRow(QStringLiteral("Test veld:"), m_test);
    form->addRow(new QLabel(QStringLiteral("Voorbeeld invoermaskers:"), this));
    form->addRow(m_examples);
    form->addRow(buttons);
    resize(460, 380);

    // Any text in the mask edit goes through the conversion, including an empty one when Wissen
    // clears the edit.
    const auto applyTest = [this] { m_test->setInputMask(inputmask::toQtMask(m_mask->text())); };
    connect(m_mask, &QLineEdit::textChanged, this, applyTest);
    connect(m_examples, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            m_mask->setText(item->data(Qt::UserRole).toString());
    });
    connect(clear, &QPushButton::clicked, m_mask, &QLineEdit::clear);
    connect(buttons, &QDialogButtonBox::accepted, this, &TMaskerEdit::accepted);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Run once by hand so the test field already uses the initial mask before any edit.
    applyTest();
}

bool TMaskerEdit::Open()
{
    return exec() == QDialog::Accepted;
}

QString TMaskerEdit::mask() const
{
    return m_mask->text().trimmed();
}

void TMaskerEdit::accepted()
{
    // A mask longer than the field is kept, but the user hears of it.
    if (const QString warning = inputmask::lengthWarning(mask(), m_width); !warning.isEmpty()) {
        // The shared asker is used when one was given; without one, a plain warning box is shown.
        if (m_asker)
            m_asker->ask(makeMessageRequest(windowTitle(), warning, messageoption::kWarning));
        else
            QMessageBox::warning(this, windowTitle(), warning);
    }
    accept();
}
