// The number history of one field in one record: the list, its trend and its options.
#include "historydialog.h"

#include "calcdialogs.h"
#include "core/addressfile.h"
#include "core/messageasker.h"
#include "storage/documentstate.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QStringList& referenceNames()
{
    // The order matches the trend reference index 0 to 2 that the combo box holds and that
    // numberhistory::trend receives.
    static const QStringList names{QStringLiteral("Gemiddelde"), QStringLiteral("Oudste Waarde"),
                                   QStringLiteral("Vorige Waarde")};
    return names;
}

/// A displayed value read as a number: grouping, currency and spaces are skipped.
double numberOf(const QString& shown, QChar decimal)
{
    // Only digits, '-' and the given decimal character are kept, the last one turned into '.'.
    // With decimal ',' the text "€ 1.234,56" becomes "1234.56".
    QString s;
    for (const QChar c : shown) {
        if (c.isDigit() || c == u'-')
            s += c;
        else if (c == decimal)
            s += u'.';
    }
    // Text that does not parse, such as "" or "1-2", or that is not finite, counts as 0.
    // Statistics and trends therefore always get a finite number.
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

QString formatted(double v, QChar decimal)
{
    // The result always has two decimals and the file's decimal character: 3.5 with ',' gives
    // "3,50".
    QString s = QString::number(v, 'f', 2);
    s.replace(u'.', decimal);
    return s;
}

} // namespace

