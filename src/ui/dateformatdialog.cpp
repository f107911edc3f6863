/*
 * Lets the user choose a field's date pattern in an editable combo box, with the current date and
 * time shown in that pattern as a live preview. The list starts with an empty entry, followed by
 * the built-in formats 0 to 16. Every text change reformats the preview through dateformat::format
 * with the number format passed in. The dialog keeps only a reference to that format, so the
 * format must outlive the dialog.
 */
#include "dateformatdialog.h"

#include "core/dateformat.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

DateFormatDialog::DateFormatDialog(const NumberFormat& format, const QString& pattern,
                                   QWidget* parent)
    : QDialog(parent), m_format(format), m_pattern(new QComboBox(this)), m_example(new QLabel(this))
{
    setObjectName(QStringLiteral("dateFormatDialog"));
    setWindowTitle(QStringLiteral("Datumnotatie"));
    m_pattern->setEditable(true);
    m_pattern->setObjectName(QStringLiteral("datePattern"));
    m_pattern->setToolTip(QStringLiteral("Klik voor datum voorbeelden"));
    // The empty first entry lets the standard notation be picked from the list; pattern() then
    // returns an empty string.
    m_pattern->addItem(QString());
    for (int n = 0; n <= 16; ++n)
        m_pattern->addItem(dateformat::builtInFormat(n));
    m_pattern->setCurrentText(pattern);
    connect(m_pattern, &QComboBox::currentTextChanged, this, &DateFormatDialog::showExample);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Annuleren"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Datumnotatie:"), m_pattern);
    layout->addRow(QStringLiteral("Vandaag:"), m_example);
    layout->addRow(new QLabel(QStringLiteral(
        "d dd ddd dddd = dag, m mm mmm mmmm = maand, yy yyyy = jaar, w = weeknummer,\n"
        "h nn ss = tijd, \"tekst\" tussen aanhalingstekens, leeg = standaard notatie")));
    layout->addRow(buttons);
    // Needed because the text signal was connected only after the starting pattern was set.
    showExample();
}

QString DateFormatDialog::pattern() const
{
    // Trimmed, so a pattern of blanks only counts as empty and the preview shows "(standaard)".
    return m_pattern->currentText().trimmed();
}

void DateFormatDialog::showExample()
{
    const QString p = pattern();
    m_example->setText(p.isEmpty() ? QStringLiteral("(standaard)")
                                   : dateformat::format(p, QDateTime::currentDateTime(), m_format));
}
