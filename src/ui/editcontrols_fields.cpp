// The typed controls of a field: edit, memo, number box, check box, choice and selection
// lists.
#include "editcontrols.h"

#include "core/addressfile.h"
#include "core/inputmask.h"
#include "core/messageasker.h"
#include "editcontrols_p.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTextBlock>
#include <QValidator>
#include <limits>

using namespace editcontrols;

namespace {

/// Forces the case of what is typed (the platform edit has no character case of its own).
class CaseValidator final : public QValidator
{
public:
    // Rewrites the whole input to upper or lower case and always accepts it, so it never refuses a
    // character, only changes its case.
    CaseValidator(bool upper, QObject* parent) : QValidator(parent), m_upper(upper) {}
    State validate(QString& input, int&) const override
    {
        input = m_upper ? input.toUpper() : input.toLower();
        return Acceptable;
    }

private:
    // True forces upper case, false lower case.
    bool m_upper;
};

/// A spin box that may also be empty (an empty whole number is no value).
class NumberSpin final : public QSpinBox
{
public:
    explicit NumberSpin(QWidget* parent) : QSpinBox(parent) {}
    // True while the box shows no text; value() still holds the last number. Mutable because the
    // const valueFromText sets it.
    mutable bool empty = false;

    void stepBy(int steps) override
    {
        empty = false; // a step starts from the number shown
        // An emptied box at 0 shows 1 after one step up, since the cleared flag lets textFromValue
        // print the number.
        QSpinBox::stepBy(steps);
    }

protected:
    // A blank text is accepted so the box can be cleared, and a lone sign is intermediate so a
    // signed number can still be typed; anything else follows the base rules, range included.
    QValidator::State validate(QString& input, int& pos) const override
    {
        const QString t = input.trimmed();
        if (t.isEmpty())
            return QValidator::Acceptable;
        if (t == u"-" || t == u"+")
            return QValidator::Intermediate;
        return QSpinBox::validate(input, pos);
    }
    int valueFromText(const QString& text) const override
    {
        // An empty text keeps value() unchanged instead of being parsed, and sets the flag
        // textFromValue reads.
        empty = text.trimmed().isEmpty();
        return empty ? value() : QSpinBox::valueFromText(text);
    }
    QString textFromValue(int v) const override
    {
        // While empty no number is printed, whatever value() holds.
        return empty ? QString() : QSpinBox::textFromValue(v);
    }
};

// Maps the low two bits of the align byte: 1 centres, 2 right-aligns, 0 and 3 left-align, each
// centred vertically; a byte of 0x05 gives 1 and so centre.
Qt::Alignment alignmentOf(const FieldDef& d)
{
    switch (d.u8(FieldDef::AlignOff) & 0x03) {
    case 1:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case 2:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// A sample date-time stamp as the stamp fields show it.
const QString kSampleStamp = QStringLiteral("88-88-8888  88:88");
constexpr int kFrame = 8; // room for the edit's frame and margins

} // namespace

// ---- masked edit

TMyMaskEdit::TMyMaskEdit(EditHost& host, QObject* parent)
    : TEditCommon(host, TMy_Ctrls::My_MaskEdit, parent)
{}

// Null when no instance exists or it is no line edit.
QLineEdit* TMyMaskEdit::edit() const
{
    return qobject_cast<QLineEdit*>(Instance.data());
}

// The line edit is made once in the host's parent for this column; every call then sets mask,
// case, maximum length and width anew from the definition. Width is measured as glyph repeated
// glyphs times, by default width copies of "h", with width also as the maximum length.
void TMyMaskEdit::setupInstance()
{
    if (!Instance) {
        auto* e = new QLineEdit(m_host.parentFor(FKolnr()));
        Instance = e;
        watch(e);
    }
    QLineEdit* e = edit();
    const FieldDef& d = *def();
    const int type = d.type();
    const int width = d.width();
    MaskNr = type;
    QString mask;
    int caseMode = 0; // 1 upper, 2 lower
    int maxLength = width;
    QString glyph = QStringLiteral("h");
    int glyphs = width;
    const auto digitsOf = [](qint64 v) { return int(QString::number(v).size()); };
    switch (type) {
    case 15:
        caseMode = 2;
        break;
    case 64:
        caseMode = 1;
        glyph = QStringLiteral("H");
        break;
    // These types take one upper-case character, and the edit is sized for one "NN".
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 10:
    case 11:
    case 99:
        caseMode = 1;
        maxLength = 1;
        glyph = QStringLiteral("NN");
        glyphs = 1;
        break;
    case 26:
        glyph = QStringLiteral("8");
        // One eight more than the width: a width of 5 is sized as six eights.
        glyphs = width + 1;
        break;
    case 27:
    case 50: {
        // Up to 22 characters; the edit width byte sizes it with one extra eight, or 23 eights
        // when that byte is 0.
        maxLength = 22;
        const int editWidth = d.u8(FieldDef::EditWidthOff);
        glyph = QStringLiteral("8");
        glyphs = editWidth == 0 ? 23 : editWidth + 1;
        break;
    }
    case 28: {
        const int digits = d.value32();
        // A value32 of 1 to 15 allows that many plus four characters, anything else 11: 6 gives
        // 10, 0 gives 11, and the edit shows as many eights.
        maxLength = digits >= 1 && digits <= 15 ? digits + 4 : 11;
        glyph = QStringLiteral("8");
        glyphs = maxLength;
        break;
    }
    case 30:
    case 31:
        // At least four characters, or the digits of value32 with its sign: 99 gives 4 and six
        // eights, -12345 gives 6 and eight eights.
        maxLength = std::max(4, digitsOf(d.value32()));
        glyph = QStringLiteral("8");
        glyphs = maxLength + 2;
        break;
    case 32:
        glyph = QStringLiteral("8");
        break;
    case 33:
        // Display order 2 puts the year first; orders 0, 1 and 3 share the day-and-month-first
        // digit layout.
        mask = (d.u8(FieldDef::DisplayOff) & 0x03) == 2 ? QStringLiteral("!9999\\-99\\-99")
                                                        : QStringLiteral("!99\\-99\\-9999");
        glyph = QStringLiteral("88-88-88888");
        glyphs = 1;
        break;
    case 34: {
        // kTypeOption04 adds a seconds part to the mask and the sizing.
        const bool seconds = d.flags1() & kTypeOption04;
        mask = seconds ? QStringLiteral("!99\\:99\\:99") : QStringLiteral("!99\\:99");
        glyph = seconds ? QStringLiteral("88:88:888") : QStringLiteral("88:888");
        glyphs = 1;
        break;
    }
    case 35:
    case 36:
    case 55:
    case 56:
        // These types, and a type 40 or 41 field with bit 0x1000 in value32, take the stamp's
        // length and width.
        maxLength = int(kSampleStamp.size());
        glyph = kSampleStamp;
        glyphs = 1;
        break;
    case 37:
        // Four digits, a space and two letters, forced to upper case.
        mask = QStringLiteral("!9999 ll");
        caseMode = 1;
        glyph = QStringLiteral("88888 WW");
        glyphs = 1;
        break;
    case 38:
        // The kLinkOrUpper flag decides upper case here, and the width glyph with it.
        caseMode = (d.flags1() & kLinkOrUpper) ? 1 : 0;
        glyph = caseMode ? QStringLiteral("H") : QStringLiteral("h");
        break;
    case 40:
    case 41:
        if (d.value32() & 0x1000) {
            maxLength = int(kSampleStamp.size());
            glyph = kSampleStamp;
            glyphs = 1;
        } else {
            // Without that bit up to 22 characters, sized as width copies of "h".
            maxLength = 22;
        }
        break;
    default:
        break;
    }
    // A text field's own input mask (not on the query form, where criteria are typed).
    const bool ownMaskType = type == 0 || type == 15 || type == 64 || type == 32;
    // The own mask is read from the file's "REK" options by the field's key; other types and the
    // query form get none.
    m_ownMask = ownMaskType && FEdit != editmode::kQuery
                    ? file()->options.value(QStringLiteral("REK"), d.key())
                    : QString();
    // A mask set by the type takes precedence; the own mask is used only when it converts to a
    // non-empty platform mask.
    if (mask.isEmpty() && !inputmask::toQtMask(m_ownMask).isEmpty())
        mask = m_ownMask;
    e->setInputMask(mask.isEmpty() ? QString() : inputmask::toQtMask(mask));
    // Without a mask the length limit applies, at least one character even for width 0.
    if (mask.isEmpty())
        e->setMaxLength(std::max(1, maxLength));
    // The old validator is deleted first so repeated setups do not leave one behind; the new one
    // is parented to the edit.
    delete e->validator();
    if (caseMode != 0)
        e->setValidator(new CaseValidator(caseMode == 1, e));
    // Only types 26 to 31 and 50 take the definition's alignment; others keep the edit's own.
    if (type >= 26 && type <= 31)
        e->setAlignment(alignmentOf(d));
    else if (type == 50)
        e->setAlignment(alignmentOf(d));
    // In grid mode the size is left alone.
    if (FEdit != editmode::kGrid)
        e->resize(glyphWidth(glyph, glyphs) + kFrame, e->sizeHint().height());
    // Only types 0, 7, 15 and 64 with the kLinkOrUpper flag accept drops; the memo uses the same
    // rule.
    DropOK = (type == 0 || type == 7 || type == 15 || type == 64) && (d.flags1() & kLinkOrUpper);
    setupLinkButton();
    if (FEdit != editmode::kGrid && linkButton()) {
        // The button inside the edit takes room of its own, not that of the value.
        const QStyle* style = e->style();
        // Icon size, its margin and six pixels, added to the width set above.
        const int button = style->pixelMetric(QStyle::PM_LineEditIconSize, nullptr, e) + 6 +
                           style->pixelMetric(QStyle::PM_LineEditIconMargin, nullptr, e);
        e->resize(e->width() + button, e->height());
    }
}

// On the query form logic types and types 10 and 11 read as J, N or blank; type 33 reorders its
// stored text; everything else comes from the base.
QString TMyMaskEdit::valueText(int r) const
{
    const TGegevens& rec = file()->records.RecordAt(r);
    const int field = FKolnr();
    const int type = fieldType();
    if (isQuery() && (isLogicType(type) || type == 10 || type == 11)) {
        // On the query form a yes/no criterion is "J", "N", or nothing.
        const int v = rec.LogicValue(field);
        return v == 1 ? QStringLiteral("J") : v == 0 ? QStringLiteral("N") : QString();
    }
    if (type == 33) {
        // The edit's mask wants the digits in the field's order.
        const QString s = rec.VeldStr(field).toText();
        if (s.trimmed().isEmpty())
            return {};
        // Stored text of any length other than eight is shown as printed.
        if (s.size() != 8)
            return rec.PrintStr(field);
        const QString y = s.left(4), m = s.mid(4, 2), dd = s.mid(6, 2);
        // The eight characters are read as year, month, day: "20240315" gives 15-03-2024 by
        // default, 03-15-2024 for order 1 and 2024-03-15 for order 2.
        switch (def()->u8(FieldDef::DisplayOff) & 0x03) {
        case 1:
            return m + u'-' + dd + u'-' + y;
        case 2:
            return y + u'-' + m + u'-' + dd;
        default:
            return dd + u'-' + m + u'-' + y;
        }
    }
    return TMyComponent::valueText(r);
}

// Clearing the modified flag keeps a shown value from looking like a typed change.
void TMyMaskEdit::showText(const QString& text)
{
    if (QLineEdit* e = edit()) {
        e->setText(text);
        e->setModified(false);
    }
}

QString TMyMaskEdit::currentText() const
{
    const QLineEdit* e = edit();
    if (!e)
        return {};
    // A masked edit with no letter or digit, such as "  -  -    ", reads as empty; with the own
    // mask as well, inputmask::valueFromEdit gives the stored form.
    const QString t = e->text();
    // A mask leaves its separators in an empty edit.
    if (!e->inputMask().isEmpty() &&
        std::none_of(t.begin(), t.end(), [](QChar c) { return c.isLetterOrNumber(); }))
        return {};
    // The field's own mask may store the value without its literal characters.
    if (!m_ownMask.isEmpty() && !e->inputMask().isEmpty())
        return inputmask::valueFromEdit(m_ownMask, t);
    return t;
}

// The link button stays enabled on a read-only field that has history, as setupLinkButton also
// sets it.
void TMyMaskEdit::SetReadOnly(bool readOnly)
{
    if (QLineEdit* e = edit())
        e->setReadOnly(readOnly);
    if (QAction* button = linkButton())
        button->setEnabled(!readOnly || hasHistory());
    TMyComponent::SetReadOnly(readOnly);
}

// ---- memo

TMyNewMemo::TMyNewMemo(EditHost& host, QObject* parent)
    : TEditCommon(host, TMy_Ctrls::My_Memo, parent)
{}

QPlainTextEdit* TMyNewMemo::memo() const
{
    return qobject_cast<QPlainTextEdit*>(Instance.data());
}

void TMyNewMemo::setupInstance()
{
    if (!Instance) {
        auto* m = new QPlainTextEdit(m_host.parentFor(FKolnr()));
        // Tab moves focus instead of being typed into the memo.
        m->setTabChangesFocus(true);
        Instance = m;
        watch(m);
    }
    const FieldDef& d = *def();
    DropOK = (d.type() == 0 || d.type() == 7 || d.type() == 15 || d.type() == 64) &&
             (d.flags1() & kLinkOrUpper);
    if (FEdit != editmode::kGrid) {
        // Outside grid mode value32 gives the number of lines, clamped to 2..20: 0 gives 2, 50
        // gives 20.
        const int lines = std::clamp<int>(d.value32(), 2, 20);
        const QFontMetrics fm(Instance->font());
        // A large text field keeps only a few characters in its width byte; its edit width
        // says how wide it is shown.
        const int chars = d.type() == 7 && d.u8(FieldDef::EditWidthOff) > 0
                              ? d.u8(FieldDef::EditWidthOff)
                              : std::max<int>(d.width(), 10);
        Instance->resize(glyphWidth(QStringLiteral("h"), chars) + kFrame,
                         lines * fm.lineSpacing() + kFrame);
    }
}

// True only when value32 is at least 2 and the cursor's line has text; an empty line or a field
// set below two lines lets Enter leave the memo.
bool TMyNewMemo::enterBreaksLine() const
{
    const QPlainTextEdit* m = memo();
    const FieldDef* d = def();
    return m && d && d->value32() >= 2 && !m->textCursor().block().text().isEmpty();
}

bool TMyNewMemo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Instance && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Ctrl with Enter always reaches the memo through the base filter.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            !(k->modifiers() & Qt::ControlModifier) && !enterBreaksLine()) {
            // Not a line break: the screen moves on (the event goes to the parent).
            k->ignore();
            return true;
        }
    }
    return TEditCommon::eventFilter(watched, event);
}

