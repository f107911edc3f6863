/*
 * A dialog that edits the auto-fill rule kept in one target field's definition: the activation
 * field number, an option byte and a character count. The target list offers only fillable field
 * types and marks those that already have a rule. Changing the target reloads every control from
 * its definition through loadTarget. On Ok, applyRule writes the controls back into the definition
 * and, when asked to, runs the rule over the existing records through autofill::runAll. Answering
 * No to the confirmation keeps the dialog open.
 */
#include "autoinvul.h"

#include "core/addressfile.h"
#include "core/messageasker.h"
#include "core/messagecatalogue.h"
#include "edit/autofill.h"
#include "edit/recordedit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Types that cannot be filled: memo, picture, stamps, counters, read-only records.
bool fillable(int type)
{
    return type != 10 && type != 11 && type != 35 && type != 36 && type != 30 && type != 31 &&
           type != 99 && type != 40 && type != 41;
}

} // namespace

TAutoInvul::TAutoInvul(AddressFile& file, RecordEditor& editor, MessageAsker* asker,
                       QWidget* parent)
    : QDialog(parent), m_file(file), m_editor(editor), m_asker(asker),
      m_target(new QComboBox(this)), m_activation(new QComboBox(this)),
      m_whenEmpty(new QRadioButton(QStringLiteral("Doel&veld leeg is."), this)),
      m_always(new QRadioButton(QStringLiteral("Altijd (doelveld overschrijven)"), this)),
      m_equal(new QRadioButton(QStringLiteral("A&ctivatie velden gelijk zijn aan elkaar"), this)),
      m_firstChars(new QRadioButton(QStringLiteral("&De eerste"), this)),
      m_chars(new QSpinBox(this)),
      m_sameCase(new QCheckBox(QStringLiteral("Identieke &kleine / hoofdletters"), this)),
      m_copyActivation(new QCheckBox(QStringLiteral("Kopieer activatie veld naar doelveld"), this)),
      m_emptySources(new QCheckBox(QStringLiteral("Ook bronrecords zonder gegevens"), this)),
      m_direction(new QComboBox(this)),
      m_existing(new QCheckBox(QStringLiteral("Veld van bestaande records vernieuwen"), this))
{
    setObjectName(QStringLiteral("TAutoInvul"));
    setWindowTitle(QStringLiteral("Veld automatisch invullen"));
    m_activation->addItem(QStringLiteral("< Geen >"), 0);
    // Field numbers start at 1. Every field can be an activation field, with its number as the
    // item data, but only fillable types become targets.
    for (int f = 1; f <= file.fieldCount(); ++f) {
        const QString name = AddressFile::withoutAccelerators(file.fieldName(f));
        m_activation->addItem(name, f);
        if (!fillable(file.fields.at(f).type()))
            continue;
        const bool rule = file.fields.at(f).u8(FieldDef::AutoFillFieldOff) != 0;
        // "  <!>" marks a target that already has an activation field; applyRule strips it again
        // for the question text.
        m_target->addItem(name + (rule ? QStringLiteral("  <!>") : QString()), f);
    }
    // applyRule stores this count in a single byte of the definition.
    m_chars->setRange(1, 254);
    m_direction->addItems({QStringLiteral("Standaard"), QStringLiteral("Onder naar Boven")});
    auto* fill = new QButtonGroup(this);
    fill->addButton(m_whenEmpty);
    fill->addButton(m_always);
    auto* match = new QButtonGroup(this);
    match->addButton(m_equal);
    match->addButton(m_firstChars);
    auto* chars = new QHBoxLayout;
    chars->addWidget(m_firstChars);
    chars->addWidget(m_chars);
    chars->addWidget(new QLabel(QStringLiteral("karakters overeen komen"), this));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Annuleren"), QDialogButtonBox::RejectRole);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Vul in veld:"), m_target);
    form->addRow(QStringLiteral("zodra activatie veld:"), m_activation);
    form->addRow(new QLabel(QStringLiteral("gegevens bevat."), this));
    form->addRow(QStringLiteral("Kopieer als:"), m_whenEmpty);
    form->addRow(QString(), m_always);
    form->addRow(QString(), m_equal);
    form->addRow(QString(), chars);
    form->addRow(m_sameCase);
    form->addRow(m_copyActivation);
    form->addRow(m_emptySources);
    form->addRow(QStringLiteral("Zoek Richting"), m_direction);
    form->addRow(m_existing);
    form->addRow(buttons);
    // Connected after the items were added, so selecting the first target while filling the list
    // loaded nothing; the loadTarget call at the end of the constructor does that.
    connect(m_target, &QComboBox::currentIndexChanged, this, &TAutoInvul::loadTarget);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // -1 (the question answered No) keeps the dialog open; 0 or more closes it as accepted.
        if (applyRule() >= 0)
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    loadTarget();
}