THistoryNum::THistoryNum(AddressFile& file, int field, int recordIndex, bool editable,
                         MessageAsker& asker, QWidget* parent)
    : QDialog(parent), m_file(file), m_field(field), m_record(recordIndex), m_editable(editable),
      m_asker(asker)
{
    // An invalid field or record leaves the history empty and the title unset; the options are
    // still read below.
    const bool valid = m_file.fields.isValid(field) && m_file.records.isRecord(recordIndex);
    if (valid) {
        const TGegevens& rec = m_file.records.RecordAt(recordIndex);
        m_entries = numberhistory::parse(rec.StrDirectEX(field));
        setWindowTitle(QStringLiteral("Historie (Rec ") + QString::number(rec.RecID()) +
                       QStringLiteral(") ") + m_file.fieldName(field));
    }
    m_options = numberhistory::Options::read(m_file, field);

    m_list = new QTreeWidget(this);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Waarde"), QStringLiteral("Datum/Tijd")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    m_trend = new QLabel(this);
    QFont arrowFont = m_trend->font();
    // The trend arrow is drawn bold at twice the label's point size.
    arrowFont.setPointSize(arrowFont.pointSize() * 2);
    arrowFont.setBold(true);
    m_trend->setFont(arrowFont);

    m_restore = new QPushButton(QStringLiteral("&Herstel Waarde"), this);
    m_delete = new QPushButton(QStringLiteral("&Verwijder Waarde"), this);
    auto* copy = new QPushButton(QStringLiteral("&Kopieer naar Klembord"), this);
    m_statistics = new QPushButton(QStringLiteral("S&tatistiek"), this);
    auto* close = new QPushButton(QStringLiteral("&Sluiten"), this);
    auto* toggle = new QPushButton(QStringLiteral(">"), this);
    toggle->setToolTip(QStringLiteral("Opties"));
    // The button is three 'W' widths wide, and its text flips between ">" and "<" as the side
    // panel opens and closes.
    toggle->setFixedWidth(toggle->fontMetrics().horizontalAdvance(u'W') * 3);

    // The side panel with the field's history options.
    m_panel = new QWidget(this);
    auto* form = new QFormLayout(m_panel);
    m_maxItems = new QSpinBox(m_panel);
    m_maxItems->setRange(5, 99);
    m_maxItems->setValue(m_options.maxItems);
    m_minutes = new QSpinBox(m_panel);
    m_minutes->setRange(0, 99);
    m_minutes->setValue(m_options.minimumMinutes);
    m_minutes->setToolTip(QStringLiteral("Minuten"));
    m_copyAll = new QCheckBox(QStringLiteral("Kopieer alle items"), m_panel);
    // Flag value 1 is "Inclusief Datum", 2 is "Nummering" and 4 is "Kopieer alle items";
    // storeOptions writes back the same values.
    m_copyAll->setChecked(m_options.flags & 4);
    m_withDate = new QCheckBox(QStringLiteral("Inclusief Datum"), m_panel);
    m_withDate->setChecked(m_options.flags & 1);
    m_numbered = new QCheckBox(QStringLiteral("Nummering"), m_panel);
    m_numbered->setChecked(m_options.flags & 2);
    m_reference = new QComboBox(m_panel);
    m_reference->addItems(referenceNames());
    m_reference->setCurrentIndex(qBound(0, m_options.trendReference(), 2));
    form->addRow(QStringLiteral("Max Items:"), m_maxItems);
    form->addRow(QStringLiteral("Minimun tijd tussen items:"), m_minutes);
    form->addRow(m_copyAll);
    form->addRow(m_withDate);
    form->addRow(m_numbered);
    form->addRow(QStringLiteral("Bereken Trend tov:"), m_reference);
    // The number boxes and the trend choice change the field's definition.
    const bool locked = ChangeBits::fieldDefinitionsLocked(m_file.header);
    m_maxItems->setEnabled(!locked);
    m_minutes->setEnabled(!locked);
    m_reference->setEnabled(!locked);
    m_panel->setVisible(false);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_trend, 0, Qt::AlignHCenter);
    buttons->addWidget(m_restore);
    buttons->addWidget(m_delete);
    buttons->addWidget(copy);
    buttons->addWidget(m_statistics);
    buttons->addStretch();
    buttons->addWidget(toggle, 0, Qt::AlignRight);
    buttons->addWidget(close);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_panel);

    connect(m_restore, &QPushButton::clicked, this, &THistoryNum::restoreSelected);
    connect(m_delete, &QPushButton::clicked, this, &THistoryNum::deleteSelected);
    // The returned text matters only to direct callers of copyToClipboard, so it is dropped here.
    connect(copy, &QPushButton::clicked, this, [this] { (void)copyToClipboard(); });
    connect(m_statistics, &QPushButton::clicked, this, [this] {
        // Statistics are computed over values(), which are in stored order, oldest first.
        TBerekenStat statistics(m_file, m_field, values(), this);
        statistics.exec();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(toggle, &QPushButton::clicked, this, [this, toggle] {
        m_panel->setVisible(!m_panel->isVisible());
        toggle->setText(m_panel->isVisible() ? QStringLiteral("<") : QStringLiteral(">"));
        adjustSize();
    });
    connect(m_list, &QTreeWidget::currentItemChanged, this, &THistoryNum::updateTrend);
    // A double click restores only when the restore button is enabled, that is when the dialog is
    // editable and the history is not empty.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_restore->isEnabled())
            restoreSelected();
    });
    // Changing the reference recomputes the trend for the row that is already selected.
    connect(m_reference, &QComboBox::currentIndexChanged, this, &THistoryNum::updateTrend);
    fill();
}

QString THistoryNum::dateText(double stamp)
{
    // The integer part counts days from 30-12-1899 and the fraction is the time of day, rounded to
    // milliseconds: a stamp of 1.5 gives "31-12-1899 12:00:00".
    const double days = std::floor(stamp);
    const QDate date = QDate(1899, 12, 30).addDays(qint64(days));
    const QTime time = QTime(0, 0).addMSecs(int(std::lround((stamp - days) * 86400000.0)));
    return QDateTime(date, time).toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"));
}

