/*
 * Edits conditional cell-formatting rules kept in the file's printItems list, one source field at
 * a time. rulesOfSource collects the items whose first byte is the shown source, and m_position
 * picks one of them; a position equal to their count stands for a new, empty rule. Every move to
 * another rule or source, and the OK button, first calls storeRule to write the controls back into
 * printItems, then showSource or showRule loads the next rule. While a rule is loading, m_loading
 * makes updateControls, fired by combo and checkbox signals, do nothing. Filter-operator rules
 * keep their condition text in numbered "VVO" entries of the file's options, not in the rule.
 */
#include "celopmaak.h"

#include "core/addressfile.h"
#include "core/fieldtypes.h"
#include "core/messageasker.h"
#include "filtereditordialog.h"
#include "recordgridmodel.h"
#include "search/filtercondition.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// Option key of the numbered entries that hold the condition text of filter rules; each such rule
// records its entry number in optionNumber.
const QString kVvo = QStringLiteral("VVO");
// Length limit of the first value box while the filter operator is chosen; other operators get 60
// for text fields and 30 otherwise.
constexpr int kMaxFilterText = 120;

// Packs red into the low byte, green into the next and blue into the third, so pure red is
// 0x0000FF and pure blue 0xFF0000; the alpha channel is dropped.
qint32 storedOf(const QColor& c)
{
    return qint32(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// The highest "VVO" number in use.
int lastOptionNumber(const TMynData& options)
{
    int last = 0;
    int position = -1;
    // FindNext advances position itself, and the loop ends on the first negative result. With no
    // entries 0 is returned, so storeRule hands out 1 as the first number.
    for (int n = options.FindNext(kVvo, position); n >= 0; n = options.FindNext(kVvo, position))
        last = std::max(last, n);
    return last;
}

} // namespace

// Builds and wires the widgets but shows no rule; open does that through showSource, and
// setCurrent must come first so the own-cell checkbox is enabled correctly.
TCelOpmaak::TCelOpmaak(AddressFile& file, MessageAsker* asker, QWidget* parent)
    : QDialog(parent), m_file(file), m_asker(asker)
{
    setObjectName(QStringLiteral("fieldFormat"));
    setWindowTitle(QStringLiteral("Voorwaardelijke veld opmaak"));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    m_forCell = new QCheckBox(QStringLiteral("Opmaak voor huidig record/veld"));
    m_sourceBox = new QComboBox;
    m_sourceBox->setObjectName(QStringLiteral("sourceField"));
    // Data 0 stands for the record ID as source; every field entry carries its field number as
    // data, which showSource looks up with findData.
    m_sourceBox->addItem(QStringLiteral("«Record ID»"), 0);
    for (int f : filter::FilterEditor::fieldOrder(file, false))
        m_sourceBox->addItem(AddressFile::withoutAccelerators(file.fieldName(f)), f);
    top->addWidget(m_forCell);
    top->addWidget(new QLabel(QStringLiteral("Veld:")));
    top->addWidget(m_sourceBox, 1);
    layout->addLayout(top);

    m_ruleGroup = new QGroupBox;
    auto* grid = new QGridLayout(m_ruleGroup);
    m_operator = new QComboBox;
    m_operator->setObjectName(QStringLiteral("operator"));
    m_value1 = new QLineEdit;
    m_value1->setObjectName(QStringLiteral("value1"));
    m_andLabel = new QLabel(QStringLiteral("en"));
    m_value2 = new QLineEdit;
    m_value2->setObjectName(QStringLiteral("value2"));
    m_filterButton = new QPushButton(QStringLiteral("Filter instellen"));
    grid->addWidget(m_operator, 0, 0);
    grid->addWidget(m_value1, 0, 1);
    grid->addWidget(m_andLabel, 0, 2);
    grid->addWidget(m_value2, 0, 3);
    grid->addWidget(m_filterButton, 0, 4);
    m_target = new QComboBox;
    m_target->setObjectName(QStringLiteral("target"));
    grid->addWidget(new QLabel(QStringLiteral("Toepassen op veld:")), 1, 0);
    grid->addWidget(m_target, 1, 1, 1, 4);
    // Target entries use the same field numbers as the source box, so a rule whose target is its
    // own source finds its own entry.
    for (int f : filter::FilterEditor::fieldOrder(file, false))
        m_target->addItem(AddressFile::withoutAccelerators(file.fieldName(f)), f);
    // Free labels 1 to 29 with a non-empty first part become extra targets with data kFreeLabel
    // plus the label number; the text is cut to 25 characters and the two-character marker pair is
    // shown as a space.
    for (int n = 1; n <= 29; ++n) {
        const QString label = file.options.part(QStringLiteral("FLB"), n, 0);
        if (!label.isEmpty())
            m_target->addItem(
                QStringLiteral("[LBL] ") +
                    label.left(25).replace(QStringLiteral("\u00FF\u00FE"), QStringLiteral(" ")),
                TVeldVoorwaarde::kFreeLabel + n);
    }
    const char* const headers[] = {"[kop] Koptekst Links", "[kop] Koptekst Center",
                                   "[kop] Koptekst Rechts"};
    // Only headers with text become targets, with data kHeaderLeft to kHeaderLeft + 2;
    // updateControls treats these three like the source itself.
    for (int i = 0; i < 3; ++i)
        if (!file.options.value(QStringLiteral("KOP"), i).isEmpty())
            m_target->addItem(QString::fromUtf8(headers[i]), TVeldVoorwaarde::kHeaderLeft + i);
    layout->addWidget(m_ruleGroup);

    auto* effects = new QGridLayout;
    m_backgroundBox = new QCheckBox(QStringLiteral("Celkleur aanpassen"));
    auto* backgroundButton = new QPushButton(QStringLiteral("Celkleur..."));
    m_textColourBox = new QCheckBox(QStringLiteral("Tekstkleur aanpassen"));
    auto* textButton = new QPushButton(QStringLiteral("Tekstkleur..."));
    m_bold = new QCheckBox(QStringLiteral("Tekststijl Vet"));
    m_italic = new QCheckBox(QStringLiteral("Cursief"));
    m_strike = new QCheckBox(QStringLiteral("Doorhalen"));
    m_underline = new QCheckBox(QStringLiteral("Onderstrepen"));
    m_select = new QCheckBox(QStringLiteral("Selecteer record"));
    m_allFields = new QCheckBox(QStringLiteral("Op alle velden toepassen"));
    m_matchCase = new QCheckBox(QStringLiteral("Identieke kleine / hoofdletters"));
    m_onEditScreen = new QCheckBox(QStringLiteral(" Kleur ook toepassen op bewerkscherm"));
    m_choiceLabel = new QLabel(QStringLiteral("Extra label :"));
    m_choice = new QComboBox;
    m_choice->setObjectName(QStringLiteral("choice"));
    m_sample = new QLabel(QStringLiteral("Voorbeeld"));
    m_sample->setObjectName(QStringLiteral("sample"));
    m_sample->setAutoFillBackground(true);
    m_sample->setAlignment(Qt::AlignCenter);
    m_sample->setMinimumHeight(28);
    effects->addWidget(m_backgroundBox, 0, 0);
    effects->addWidget(backgroundButton, 0, 1);
    effects->addWidget(m_textColourBox, 1, 0);
    effects->addWidget(textButton, 1, 1);
    effects->addWidget(m_bold, 2, 0);
    effects->addWidget(m_italic, 2, 1);
    effects->addWidget(m_strike, 3, 0);
    effects->addWidget(m_underline, 3, 1);
    effects->addWidget(m_select, 4, 0);
    effects->addWidget(m_allFields, 4, 1);
    effects->addWidget(m_choiceLabel, 5, 0);
    effects->addWidget(m_choice, 5, 1);
    effects->addWidget(m_matchCase, 6, 0, 1, 2);
    effects->addWidget(m_onEditScreen, 7, 0, 1, 2);
    effects->addWidget(m_sample, 0, 2, 8, 1);
    effects->setColumnStretch(2, 1);
    layout->addLayout(effects);

    auto* buttons = new QHBoxLayout;
    auto* previous = new QPushButton(QStringLiteral("Vorige"));
    auto* next = new QPushButton(QStringLiteral("Volgende"));
    auto* find = new QPushButton(QStringLiteral("Zoek veld met voorwaarde"));
    auto* remove = new QPushButton(QStringLiteral("Verwijderen"));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* cancel = new QPushButton(QStringLiteral("Annuleren"));
    ok->setDefault(true);
    for (QPushButton* b : {previous, next, find, remove, ok, cancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(previous, &QPushButton::clicked, this, &TCelOpmaak::previous);
    connect(next, &QPushButton::clicked, this, &TCelOpmaak::next);
    connect(find, &QPushButton::clicked, this, &TCelOpmaak::findNextSource);
    connect(remove, &QPushButton::clicked, this, &TCelOpmaak::deleteRule);
    connect(ok, &QPushButton::clicked, this, &TCelOpmaak::accept);
    connect(cancel, &QPushButton::clicked, this, &TCelOpmaak::reject);
    // activated is emitted only for a choice by the user, not for setCurrentIndex, so showSource
    // setting this box never re-enters here. The rule on screen is stored before the other field's
    // first rule is loaded.
    connect(m_sourceBox, &QComboBox::activated, this, [this] {
        storeRule();
        showSource(m_sourceBox->currentData().toInt());
    });
    // These also fire while showSource refills the operator list; updateControls then returns at
    // once because m_loading is set.
    connect(m_operator, &QComboBox::currentIndexChanged, this, [this] { updateControls(); });
    connect(m_target, &QComboBox::currentIndexChanged, this, [this] { updateControls(); });
    // A cancelled colour dialog gives an invalid colour, leaving the stored colour and checkbox as
    // they were; a chosen colour also ticks the matching checkbox so it takes effect.
    connect(backgroundButton, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(colourFromStored(m_background), this);
        if (c.isValid()) {
            m_background = storedOf(c);
            m_backgroundBox->setChecked(true);
        }
        updateSample();
    });
    connect(textButton, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(colourFromStored(m_textColour), this);
        if (c.isValid()) {
            m_textColour = storedOf(c);
            m_textColourBox->setChecked(true);
        }
        updateSample();
    });
    // These re-run updateControls, not just the sample, because the edit-screen checkbox appears
    // only while some look effect is on.
    for (QCheckBox* box :
         {m_backgroundBox, m_textColourBox, m_bold, m_italic, m_strike, m_underline})
        connect(box, &QCheckBox::toggled, this, [this] { updateControls(); });
    // The condition text is edited in place; the box changes only when Open returns true, so a
    // cancelled edit keeps the previous text.
    connect(m_filterButton, &QPushButton::clicked, this, [this] {
        TEditFilter editor(m_file, m_source, nullptr, false, this);
        QString condition = m_value1->text();
        if (editor.Open(condition))
            m_value1->setText(condition);
    });
    // A day count may be typed in weeks, months or years.
    connect(m_value1, &QLineEdit::editingFinished, this, [this] {
        if (kind() == voorwaarde::Kind::Date && m_operator->currentIndex() >= 6 &&
            m_operator->currentIndex() <= 10)
            m_value1->setText(voorwaarde::dayCountText(m_value1->text()));
    });
    // Unlike the first box, the second is converted for every operator index from 6 upward.
    connect(m_value2, &QLineEdit::editingFinished, this, [this] {
        if (kind() == voorwaarde::Kind::Date && m_operator->currentIndex() >= 6)
            m_value2->setText(voorwaarde::dayCountText(m_value2->text()));
    });
    // Enter in a value box moves on instead of closing the dialog.
    for (QLineEdit* edit : {m_value1, m_value2})
        connect(edit, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    // Toggles made while a rule is loading are ignored. Switching on stores the shown rule, locks
    // the dialog to the record ID source and shows this record's rule for the current column or a
    // preset new one. Switching off keeps the shown rule and only unlocks the controls through
    // updateControls.
    connect(m_forCell, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        storeRule();
        m_ownCell = on;
        if (on) {
            showSource(0);
            // A rule of this record for this column, or a new one.
            const std::vector<int> own = rulesOfSource();
            const QString id = QString::number(m_file.records.RecordAt(m_index).RecID());
            // Starts at the new-rule slot; each rule whose value is this record's ID and whose
            // target is the current column moves the position there, so the last such rule wins.
            m_position = int(own.size());
            for (size_t i = 0; i < own.size(); ++i) {
                const TVeldVoorwaarde r = TVeldVoorwaarde::read(m_file.printItems[size_t(own[i])]);
                if (r.value1 == id && r.target == m_currentField)
                    m_position = int(i);
            }
            showRule();
            // No matching rule: the new one is preset to operator 0, this record's ID and the
            // current column; a column missing from the target box gives -1, which std::max turns
            // into the first entry.
            if (m_position == int(own.size())) {
                m_operator->setCurrentIndex(0);
                m_value1->setText(id);
                m_target->setCurrentIndex(std::max(0, m_target->findData(m_currentField)));
            }
        }
        updateControls();
    });
}

// Record list index and column field, read by open to enable the own-cell checkbox and by
// storeRule to fill in the record ID.
void TCelOpmaak::setCurrent(int index, int field)
{
    m_index = index;
    m_currentField = field;
}

bool TCelOpmaak::open(int field)
{
    // The own-cell option is offered only when both the record and the column are valid.
    m_forCell->setEnabled(m_file.records.isRecord(m_index) &&
                          m_file.fields.isValid(m_currentField));
    int source = m_file.fields.isValid(field) ? field : 0;
    int position = 0;
    // A field that is the target of another field's rule shows that rule.
    for (size_t i = 0; i < m_file.printItems.size(); ++i) {
        const TVeldVoorwaarde r = TVeldVoorwaarde::read(m_file.printItems[i]);
        // Target 0 means the rule acts on its own source, so it is skipped; only the first
        // matching rule in list order is used.
        if (r.target == field && r.source != field && r.target != 0) {
            source = r.source;
            // m_source is set before rulesOfSource because that filters on it. If field 5 is the
            // target of the rule at list index 3 with source 2, and source 2 owns indices 1 and 3,
            // the position found is 1.
            m_source = source;
            const std::vector<int> rules = rulesOfSource();
            position = int(std::find(rules.begin(), rules.end(), int(i)) - rules.begin());
            break;
        }
    }
    showSource(source, position);
    // Modal; accept stores the rule on screen, while reject leaves in the file the rules already
    // stored by earlier moves.
    return exec() == QDialog::Accepted;
}

std::vector<int> TCelOpmaak::rulesOfSource() const
{
    std::vector<int> out;
    for (size_t i = 0; i < m_file.printItems.size(); ++i)
        if (m_file.printItems[i].u8(0) == m_source)
            out.push_back(int(i));
    return out;
}

voorwaarde::Kind TCelOpmaak::kind() const
{
    // Follows the shown source, so it changes with showSource and drives the operator list, the
    // value boxes and the date conversion.
    return voorwaarde::kindOf(m_file, m_source);
}

bool TCelOpmaak::isFilter() const
{
    // Compares the operator now chosen in the box, not the stored one, so it follows the user's
    // choice before the rule is stored.
    return m_operator->currentIndex() == voorwaarde::filterOperator(kind());
}

bool TCelOpmaak::yearFirst() const
{
    // The record ID source has no field definition and always counts as day first; for a field,
    // the low two bits of its display byte equal to 2 select year first.
    return m_file.fields.isValid(m_source) &&
           (m_file.fields.at(m_source).u8(FieldDef::DisplayOff) & 0x03) == 2;
}

QString TCelOpmaak::dateToShown(const QString& stored) const
{
    // Only an eight-character value is taken as yyyymmdd; an empty value or a day count is shown
    // unchanged. yyyymmdd becomes dd-mm-yyyy, or yyyy-mm-dd when yearFirst holds.
    if (stored.size() != 8)
        return stored;
    const QString y = stored.left(4), m = stored.mid(4, 2), d = stored.right(2);
    return yearFirst() ? y + u'-' + m + u'-' + d : d + u'-' + m + u'-' + y;
}

QString TCelOpmaak::dateToStored(const QString& shown) const
{
    // Accepts -, /, . or a space between parts; text without exactly three parts, such as a day
    // count, is stored trimmed as typed.
    const QStringList parts = shown.trimmed().split(QRegularExpression(QStringLiteral("[-/. ]")));
    if (parts.size() != 3)
        return shown.trimmed();
    // Day first, "5-3-7" gives year "7", month "3" and day "5" and is stored as "00070305"; longer
    // parts are not cut, so the result can exceed eight characters.
    QString y = parts[yearFirst() ? 0 : 2], m = parts[1], d = parts[yearFirst() ? 2 : 0];
    // Each part as typed, so that 00, 88 and 99 keep their meaning.
    return y.rightJustified(4, u'0') + m.rightJustified(2, u'0') + d.rightJustified(2, u'0');
}

void TCelOpmaak::showSource(int field, int position)
{
    // m_loading covers the refill of the operator box, whose index signals would otherwise run
    // updateControls against a half-built list and the old rule.
    m_loading = true;
    m_source = field;
    // A field missing from the box falls back to the first entry, the record ID.
    m_sourceBox->setCurrentIndex(std::max(0, m_sourceBox->findData(field)));
    m_sourceBox->setToolTip(QStringLiteral("Veldtype = ") +
                            (m_file.fields.isValid(field)
                                 ? fieldtypes::TypeName(m_file.fields.at(field).type())
                                 : QStringLiteral("«Record ID»")));
    m_operator->clear();
    m_operator->addItems(voorwaarde::operators(kind()));
    m_loading = false;
    // Counted after the source changed; the position is clamped to 0..count, count being the
    // new-rule slot, so position 5 for a source with 2 rules shows a new rule.
    const int count = int(rulesOfSource().size());
    m_position = std::clamp(position, 0, count);
    showRule();
}

void TCelOpmaak::showRule()
{
    m_loading = true;
    const std::vector<int> rules = rulesOfSource();
    // A position past the last rule shows a blank rule of this source with no flags set.
    TVeldVoorwaarde r;
    r.source = m_source;
    r.flags = 0;
    if (m_position < int(rules.size()))
        r = TVeldVoorwaarde::read(m_file.printItems[size_t(rules[size_t(m_position)])]);
    const QString name = m_source == 0
                             ? QStringLiteral("«Record ID»")
                             : AddressFile::withoutAccelerators(m_file.fieldName(m_source));
    m_ruleGroup->setTitle(
        QStringLiteral("Voorwaarde %1 - voor veld: %2").arg(m_position + 1).arg(name));
    // An operator index beyond this kind's list is cut to its last entry.
    m_operator->setCurrentIndex(std::min<int>(int(r.op), m_operator->count() - 1));
    const bool filterRule = int(r.op) == voorwaarde::filterOperator(kind());
    // A filter rule shows its condition text from the options, through conditionText, instead of
    // its empty value1.
    QString v1 = filterRule ? voorwaarde::conditionText(m_file, r) : r.value1;
    QString v2 = r.value2;
    // Date rules with operators 0 to 5 hold yyyymmdd values converted for display; other non-range
    // rules join value2 back onto value1 because storeRule splits a long value over both.
    if (kind() == voorwaarde::Kind::Date && r.op <= 5) {
        v1 = dateToShown(v1);
        v2 = dateToShown(v2);
    } else if (!filterRule && !voorwaarde::isRange(kind(), r.op) && !v2.isEmpty()) {
        v1 += v2; // a long value split over the two
        v2.clear();
    }
    m_value1->setText(v1);
    m_value2->setText(v2);
    // Target 0 is stored for a rule on its own source, so it maps back to the source entry.
    const int targetField = r.target == 0 ? m_source : r.target;
    m_target->setCurrentIndex(std::max(0, m_target->findData(targetField)));
    m_backgroundBox->setChecked(r.flags & TVeldVoorwaarde::kBackground);
    m_textColourBox->setChecked(r.flags & TVeldVoorwaarde::kTextColour);
    // Colours whose flag is off reset to white background and black text, so the colour dialogs
    // start from those.
    m_background = (r.flags & TVeldVoorwaarde::kBackground) ? r.background : 0xFFFFFF;
    m_textColour = (r.flags & TVeldVoorwaarde::kTextColour) ? r.textColour : 0;
    m_bold->setChecked(r.style & TVeldVoorwaarde::kBold);
    m_italic->setChecked(r.style & TVeldVoorwaarde::kItalic);
    m_strike->setChecked(r.style & TVeldVoorwaarde::kStrikeOut);
    m_underline->setChecked(r.style & TVeldVoorwaarde::kUnderline);
    m_select->setChecked(r.flags & TVeldVoorwaarde::kSelectRecord);
    m_allFields->setChecked(r.flags & TVeldVoorwaarde::kAllFields);
    // The case and edit-screen boxes show the inverse of their stored bits.
    m_matchCase->setChecked(!(r.flags & TVeldVoorwaarde::kIgnoreCase));
    m_onEditScreen->setChecked(!(r.style & TVeldVoorwaarde::kNotOnEditScreen));
    m_loading = false;
    updateControls();
    // Set after updateControls, which rebuilds the choice list for this target; set earlier, a
    // logic choice such as 5 could be clamped to the last entry of the three-item display list.
    m_choice->setCurrentIndex(std::min(r.choice(), m_choice->count() - 1));
}

void TCelOpmaak::updateControls()
{
    if (m_loading)
        return;
    const voorwaarde::Kind k = kind();
    const int op = m_operator->currentIndex();
    const bool filterRule = isFilter();
    // The second value and the "en" label appear only for range operators; the first value is
    // hidden for logic fields except under the filter operator, which needs its condition text.
    const bool range = voorwaarde::isRange(k, quint32(op));
    m_andLabel->setVisible(range);
    m_value2->setVisible(range);
    m_filterButton->setVisible(filterRule);
    m_value1->setVisible(k != voorwaarde::Kind::Logic || filterRule);
    const int type = m_file.fields.isValid(m_source) ? m_file.fields.at(m_source).type() : -1;
    m_value1->setMaxLength(filterRule ? kMaxFilterText : k == voorwaarde::Kind::Text ? 60 : 30);
    m_value2->setMaxLength(30);
    // Case matching is offered only for plain text comparisons.
    m_matchCase->setVisible(k == voorwaarde::Kind::Text && !filterRule);
    if (k == voorwaarde::Kind::Date && !filterRule)
        m_value1->setToolTip(QStringLiteral("Dubbelklik voor kalender"));
    else
        m_value1->setToolTip(QString());
    Q_UNUSED(type);

    // Another target offers a display or logic choice instead of "Op alle velden toepassen".
    const int target = m_target->currentData().toInt();
    // Any target other than the source itself and the three headers gets the choice list instead
    // of "Op alle velden toepassen".
    const bool other = target != m_source && !(target >= TVeldVoorwaarde::kHeaderLeft &&
                                               target <= TVeldVoorwaarde::kHeaderLeft + 2);
    // Targets for which IsFieldKind(14, ...) holds get the logic switch choices; other targets get
    // the display choices.
    const bool logicTarget = m_file.fields.IsFieldKind(14, target) && target != m_source;
    m_allFields->setVisible(!other);
    m_choiceLabel->setVisible(other);
    m_choice->setVisible(other);
    // The previous choice survives the rebuild, clamped to the new list: index 4 of the six-item
    // logic list becomes 2 in the three-item display list.
    const int keep = m_choice->currentIndex();
    m_choice->blockSignals(true);
    m_choice->clear();
    if (logicTarget) {
        m_choiceLabel->setText(QStringLiteral("Logica :"));
        m_choice->addItems({QStringLiteral("<Geen>"), QStringLiteral("Zet Aan"),
                            QStringLiteral("Zet Uit"), QStringLiteral("Zet Aan/Uit"),
                            QStringLiteral("Tonen"), QStringLiteral("Verbergen")});
    } else {
        m_choiceLabel->setText(QStringLiteral("Weergave :"));
        m_choice->addItems(
            {QStringLiteral("Normaal"), QStringLiteral("Tonen"), QStringLiteral("Verbergen")});
    }
    m_choice->setCurrentIndex(std::clamp(keep, 0, m_choice->count() - 1));
    m_choice->blockSignals(false);
    const bool anyLook = m_backgroundBox->isChecked() || m_textColourBox->isChecked() ||
                         m_bold->isChecked() || m_italic->isChecked() || m_strike->isChecked() ||
                         m_underline->isChecked();
    // Offered only when some look effect is on and the rule colours its own field or has the
    // record ID as source.
    m_onEditScreen->setVisible(anyLook && (target == m_source || m_source == 0));
    // A rule for this record and column keeps its source, value and target.
    m_sourceBox->setEnabled(!m_ownCell);
    m_target->setEnabled(!m_ownCell);
    m_operator->setEnabled(!m_ownCell);
    m_value1->setReadOnly(m_ownCell);
    updateSample();
}

void TCelOpmaak::updateSample()
{
    // Unticked colours fall back to the dialog's base and text colours, so the sample shows the
    // cell without that effect.
    QPalette p = m_sample->palette();
    p.setColor(QPalette::Window, m_backgroundBox->isChecked() ? colourFromStored(m_background)
                                                              : palette().color(QPalette::Base));
    p.setColor(QPalette::WindowText, m_textColourBox->isChecked()
                                         ? colourFromStored(m_textColour)
                                         : palette().color(QPalette::Text));
    m_sample->setPalette(p);
    QFont f = font();
    f.setBold(m_bold->isChecked());
    f.setItalic(m_italic->isChecked());
    f.setStrikeOut(m_strike->isChecked());
    f.setUnderline(m_underline->isChecked());
    m_sample->setFont(f);
}

bool TCelOpmaak::storeRule()
{
    // The old rule is read first so a filter rule keeps its option number and a rule leaving the
    // filter operator can drop its old option.
    const std::vector<int> rules = rulesOfSource();
    const bool existing = m_position < int(rules.size());
    TVeldVoorwaarde old;
    if (existing)
        old = TVeldVoorwaarde::read(m_file.printItems[size_t(rules[size_t(m_position)])]);

    TVeldVoorwaarde r;
    r.source = m_source;
    const int target = m_target->currentData().toInt();
    // A target equal to the source is stored as 0.
    r.target = target == m_source ? 0 : target;
    r.op = quint32(std::max(0, m_operator->currentIndex()));
    if (m_backgroundBox->isChecked()) {
        r.flags |= TVeldVoorwaarde::kBackground;
        r.background = m_background;
    } else {
        r.background = 0xFFFFFF;
    }
    if (m_textColourBox->isChecked()) {
        r.flags |= TVeldVoorwaarde::kTextColour;
        r.textColour = m_textColour;
    }
    if (m_select->isChecked())
        r.flags |= TVeldVoorwaarde::kSelectRecord;
    // The all-fields bit is kept only while its box is visible, that is for the source or a header
    // as target; the choice likewise only while its list is visible.
    if (m_allFields->isVisible() && m_allFields->isChecked())
        r.flags |= TVeldVoorwaarde::kAllFields;
    if (!m_matchCase->isChecked())
        r.flags |= TVeldVoorwaarde::kIgnoreCase;
    if (m_choice->isVisible())
        r.setChoice(m_choice->currentIndex());
    r.style = quint8((m_bold->isChecked() ? TVeldVoorwaarde::kBold : 0) |
                     (m_italic->isChecked() ? TVeldVoorwaarde::kItalic : 0) |
                     (m_strike->isChecked() ? TVeldVoorwaarde::kStrikeOut : 0) |
                     (m_underline->isChecked() ? TVeldVoorwaarde::kUnderline : 0) |
                     (m_onEditScreen->isChecked() ? 0 : TVeldVoorwaarde::kNotOnEditScreen));

    const voorwaarde::Kind k = kind();
    QString v1 = m_value1->text();
    QString v2 = m_value2->isVisible() ? m_value2->text() : QString();
    // With the record ID as source, operator 0 and an empty value, the current record's ID becomes
    // the value.
    if (m_source == 0 && r.op == 0 && v1.trimmed().isEmpty() && m_file.records.isRecord(m_index))
        v1 = QString::number(m_file.records.RecordAt(m_index).RecID());
    if (isFilter()) {
        // The condition lives in its own option; the value stays empty.
        r.optionNumber = old.optionNumber > 0 ? old.optionNumber : 0;
        // An empty condition neither takes a number nor writes an option; a new number is one
        // above the highest in use.
        if (!v1.trimmed().isEmpty()) {
            if (r.optionNumber == 0)
                r.optionNumber = lastOptionNumber(m_file.options) + 1;
            m_file.options.SetData(kVvo, r.optionNumber, v1);
        }
        v1.clear();
        v2.clear();
    } else {
        // Leaving the filter operator removes the rule's old condition option.
        if (old.optionNumber > 0)
            m_file.options.DelData(kVvo, old.optionNumber);
        if (k == voorwaarde::Kind::Date && r.op <= 5) {
            v1 = dateToStored(v1);
            v2 = dateToStored(v2);
        } else if (!voorwaarde::isRange(k, r.op) && v1.size() > TVeldVoorwaarde::kMaxValue) {
            v2 = v1.mid(TVeldVoorwaarde::kMaxValue, TVeldVoorwaarde::kMaxValue);
            v1 = v1.left(TVeldVoorwaarde::kMaxValue);
        }
    }
    // Both values are cut to kMaxValue, which also bounds date and range values.
    r.value1 = v1.left(TVeldVoorwaarde::kMaxValue);
    r.value2 = v2.left(TVeldVoorwaarde::kMaxValue);

    const bool needsNoValue = k == voorwaarde::Kind::Logic && !isFilter();
    // Effects are the colours, record selection, all fields, any style bit or a choice above the
    // first.
    const bool anyEffect =
        (r.flags & (TVeldVoorwaarde::kBackground | TVeldVoorwaarde::kTextColour |
                    TVeldVoorwaarde::kSelectRecord | TVeldVoorwaarde::kAllFields)) ||
        (r.style & TVeldVoorwaarde::kStyleBits) || r.choice() > 0;
    // An existing rule is always kept, even with no effect left, and is written only when its
    // bytes changed; only deleteRule removes it.
    if (existing) {
        const PrintItem bytes = r.write();
        if (!(bytes == m_file.printItems[size_t(rules[size_t(m_position)])]))
            m_file.printItems[size_t(rules[size_t(m_position)])] = bytes;
        return true;
    }
    // Uses the raw box text, not v1, so an ID filled in above does not count; a filter rule with
    // an option or a logic rule counts as typed. A new rule with neither value nor effect is not
    // added and false is returned; one with a value but no effect is added after a warning.
    const bool typed = !m_value1->text().trimmed().isEmpty() || r.optionNumber > 0 || needsNoValue;
    if (!(typed || anyEffect))
        return false;
    if (!anyEffect)
        tell(QStringLiteral("Voorwaarde ingesteld, maar geen effect actief!"));
    m_file.printItems.push_back(r.write());
    return true;
}

void TCelOpmaak::next()
{
    // Navigation is locked while the own-cell rule is being edited.
    if (m_ownCell)
        return;
    storeRule();
    // Counted after storing, so an appended rule raises the count: with 2 rules at position 2,
    // storing makes 3, and position 3 then shows a fresh blank rule.
    const int count = int(rulesOfSource().size());
    m_position = std::min(m_position + 1, count);
    showRule();
}

void TCelOpmaak::previous()
{
    // Nothing happens at the first rule; otherwise the shown rule is stored before stepping back.
    if (m_ownCell || m_position == 0)
        return;
    storeRule();
    --m_position;
    showRule();
}

void TCelOpmaak::findNextSource()
{
    storeRule();
    // Starts at the entry after the current one and wraps; the current source is checked last, so
    // with rules only there it is shown again from its first rule, and with no rules at all
    // nothing changes.
    const int n = m_sourceBox->count();
    for (int step = 1; step <= n; ++step) {
        const int row = (m_sourceBox->currentIndex() + step) % n;
        const int field = m_sourceBox->itemData(row).toInt();
        const bool has = std::any_of(m_file.printItems.begin(), m_file.printItems.end(),
                                     [field](const PrintItem& i) { return i.u8(0) == field; });
        if (has) {
            showSource(field);
            return;
        }
    }
}

void TCelOpmaak::deleteRule()
{
    const std::vector<int> rules = rulesOfSource();
    // At an existing rule, a Yes removes that rule and its condition option; at the new-rule slot,
    // a Yes clears the rules of all fields through clearRules.
    if (m_position < int(rules.size())) {
        if (!ask(QStringLiteral("Voorwaarde verwijderen ?")))
            return;
        const TVeldVoorwaarde r =
            TVeldVoorwaarde::read(m_file.printItems[size_t(rules[size_t(m_position)])]);
        if (r.optionNumber > 0)
            m_file.options.DelData(kVvo, r.optionNumber);
        m_file.printItems.erase(m_file.printItems.begin() + rules[size_t(m_position)]);
    } else if (!m_file.printItems.empty()) {
        if (!ask(QStringLiteral("Voorwaarde van alle velden verwijderen ?")))
            return;
        voorwaarde::clearRules(m_file);
    }
    // The same position now shows the rule that followed the removed one, or is clamped to the
    // new-rule slot.
    showSource(m_source, m_position);
}

void TCelOpmaak::accept()
{
    storeRule();
    // Only the shown rule's select box decides whether to ask; the answer is kept for
    // selectRecords.
    if (m_select->isChecked())
        m_selectRecords = ask(QStringLiteral("Records selecteren ?"));
    QDialog::accept();
}

bool TCelOpmaak::ask(const QString& text)
{
    // Without an asker a standard question box is used; with one the request is yes/no with No as
    // default.
    if (!m_asker)
        return QMessageBox::question(this, windowTitle(), text) == QMessageBox::Yes;
    MessageRequest q;
    q.title = windowTitle();
    q.text = text;
    q.options = messageoption::kYesNo | messageoption::kQuestion;
    q.defaultResult = MessageResult::No;
    return m_asker->ask(q).result == MessageResult::Yes;
}

void TCelOpmaak::tell(const QString& text)
{
    if (!m_asker) {
        QMessageBox::information(this, windowTitle(), text);
        return;
    }
    MessageRequest q;
    q.title = windowTitle();
    q.text = text;
    // The request carries a 15000 ms delay and Yes as default; its result is ignored.
    q.delayMs = 15000;
    q.defaultResult = MessageResult::Yes;
    m_asker->ask(q);
}