void TAutoInvul::loadTarget()
{
    const int target = m_target->currentData().toInt();
    // Without a valid target the controls keep their current state.
    if (!m_file.fields.isValid(target))
        return;
    const FieldDef& d = m_file.fields.at(target);
    const quint8 o = d.u8(FieldDef::AutoFillOptionsOff);
    // An activation number that is not in the list (findData returns -1) falls back to "< Geen >"
    // at index 0.
    m_activation->setCurrentIndex(
        qMax(0, m_activation->findData(int(d.u8(FieldDef::AutoFillFieldOff)))));
    (o & autofill::kOverwrite ? m_always : m_whenEmpty)->setChecked(true);
    (o & autofill::kFirstChars ? m_firstChars : m_equal)->setChecked(true);
    // A stored 0 shows as 1, the spin box minimum.
    m_chars->setValue(qMax(1, int(d.u8(FieldDef::AutoFillCharsOff))));
    m_sameCase->setChecked(o & autofill::kSameCase);
    m_copyActivation->setChecked(o & autofill::kCopyActivation);
    m_emptySources->setChecked(o & autofill::kEmptySources);
    m_direction->setCurrentIndex(o & autofill::kBottomUp ? 1 : 0);
}

bool TAutoInvul::Open()
{
    return exec() == QDialog::Accepted;
}

int TAutoInvul::applyRule()
{
    // Reset first so that filled() reports 0 after a refused question or an invalid target.
    m_filled = 0;
    const int target = m_target->currentData().toInt();
    if (!m_file.fields.isValid(target))
        return 0;
    // Filling existing records changes many of them at once: ask before, not after.
    if (m_existing->isChecked() && m_activation->currentData().toInt() > 0 && m_asker) {
        using namespace messageoption;
        const MessageAnswer a = m_asker->ask(makeMessageRequest(
            windowTitle(),
            QStringLiteral("Veld \"") + m_target->currentText().remove(QStringLiteral("  <!>")) +
                QStringLiteral("\" van alle bestaande records invullen?\rDit kan alleen record "
                               "voor record ongedaan worden gemaakt."),
            kYesNo | kWarning | kSecondFocused));
        if (a.result != MessageResult::Yes)
            return -1;
    }
    FieldDef& d = m_file.fields.at(target);
    quint8 o = 0;
    if (m_always->isChecked())
        o |= autofill::kOverwrite;
    if (m_firstChars->isChecked())
        o |= autofill::kFirstChars;
    if (m_sameCase->isChecked())
        o |= autofill::kSameCase;
    if (m_copyActivation->isChecked())
        o |= autofill::kCopyActivation;
    if (m_emptySources->isChecked())
        o |= autofill::kEmptySources;
    if (m_direction->currentIndex() == 1)
        o |= autofill::kBottomUp;
    const int activation = m_activation->currentData().toInt();
    d.setU8(FieldDef::AutoFillFieldOff, quint8(activation));
    // With no activation field the option byte is stored as 0, so loadTarget later shows the
    // defaults; the character count is stored in either case.
    d.setU8(FieldDef::AutoFillOptionsOff, activation ? o : 0);
    d.setU8(FieldDef::AutoFillCharsOff, quint8(m_chars->value()));
    // Runs only after the new rule has been written into the definition.
    if (m_existing->isChecked() && activation > 0)
        m_filled = autofill::runAll(m_editor, target);
    return m_filled;
}