void THistoryNum::fill()
{
    m_list->clear();
    const QChar decimal = m_file.numberFormat.decimalSeparator;
    // Rows are added newest first. Each row keeps its index in m_entries under UserRole, so a
    // selected row maps back to its entry whatever the row order.
    for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
        const numberhistory::Entry& e = m_entries[size_t(i)];
        auto* item = new QTreeWidgetItem(m_list, {e.value, dateText(e.stamp)});
        item->setData(0, Qt::UserRole, i);
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        // The tooltip gives the difference from the next older entry, so the oldest entry (i = 0)
        // has none. For "10,00" followed by "12,50" it reads "△tov vorige waarde = 2,50".
        if (i > 0) {
            const double d =
                numberOf(e.value, decimal) - numberOf(m_entries[size_t(i - 1)].value, decimal);
            const QString hint = QStringLiteral("△tov vorige waarde = ") + formatted(d, decimal);
            item->setToolTip(0, hint);
            item->setToolTip(1, hint);
        }
    }
    // The top row, the newest entry, is selected by default.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    const bool any = !m_entries.empty();
    // Restore and delete need an editable record and at least one entry; statistics need only the
    // entries.
    m_restore->setEnabled(m_editable && any);
    m_delete->setEnabled(m_editable && any);
    m_statistics->setEnabled(any);
    updateTrend();
}

std::vector<double> THistoryNum::values() const
{
    std::vector<double> out;
    out.reserve(m_entries.size());
    for (const numberhistory::Entry& e : m_entries)
        out.push_back(numberOf(e.value, m_file.numberFormat.decimalSeparator));
    return out;
}

int THistoryNum::selectedEntry() const
{
    const QTreeWidgetItem* item = m_list->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void THistoryNum::updateTrend()
{
    if (m_entries.empty()) {
        m_trend->clear();
        m_trend->setToolTip(QString());
        return;
    }
    const QChar decimal = m_file.numberFormat.decimalSeparator;
    // The values are reversed to match the list's newest-first rows, so a row number indexes
    // newestFirst directly.
    std::vector<double> newestFirst;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        newestFirst.push_back(numberOf(it->value, decimal));
    // With no current item, indexOfTopLevelItem gives -1, which is clamped to 0, the newest entry.
    const int row = qMax(0, m_list->indexOfTopLevelItem(m_list->currentItem()));
    const int reference = qBound(0, m_reference->currentIndex(), 2);
    const numberhistory::TrendResult t = numberhistory::trend(newestFirst, row, reference);
    QString arrow = QStringLiteral("→");
    QString colour = QStringLiteral("black");
    using numberhistory::Trend;
    switch (t.trend) {
    case Trend::Up:
        arrow = QStringLiteral("↑");
        colour = QStringLiteral("green");
        break;
    case Trend::SlantingUp:
        arrow = QStringLiteral("↗");
        colour = QStringLiteral("green");
        break;
    case Trend::SteepUp:
        arrow = QStringLiteral("⇑");
        colour = QStringLiteral("lime");
        break;
    case Trend::Down:
        arrow = QStringLiteral("↓");
        colour = QStringLiteral("maroon");
        break;
    case Trend::SlantingDown:
        arrow = QStringLiteral("↘");
        colour = QStringLiteral("maroon");
        break;
    case Trend::SteepDown:
        arrow = QStringLiteral("⇓");
        colour = QStringLiteral("red");
        break;
    case Trend::Level:
        break;
    }
    m_trend->setText(arrow);
    m_trend->setStyleSheet(QStringLiteral("color: ") + colour);
    const double a = newestFirst[size_t(row)];
    // The sign compares the selected value with the reference. The relative change is shown as a
    // percentage, so a relative of 0.125 shows as "12,50%" with decimal ','.
    const QString sign = a - t.reference < 0 ? QStringLiteral("-") : QStringLiteral("+");
    m_trend->setToolTip(QStringLiteral("Trend tov ") + referenceNames().at(reference) +
                        QStringLiteral(": ") + formatted(t.reference, decimal) +
                        QStringLiteral("  ") + sign + formatted(t.relative * 100, decimal) + u'%');
}

QString THistoryNum::Open()
{
    // Only restoreSelected sets m_chosen, so closing the dialog any other way returns an empty
    // string.
    exec();
    return m_chosen;
}

void THistoryNum::restoreSelected()
{
    const int i = selectedEntry();
    if (!m_editable || i < 0 || i >= int(m_entries.size()))
        return;
    m_chosen = m_entries[size_t(i)].value;
    // accept passes through done, so the side panel's options are stored before the value is
    // handed back.
    accept();
}

void THistoryNum::deleteSelected()
{
    const int i = selectedEntry();
    if (!m_editable || i < 0 || i >= int(m_entries.size()) || !m_file.records.isRecord(m_record))
        return;
    const numberhistory::Entry& e = m_entries[size_t(i)];
    MessageRequest question;
    question.title = QStringLiteral("Historie Verwijderen");
    question.text = QStringLiteral("Waarde ") + e.value + QStringLiteral(" - ") +
                    dateText(e.stamp) + QStringLiteral("  Verwijderen ?");
    question.options = messageoption::kYesNo | messageoption::kQuestion;
    question.defaultResult = MessageResult::No;
    if (m_asker.ask(question).result != MessageResult::Yes)
        return;
    // The row is taken before the list is rebuilt, so the selection can return to the same
    // position afterwards.
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    // i is an index into m_entries from UserRole, not a list row, so the entry can be erased
    // directly.
    m_entries.erase(m_entries.begin() + i);
    // A history whose first entry lost its date would be read as invalid: it goes as a whole.
    m_file.records.RecordAt(m_record).SetStrDirectEX(
        m_field, m_entries.empty()
                     ? QString()
                     : numberhistory::format(m_entries, m_file.numberFormat.decimalSeparator));
    m_changed = true;
    fill();
    // When the deleted row was the last one, the new last row is selected instead.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(qMin(row, m_list->topLevelItemCount() - 1)));
}

QString THistoryNum::copyToClipboard()
{
    QStringList lines;
    const int selected = m_list->indexOfTopLevelItem(m_list->currentItem());
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        // Without "Kopieer alle items" only the selected row is copied. Numbering follows the list
        // rows, so the newest entry is number 1.
        if (!m_copyAll->isChecked() && row != selected)
            continue;
        const QTreeWidgetItem* item = m_list->topLevelItem(row);
        QString line;
        if (m_numbered->isChecked())
            line += QString::number(row + 1) + QStringLiteral(". ");
        line += item->text(0);
        if (m_withDate->isChecked())
            line += u'\t' + item->text(1);
        lines += line;
    }
    const QString text = lines.join(u'\n');
    // An empty text leaves the clipboard untouched but is still returned.
    if (QClipboard* clipboard = QApplication::clipboard(); clipboard && !text.isEmpty())
        clipboard->setText(text);
    return text;
}

