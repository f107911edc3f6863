/*
 * Shows up to three header texts (left, centre, right) from the file's options in a panel above
 * the record grid. setFile reads the texts, the look and the shown bit once per file, and decides
 * which texts are live. After that, showRecord refills only the live labels for each record and
 * calls applyRules. applyRules formats, hides or shows a label through a temporary callback set on
 * the rule evaluator. The labels, the stored texts and the live flags share the same index, 0 to
 * 2.
 */
#include "headerpanel.h"

#include "calc/formulaengine.h"
#include "calc/texttemplate.h"
#include "calc/veldvoorwaarde.h"
#include "core/addressfile.h"
#include "recordgridmodel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int kHeaderByte = 22;
constexpr quint8 kHeaderShown = 0x01;
const QString kTag = QStringLiteral("KOP");
constexpr int kLookItem = 99; // font text, ";", colour

// A single brace or bracket is enough, since the text is not parsed here: "a{b" also counts as a
// text that follows the record.
bool holdsCodes(const QString& text)
{
    // Field codes ("{V2}", "{K2,1,3}") and formulas ("[...]") make a text follow the record.
    return text.contains(u'{') || text.contains(u'[');
}

} // namespace

HeaderPanel::HeaderPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("headerPanel"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    const char* const names[] = {"headerLeft", "headerCentre", "headerRight"};
    // Each of the three labels gets stretch 1, so each takes a third of the width whatever its
    // text.
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(names[i]));
        label->setAlignment(alignments[i] | Qt::AlignVCenter);
        // Plain text keeps a header such as "<b>" from being read as markup.
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label, 1);
        m_labels[size_t(i)] = label;
    }
    // The panel stays hidden until setFile finds something to show.
    hide();
}

void HeaderPanel::setFile(AddressFile* file, const FormulaEngine* formulas)
{
    m_file = file;
    m_formulas = formulas;
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        const QString text = file ? file->options.GetData(kTag, i) : QString();
        m_texts[size_t(i)] = text;
        // A text that a rule shows, hides or formats follows the record too.
        bool ruled = false;
        // A print item whose second byte equals kHeaderLeft plus the part index is a rule that
        // targets this text.
        if (file)
            for (const PrintItem& item : file->printItems)
                ruled = ruled || item.u8(1) == TVeldVoorwaarde::kHeaderLeft + i;
        m_live[size_t(i)] = holdsCodes(text) || ruled;
        // Live labels start empty, and showRecord fills them.
        m_labels[size_t(i)]->setText(m_live[size_t(i)] ? QString() : text);
        any = any || !text.isEmpty();
    }
    // The panel is hidden when there is no file, when the kHeaderShown bit of settings byte
    // kHeaderByte is clear, or when all three texts are empty.
    if (!file || !(file->settings.u8(kHeaderByte) & kHeaderShown) || !any) {
        hide();
        return;
    }
    // The look: a font text and a colour, either of which may be missing.
    const QString look = file->options.GetData(kTag, kLookItem);
    // The look is split at the last ";": "Arial,10;255" gives the font text "Arial,10" and the
    // colour text "255". When the ";" is the first character (split 0), the parent's font is kept.
    // With no ";" at all, the colour is not read and the application palette's button colour is
    // used.
    const qsizetype split = look.lastIndexOf(u';');
    QFont font = parentWidget() ? parentWidget()->font() : QFont();
    if (split > 0)
        (void)font.fromString(look.left(split));
    setFont(font);
    QPalette pal = palette();
    bool ok = false;
    const qint32 colour = split >= 0 ? look.mid(split + 1).trimmed().toInt(&ok) : 0;
    const QColor background = ok ? colourFromStored(colour) : QColor();
    pal.setColor(QPalette::Window,
                 background.isValid() ? background : QGuiApplication::palette().button().color());
    setPalette(pal);
    // The 8 pixels cover the layout's 4-pixel margins above and below.
    setFixedHeight(QFontMetrics(font).height() + 8 + 2 * frameWidth());
    show();
}

void HeaderPanel::showRecord(int index)
{
    // While the panel is hidden, its labels keep what setFile gave them.
    if (!m_file || isHidden())
        return;
    const bool record = m_file->records.isRecord(index);
    for (int i = 0; i < 3; ++i) {
        if (!m_live[size_t(i)])
            continue;
        const QString& text = m_texts[size_t(i)];
        // A live text without codes is live only through a rule, so it is shown as it stands. A
        // coded text needs both a record and a formula engine, or it is blank.
        m_labels[size_t(i)]->setText(
            !holdsCodes(text) ? text
            : record && m_formulas
                ? expandTemplate(*m_formulas, m_file->records.RecordAt(index), text)
                : QString());
        applyRules(i, index);
    }
}

void HeaderPanel::applyRules(int part, int index)
{
    QLabel* label = m_labels[size_t(part)];
    // Each run starts from the panel's own look.
    label->setFont(font());
    label->setAutoFillBackground(false);
    label->setPalette(palette());
    label->setVisible(true);
    RuleEvaluator* rules = m_rules ? m_rules() : nullptr;
    if (!rules || !m_file || !m_file->records.isRecord(index) || m_file->printItems.empty())
        return;
    const int target = TVeldVoorwaarde::kHeaderLeft + part;
    // The callback captures the label and the target by reference, so it must not outlive this
    // call; it is cleared at the end.
    rules->onHeaderText = [&](int choice, int rule) {
        if (rule < 0 || rule >= int(m_file->printItems.size()))
            return;
        const TVeldVoorwaarde r = TVeldVoorwaarde::read(m_file->printItems[size_t(rule)]);
        if (r.target != target)
            return;
        // Choice 2 hides the text and any other choice shows it. Only choice 1 also applies the
        // rule's colours and style.
        if (choice == 2) {
            label->setVisible(false);
            return;
        }
        label->setVisible(true);
        if (choice != 1)
            return;
        QPalette pal = label->palette();
        if (r.flags & TVeldVoorwaarde::kBackground) {
            pal.setColor(QPalette::Window, colourFromStored(r.background));
            label->setAutoFillBackground(true);
        }
        if (r.flags & TVeldVoorwaarde::kTextColour)
            pal.setColor(QPalette::WindowText, colourFromStored(r.textColour));
        label->setPalette(pal);
        // When any style bit is set, all four font flags are set from the rule, so an unset bit
        // turns that style off.
        if (r.style & TVeldVoorwaarde::kStyleBits) {
            QFont f = label->font();
            f.setBold(r.style & TVeldVoorwaarde::kBold);
            f.setItalic(r.style & TVeldVoorwaarde::kItalic);
            f.setStrikeOut(r.style & TVeldVoorwaarde::kStrikeOut);
            f.setUnderline(r.style & TVeldVoorwaarde::kUnderline);
            label->setFont(f);
        }
    };
    for (const PrintItem& item : m_file->printItems) {
        const TVeldVoorwaarde r = TVeldVoorwaarde::read(item);
        // Rules for other texts are skipped, as are rules whose nonzero source field is not valid.
        // The loop stops at the first rule for which VoorwaardeOpmaak returns true.
        if (r.target != target || (r.source != 0 && !m_file->fields.isValid(r.source)))
            continue;
        if (rules->VoorwaardeOpmaak(index, r.source, RuleEvaluator::Select))
            break;
    }
    rules->onHeaderText = nullptr;
}

QString HeaderPanel::text(int part) const
{
    // A part outside 0 to 2 gives an empty string.
    return part >= 0 && part < 3 ? m_labels[size_t(part)]->text() : QString();
}