QString TMyNewMemo::valueText(int r) const
{
    return TMyComponent::valueText(r);
}

// Stored line breaks are CR LF and the widget gets LF; currentText turns each LF back, so "a\r\nb"
// shows as two lines and reads back as "a\r\nb".
void TMyNewMemo::showText(const QString& text)
{
    if (QPlainTextEdit* m = memo())
        m->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

QString TMyNewMemo::currentText() const
{
    const QPlainTextEdit* m = memo();
    return m ? m->toPlainText().replace(u'\n', QStringLiteral("\r\n")) : QString();
}

void TMyNewMemo::SetReadOnly(bool readOnly)
{
    if (QPlainTextEdit* m = memo())
        m->setReadOnly(readOnly);
    TMyComponent::SetReadOnly(readOnly);
}

// ---- number box

TMyNumberBox::TMyNumberBox(EditHost& host, QObject* parent)
    : TEditCommon(host, TMy_Ctrls::My_SpinEdit, parent)
{}

QSpinBox* TMyNumberBox::box() const
{
    return qobject_cast<QSpinBox*>(Instance.data());
}

// The textChanged connection is made once, at creation; later calls only reset range, length,
// alignment and size.
void TMyNumberBox::setupInstance()
{
    if (!Instance) {
        auto* b = new NumberSpin(m_host.parentFor(FKolnr()));
        Instance = b;
        watch(b);
        connect(b, &QSpinBox::textChanged, this, &TMyNumberBox::changed);
    }
    QSpinBox* b = box();
    const FieldDef& d = *def();
    // value32 and value36 give the range: 5..10 becomes 0..10, -3..10 stays so on the edit form
    // and becomes 0..10 on the query form, and 0..0 or a low above high leaves the whole int
    // range.
    const qint32 lo = d.value32();
    const qint32 hi = d.value36();
    // A range of 0..0 sets no limits; the start is 0 on the query form or when positive, so
    // that the box can be emptied.
    if ((lo != 0 || hi != 0) && lo <= hi)
        b->setRange(isQuery() || lo > 0 ? 0 : lo, hi);
    else
        b->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // At least one character, set on the box's inner line edit.
    const int maxLength = std::max<int>(1, d.width());
    b->findChild<QLineEdit*>()->setMaxLength(maxLength);
    b->setAlignment(alignmentOf(d));
    if (FEdit != editmode::kGrid)
        b->resize(glyphWidth(QStringLiteral("8"), maxLength + 1) + kFrame + 20,
                  b->sizeHint().height());
}

// Empty when nothing is stored, else the stored integer as text.
QString TMyNumberBox::valueText(int r) const
{
    const FieldValue v = file()->records.RecordAt(r).VeldStr(FKolnr());
    if (v.kind() == FieldValue::Kind::Empty)
        return {};
    return QString::number(v.toInteger());
}

void TMyNumberBox::showText(const QString& text)
{
    auto* b = static_cast<NumberSpin*>(box());
    if (!b)
        return;
    // Blocked signals keep changed() from committing a value that is only being shown.
    const QSignalBlocker block(b);
    b->empty = text.isEmpty();
    // An empty text sets 0 clamped into the range while the flag hides it; the inner text is then
    // written directly, blank or as the value.
    b->setValue(text.isEmpty() ? std::clamp(0, b->minimum(), b->maximum()) : text.toInt());
    b->findChild<QLineEdit*>()->setText(b->empty ? QString() : QString::number(b->value()));
}

QString TMyNumberBox::currentText() const
{
    const QSpinBox* b = box();
    // Reads the inner text rather than value(), so an emptied box gives "" and a lone sign stays
    // "-" or "+".
    return b ? b->findChild<QLineEdit*>()->text().trimmed() : QString();
}

void TMyNumberBox::changed()
{
    // Nothing is stored while m_invullen is unset, on a read-only box or without a definition.
    const FieldDef* d = def();
    const QString t = currentText();
    // Every change is stored at once, except a lone sign that is still being typed; a
    // unique field waits for the exit, so that the question comes once.
    if (!m_invullen || m_readOnly || !d || (d->flags1() & kUniqueOrSorted) || t == u"-" ||
        t == u"+")
        return;
    MyOnExit();
}

void TMyNumberBox::SetReadOnly(bool readOnly)
{
    if (QSpinBox* b = box())
        b->setReadOnly(readOnly);
    TMyComponent::SetReadOnly(readOnly);
}

// ---- check box

TMyCheckBox::TMyCheckBox(EditHost& host, QObject* parent)
    : TEditCommon(host, TMy_Ctrls::My_CheckBox, parent)
{}

QCheckBox* TMyCheckBox::box() const
{
    return qobject_cast<QCheckBox*>(Instance.data());
}

void TMyCheckBox::setupInstance()
{
    if (!Instance) {
        auto* b = new QCheckBox(m_host.parentFor(FKolnr()));
        Instance = b;
        watch(b);
        connect(b, &QCheckBox::stateChanged, this, &TMyCheckBox::toggled);
    }
    QCheckBox* b = box();
    // Tristate only on the query form, where grey means no criterion; outside grid mode the
    // field's name is the label.
    b->setTristate(isQuery());
    if (FEdit != editmode::kGrid) {
        b->setText(file()->fieldName(FKolnr()));
        b->resize(b->sizeHint());
    }
}

QString TMyCheckBox::valueText(int r) const
{
    const TGegevens& rec = file()->records.RecordAt(r);
    if (isQuery()) {
        // On the query form a box without the kCriterion flag gives no value; otherwise the stored
        // logic value gives J, N or blank.
        if (!(def()->flags1() & kCriterion))
            return {};
        const int v = rec.LogicValue(FKolnr());
        return v == 1 ? QStringLiteral("J") : v == 0 ? QStringLiteral("N") : QString();
    }
    // On other forms only a stored "J" reads as "J"; anything else, blank included, is "N".
    return rec.PrintStr(FKolnr()) == u"J" ? QStringLiteral("J") : QStringLiteral("N");
}

void TMyCheckBox::showText(const QString& text)
{
    if (QCheckBox* b = box()) {
        // Blocked signals keep toggled from committing what is only shown; a text other than J or
        // N shows grey on the query form and cleared elsewhere.
        const QSignalBlocker block(b);
        b->setCheckState(text == u"J"   ? Qt::Checked
                         : text == u"N" ? Qt::Unchecked
                         : isQuery()    ? Qt::PartiallyChecked
                                        : Qt::Unchecked);
    }
}

QString TMyCheckBox::currentText() const
{
    const QCheckBox* b = box();
    // A grey box reads as blank.
    if (!b || b->checkState() == Qt::PartiallyChecked)
        return {};
    return b->isChecked() ? QStringLiteral("J") : QStringLiteral("N");
}

bool TMyCheckBox::hasCriterion() const
{
    // Grey is no criterion; a checked or a cleared box is one.
    const QCheckBox* b = box();
    return b && b->checkState() != Qt::PartiallyChecked;
}

void TMyCheckBox::toggled()
{
    if (!m_invullen)
        return;
    const AddressFile* f = file();
    // A type 99 box on the edit form refuses to switch while the header's protection mode is 2:
    // the host asker shows the refusal, SetEditText puts back the stored state, and nothing is
    // committed.
    if (f && fieldType() == 99 && !isQuery() && f->header.protectionMode() == 2) {
        if (MessageAsker* ask = m_host.hostAsker())
            ask->ask(readOnlySwitchRefusal());
        SetEditText(m_shownRecord);
        return;
    }
    MyOnExit();
}

void TMyCheckBox::SetReadOnly(bool readOnly)
{
    if (QCheckBox* b = box())
        b->setEnabled(!readOnly);
    TMyComponent::SetReadOnly(readOnly);
}

// ---- choice list

TMyComboBox::TMyComboBox(EditHost& host, QObject* parent)
    : TEditCommon(host, TMy_Ctrls::My_Combo, parent)
{}

QComboBox* TMyComboBox::combo() const
{
    return qobject_cast<QComboBox*>(Instance.data());
}

void TMyComboBox::setupInstance()
{
    if (!Instance) {
        auto* c = new QComboBox(m_host.parentFor(FKolnr()));
        // Editable without inserting, so typed text stays as it is until exit matches it to an
        // item.
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setCompleter(nullptr); // the typed text is matched on exit, by our own rule
        Instance = c;
        watch(c);
        // A picked row goes through the base MyOnExit, past matchTypedText, since the row is
        // already exact.
        connect(c, qOverload<int>(&QComboBox::activated), this, [this] {
            if (m_invullen)
                TMyComponent::MyOnExit();
        });
    }
    QComboBox* c = combo();
    // With signals blocked the rows are rebuilt on each call; row 0 is blank with id 0, so a blank
    // choice reads back as no value.
    const QSignalBlocker block(c);
    c->clear();
    c->addItem(QString(), 0);
    int widest = 0;
    const QFontMetrics fm(c->font());
    for (const ChoiceItem& item : choiceItems(*file(), FKolnr(), false)) {
        c->addItem(item.text, item.id);
        if (!item.hint.isEmpty())
            c->setItemData(c->count() - 1, item.hint, Qt::ToolTipRole);
        widest = std::max(widest, fm.horizontalAdvance(item.text));
    }
    if (FEdit != editmode::kGrid)
        c->resize(std::max(widest, fm.horizontalAdvance(QStringLiteral("hhhhhhhh"))) + 40,
                  c->sizeHint().height());
}

QString TMyComboBox::valueText(int r) const
{
    const qint64 id = file()->records.RecordAt(r).VeldStr(FKolnr()).toInteger();
    // An id of 0 is no choice and shows blank.
    return id == 0 ? QString() : QString::number(id);
}

void TMyComboBox::showText(const QString& text)
{
    QComboBox* c = combo();
    if (!c)
        return;
    const QSignalBlocker block(c);
    m_unknown.clear();
    // An empty text gives id 0 and so row 0.
    const int id = text.toInt();
    const int i = c->findData(id);
    if (i >= 0) {
        c->setCurrentIndex(i);
        c->setEditText(c->itemText(i));
        return;
    }
    // A number that is not in the list shows as its stored text.
    c->setCurrentIndex(-1);
    // The unknown text is the stored printed text, or the number itself when that is empty; it is
    // kept so exit neither rematches nor reverts it.
    const int rec = recordFor(m_shownRecord);
    m_unknown = file()->records.RecordAt(rec).PrintStr(FKolnr());
    if (m_unknown.isEmpty())
        m_unknown = text;
    c->setEditText(m_unknown);
}

QString TMyComboBox::currentText() const
{
    const QComboBox* c = combo();
    if (!c)
        return {};
    const int i = c->currentIndex();
    // Only an edit text equal to its row's text counts as that row; the blank row gives "".
    if (i >= 0 && c->currentText() == c->itemText(i)) {
        const int id = c->itemData(i).toInt();
        return id == 0 ? QString() : QString::number(id);
    }
    return m_shownText; // a text that names no item changes nothing
}

// Leaves a text that already matches its row or is the shown unknown text. Otherwise an empty text
// selects row 0, then the first exact match ignoring case wins, then the first item containing the
// text: with "Amsterdam" and "Rotterdam", "rotterdam" picks Rotterdam and "dam" picks Amsterdam;
// without a match nothing changes.
void TMyComboBox::matchTypedText()
{
    QComboBox* c = combo();
    if (!c)
        return;
    const QString typed = c->currentText().trimmed();
    if (c->currentIndex() >= 0 && c->currentText() == c->itemText(c->currentIndex()))
        return;
    if (!m_unknown.isEmpty() && typed == m_unknown)
        return;
    int found = typed.isEmpty() ? 0 : -1;
    for (int i = 1; i < c->count() && found < 0; ++i)
        if (c->itemText(i).compare(typed, Qt::CaseInsensitive) == 0)
            found = i;
    for (int i = 1; i < c->count() && found < 0; ++i)
        if (c->itemText(i).contains(typed, Qt::CaseInsensitive))
            found = i;
    if (found >= 0) {
        const QSignalBlocker block(c);
        c->setCurrentIndex(found);
        c->setEditText(c->itemText(found));
    }
}

bool TMyComboBox::MyOnExit()
{
    // No matching when read-only or while m_committing is set.
    if (!m_readOnly && !m_committing)
        matchTypedText();
    const bool ok = TMyComponent::MyOnExit();
    // A text that named nothing goes back to what is stored.
    QComboBox* c = combo();
    // After the commit, a text that is neither the unknown text nor its row's text is replaced by
    // the stored value of the shown record.
    if (c && m_shownRecord >= 0 && c->currentText() != m_unknown &&
        (c->currentIndex() < 0 || c->currentText() != c->itemText(c->currentIndex())))
        SetEditText(m_shownRecord);
    return ok;
}

void TMyComboBox::SetReadOnly(bool readOnly)
{
    if (QComboBox* c = combo())
        c->setEnabled(!readOnly);
    TMyComponent::SetReadOnly(readOnly);
}

// ---- selection list

TMyMultiSelect::TMyMultiSelect(EditHost& host, QObject* parent)
    : TEditCommon(host, TMy_Ctrls::My_CheckList, parent)
{}

QPushButton* TMyMultiSelect::button() const
{
    return qobject_cast<QPushButton*>(Instance.data());
}

void TMyMultiSelect::setupInstance()
{
    if (!Instance) {
        auto* b = new QPushButton(m_host.parentFor(FKolnr()));
        b->setStyleSheet(QStringLiteral("text-align: left; padding: 2px 4px;"));
        Instance = b;
        watch(b);
        // The button is made and connected once; a click opens the selection popup.
        connect(b, &QPushButton::clicked, this, &TMyMultiSelect::openList);
    }
    if (FEdit != editmode::kGrid)
        Instance->resize(glyphWidth(QStringLiteral("h"), std::max<int>(def()->width(), 10)) +
                             kFrame,
                         Instance->sizeHint().height());
}

QString TMyMultiSelect::valueText(int r) const
{
    // The field holds a bit mask as an integer; 0 means nothing chosen and shows blank.
    const quint64 m = quint64(file()->records.RecordAt(r).VeldStr(FKolnr()).toInteger());
    return m == 0 ? QString() : QString::number(m);
}

void TMyMultiSelect::showText(const QString& text)
{
    // A blank text gives mask 0.
    m_mask = text.toULongLong();
    updateButtonText();
}

QString TMyMultiSelect::currentText() const
{
    return m_mask == 0 ? QString() : QString::number(m_mask);
}

void TMyMultiSelect::updateButtonText()
{
    QPushButton* b = button();
    const AddressFile* f = file();
    if (!b || !f)
        return;
    QStringList chosen;
    // Choice id n stands for bit n-1, for ids 1 to 64: mask 5 (bits 0 and 2) lists the texts of
    // ids 1 and 3.
    for (const ChoiceItem& item : choiceItems(*f, FKolnr(), true))
        if (item.id >= 1 && item.id <= 64 && (m_mask & (quint64(1) << (item.id - 1))))
            chosen << item.text;
    const QString text = chosen.join(QStringLiteral(", "));
    // The joined text is cut with an ellipsis to the button width less 12, at least 10 pixels.
    b->setText(b->fontMetrics().elidedText(text, Qt::ElideRight, std::max(10, b->width() - 12)));
}

void TMyMultiSelect::setMask(quint64 mask)
{
    m_mask = mask;
    updateButtonText();
    // Each change commits at once while m_invullen is set.
    if (m_invullen)
        MyOnExit();
}

void TMyMultiSelect::openList()
{
    QPushButton* b = button();
    const AddressFile* f = file();
    if (!b || !f || m_readOnly)
        return;
    // The list is a popup child of the button and is deleted when it closes.
    auto* list = new QListWidget(b);
    list->setWindowFlags(Qt::Popup);
    list->setAttribute(Qt::WA_DeleteOnClose);
    // A field of width 4 offers 32 bits, any other width 64.
    const int bits = def()->width() == 4 ? 32 : 64;
    for (const ChoiceItem& item : choiceItems(*f, FKolnr(), false)) {
        if (item.id < 1 || item.id > bits)
            continue; // a choice without a bit in the field's mask cannot be chosen
        auto* row = new QListWidgetItem(item.text, list);
        row->setData(Qt::UserRole, item.id);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        row->setCheckState((m_mask & (quint64(1) << (item.id - 1))) ? Qt::Checked : Qt::Unchecked);
        if (!item.hint.isEmpty())
            row->setToolTip(item.hint);
    }
    // Connected after the rows are filled, so their initial check states do not call setMask; each
    // tick then sets or clears one bit: mask 5 with id 3 cleared gives 5 & ~4 = 1.
    connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem* row) {
        const quint64 bit = quint64(1) << (row->data(Qt::UserRole).toInt() - 1);
        setMask(row->checkState() == Qt::Checked ? (m_mask | bit) : (m_mask & ~bit));
    });
    // At most 15 rows tall, each at least 16 pixels, with one row's height even for an empty list;
    // the width is the button's or the widest text plus 30.
    const int rows = std::min(list->count(), 15);
    list->resize(std::max(b->width(), list->sizeHintForColumn(0) + 30),
                 std::max(1, rows) * std::max(list->sizeHintForRow(0), 16) + 6);
    list->move(b->mapToGlobal(QPoint(0, b->height())));
    list->show();
}

void TMyMultiSelect::SetReadOnly(bool readOnly)
{
    if (QPushButton* b = button())
        b->setEnabled(!readOnly);
    TMyComponent::SetReadOnly(readOnly);
}

// The refusal toggled shows; its lines are broken with CR, and Yes is the default result.
MessageRequest readOnlySwitchRefusal()
{
    MessageRequest r;
    r.title = QStringLiteral("Veldtype \"Record Alleen Lezen\" bewerken");
    r.text = QStringLiteral("Functie niet beschikbaar.\rBeveiliging \"Alleen lezen\" "
                            "actief!\r\rZie Instellingen/Opheffen beveiliging");
    r.defaultResult = MessageResult::Yes;
    return r;
}