void THistoryNum::storeOptions()
{
    // A field with key 0 has no "KID" entry to store its options in, so nothing is written.
    if (!m_file.fields.isValid(m_field) || m_file.fields.at(m_field).key() == 0)
        return;
    // For example, with "Inclusief Datum" and "Kopieer alle items" checked and reference 2, the
    // flags are 1 | 4 | (2 << 4) = 37.
    const int flags = (m_withDate->isChecked() ? 1 : 0) | (m_numbered->isChecked() ? 2 : 0) |
                      (m_copyAll->isChecked() ? 4 : 0) |
                      (qBound(0, m_reference->currentIndex(), 2) << 4);
    // When nothing differs from the options read at the start, nothing is written and m_changed
    // stays as it was.
    if (flags == m_options.flags && m_maxItems->value() == m_options.maxItems &&
        m_minutes->value() == m_options.minimumMinutes)
        return;
    const qint32 key = m_file.fields.at(m_field).key();
    const QString tag = QStringLiteral("KID");
    // Parts 1 to 3 of the field's "KID" entry, keyed by the field key, hold the flags, the maximum
    // item count and the minimum minutes.
    m_file.options.SetPart(tag, key, QString::number(flags), 1);
    m_file.options.SetPart(tag, key, QString::number(m_maxItems->value()), 2);
    m_file.options.SetPart(tag, key, QString::number(m_minutes->value()), 3);
    // The options are re-read, so a later call compares against what is now stored.
    m_options = numberhistory::Options::read(m_file, m_field);
    m_changed = true;
}

void THistoryNum::done(int result)
{
    // Every way of closing passes through done, including "Sluiten" and a restore, so the options
    // are stored before the dialog ends.
    storeOptions();
    QDialog::done(result);
}
