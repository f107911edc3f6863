/*
 * Builds the "Koppel records" dialog for one master record and edits its link definition, which
 * consists of two reference fields, the link fields, the automatic-link fields and two flags,
 * together with the list of records linked to it. The constructor finds the master, fills the
 * widgets from the stored definition, and wires the buttons. addRecord and addSelection grow the
 * in-memory list m_linked, and the unlink button shrinks it. Nothing reaches LinkedRecords until
 * "&Ok" runs SetMasterData, except the key numbering of fields and the temporary definition
 * written during the equal-reference search.
 */
#include "linkdialog.h"

#include "core/addressfile.h"
#include "core/messageasker.h"
#include "core/messagecatalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

MessageAnswer askYesNo(MessageAsker* ask, const QString& title, const QString& text)
{
    // Without an asker every question counts as answered Yes, so confirmations pass silently.
    if (!ask)
        return {MessageResult::Yes, false, -1};
    MessageRequest q;
    q.title = title;
    q.text = text;
    q.options = messageoption::kYesNo | messageoption::kQuestion;
    q.defaultResult = MessageResult::No;
    return ask->ask(q);
}

// Lists fields 1..count, keeping each field's key under Qt::UserRole and its field number under
// UserRole + 1; an item starts checked when its key is in `keys`.
void fillChecks(QListWidget* list, const AddressFile& file, const QList<qint32>& keys)
{
    for (int f = 1; f <= file.fields.count(); ++f) {
        auto* item = new QListWidgetItem(file.plainFieldName(f), list);
        item->setData(Qt::UserRole, file.fields.at(f).key());
        item->setData(Qt::UserRole + 1, f);
        item->setCheckState(keys.contains(file.fields.at(f).key()) ? Qt::Checked : Qt::Unchecked);
    }
}

// Returns the keys of the checked items in list order, which is field order.
QList<qint32> checkedKeys(const QListWidget* list)
{
    QList<qint32> keys;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            keys.append(list->item(i)->data(Qt::UserRole).toInt());
    return keys;
}

} // namespace

TLinkRecs::TLinkRecs(AddressFile& file, int currentIndex, const QList<int>& selected,
                     MessageAsker* ask, QWidget* parent)
    : QDialog(parent), m_file(file), m_links(file), m_ask(ask), m_selected(selected)
{
    setWindowTitle(QStringLiteral("Koppel records"));
    // Every field needs a key: definitions and master lines name fields by key.
    for (int f = 1; f <= file.fields.count(); ++f) {
        FieldDef& d = file.fields.at(f);
        if (d.key() == 0) {
            qint32 next = file.settings.nextFieldKey();
            // Gives the field the current next key and stores next + 1; for example, a next key of
            // 7 becomes the field's key and 8 is saved.
            d.setKey(next++);
            file.settings.setNextFieldKey(next);
        }
    }
    // The master is the record the current one is linked to, or the current record itself when it
    // has no master; m_master stays -1 when the index is no record.
    if (file.records.isRecord(currentIndex)) {
        const qint32 master = m_links.masterOf(currentIndex);
        m_master = master >= 0 ? file.records.IndexOfRecordID(master) : currentIndex;
    }
    // Only an index above 0 counts as a master, so masterId is -1 in every other case and disables
    // the definition lookup and the linked list.
    const qint32 masterId = m_master > 0 ? file.records.RecordAt(m_master).RecID() : -1;
    const bool known = masterId >= 0 && m_links.hasDefinition(masterId);
    LinkDefinition d = known ? m_links.definition(masterId) : LinkDefinition{};
    // A master without a stored definition starts with fields 1 and 2 as its reference fields, if
    // the file has that many.
    if (!known && file.fields.count() >= 2) {
        d.reference1 = file.fields.at(1).key();
        d.reference2 = file.fields.at(2).key();
    }
    if (masterId >= 0)
        m_linked = m_links.linkedIndexes(masterId);

    auto* masterLabel = new QLabel(
        masterId >= 0
            ? QStringLiteral("Hoofdrecord: ") + QString::number(masterId)
            : QStringLiteral("Kies een Hoofdrecord en selecteer veld(en) om te koppelen."),
        this);
    masterLabel->setObjectName(QStringLiteral("master"));

    // Each reference box starts with "-" (data 0) for no field. findData returns -1 for a key that
    // is not listed, and qMax turns that into the "-" entry.
    const auto referenceBox = [this, &file](qint32 key) {
        auto* box = new QComboBox(this);
        box->addItem(QStringLiteral("-"), 0);
        for (int f = 1; f <= file.fields.count(); ++f)
            box->addItem(file.plainFieldName(f), file.fields.at(f).key());
        box->setCurrentIndex(qMax(0, box->findData(key)));
        return box;
    };
    m_reference1 = referenceBox(d.reference1);
    m_reference2 = referenceBox(d.reference2);
    m_linkFields = new QListWidget(this);
    m_linkFields->setObjectName(QStringLiteral("linkFields"));
    fillChecks(m_linkFields, file, d.linkKeys);
    m_autoFields = new QListWidget(this);
    m_autoFields->setObjectName(QStringLiteral("autoFields"));
    fillChecks(m_autoFields, file, d.autoKeys);
    m_readOnly =
        new QCheckBox(QStringLiteral("Linkt veld \"Alleen Lezen\" voor gekoppelde records"), this);
    // A new definition starts read-only; a stored one keeps its own flag.
    m_readOnly->setChecked(!known || (d.flags & LinkDefinition::kReadOnly));
    m_unlinkOnDiffer = new QCheckBox(QStringLiteral("Ontkoppel als velden verschillen"), this);
    m_unlinkOnDiffer->setChecked(d.flags & LinkDefinition::kUnlinkOnDiffer);

    m_records = new QListWidget(this);
    m_records->setObjectName(QStringLiteral("linked"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("count"));
    m_recordId = new QSpinBox(this);
    m_recordId->setRange(0, std::numeric_limits<int>::max());
    m_recordId->setToolTip(QStringLiteral("Selecteer een te koppelen record"));
    auto* linkButton = new QPushButton(QStringLiteral("Koppel"), this);
    auto* selectionButton = new QPushButton(QStringLiteral("Selectie"), this);
    selectionButton->setToolTip(QStringLiteral("Voeg geselecteerde records toe"));
    // With a single selected record the grid's current record already covers it, so "Selectie"
    // only enables for two or more.
    selectionButton->setEnabled(selected.size() > 1);
    auto* unlinkButton = new QPushButton(QStringLiteral("Ontkoppel"), this);
    auto* equalButton =
        new QPushButton(QStringLiteral("Zoek records met gelijke referentie velden"), this);
    connect(linkButton, &QPushButton::clicked, this, [this] { addRecord(m_recordId->value()); });
    connect(selectionButton, &QPushButton::clicked, this, [this] { addSelection(); });
    connect(unlinkButton, &QPushButton::clicked, this, [this] {
        // Rows of m_records follow m_linked one for one (see fillLinked), so the row is also the
        // index into m_linked. The removal stays in the dialog until "&Ok".
        const int row = m_records->currentRow();
        if (row < 0 || row >= m_linked.size())
            return;
        const qint32 id = m_file.records.RecordAt(m_linked[row]).RecID();
        if (askYesNo(m_ask, QStringLiteral("Ontkoppel Record"),
                     QStringLiteral("Koppeling opheffen naar Record ID: ") + QString::number(id) +
                         QStringLiteral(" ?"))
                .result == MessageResult::Yes) {
            m_linked.removeAt(row);
            fillLinked();
        }
    });
    connect(equalButton, &QPushButton::clicked, this, [this] {
        if (m_master <= 0)
            return;
        // The search works on the stored definition: store the chosen reference fields first.
        const qint32 id = m_file.records.RecordAt(m_master).RecID();
        // The current LNK entry of the master is saved so it can be put back after the search,
        // leaving the stored definition unchanged whatever the result.
        const QString before = m_file.options.value(QStringLiteral("LNK"), id);
        m_file.options.SetData(QStringLiteral("LNK"), id, definitionChosen().format());
        // The search starts at the record whose ID is in the spin box when that ID exists,
        // otherwise at the master.
        int from = m_file.records.IndexOfRecordID(m_recordId->value());
        int found = m_links.findEqualReferences(m_master, from > 0 ? from : m_master);
        // Records already linked are skipped by searching on from each one. The loop ends when
        // nothing is found or the search returns the record it started from.
        while (found > 0 && m_linked.contains(found) && found != from) {
            from = found;
            found = m_links.findEqualReferences(m_master, from);
        }
        // A new candidate is only offered in the spin box; it is linked with "Koppel". Otherwise
        // the asker explains why nothing matched.
        if (found > 0 && !m_linked.contains(found))
            m_recordId->setValue(m_file.records.RecordAt(found).RecID());
        else if (m_ask) {
            MessageRequest m;
            m.title = QStringLiteral("Zoek gelijke referentie velden");
            m.text = m_links.noEqualReferencesText(m_master);
            m_ask->ask(m);
        }
        m_file.options.SetData(QStringLiteral("LNK"), id, before);
    });

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Referentie veld"), this), 0, 0);
    grid->addWidget(m_reference1, 0, 1);
    grid->addWidget(m_reference2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Link velden"), this), 2, 0);
    grid->addWidget(m_linkFields, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Automatisch Koppelen"), this), 3, 0);
    grid->addWidget(m_autoFields, 3, 1);
    grid->addWidget(m_readOnly, 4, 1);
    grid->addWidget(m_unlinkOnDiffer, 5, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(m_count);
    right->addWidget(m_records);
    auto* row = new QHBoxLayout;
    row->addWidget(m_recordId);
    row->addWidget(linkButton);
    row->addWidget(selectionButton);
    row->addWidget(unlinkButton);
    right->addLayout(row);
    right->addWidget(equalButton);
    auto* body = new QHBoxLayout;
    body->addLayout(grid, 3);
    body->addLayout(right, 2);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Annuleren"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // A false result (the removal of all links declined) keeps the dialog open.
        if (SetMasterData())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(masterLabel);
    layout->addLayout(body);
    layout->addWidget(buttons);

    // Only for a fresh master, with no selection and no links, the record after the master is
    // proposed.
    if (m_master > 0 && selected.isEmpty() && m_linked.isEmpty()) {
        // The next record is offered as the first to link.
        const int next = m_master + 1 < file.records.count() ? m_master + 1 : -1;
        // next is the master's index + 1 or -1, so this is just the bounds check.
        if (next > 0)
            m_recordId->setValue(file.records.RecordAt(next).RecID());
    }
    fillLinked();
}

void TLinkRecs::fillLinked()
{
    // Each linked record by its ID and its first text value (most often a name).
    int nameField = 1;
    // Walking down from the last field leaves nameField at the lowest-numbered field of type 0.
    // Field 1 is used when no field has that type.
    for (int f = m_file.fields.count(); f >= 1; --f)
        if (m_file.fields.at(f).type() == 0)
            nameField = f;
    m_records->clear();
    for (int index : std::as_const(m_linked)) {
        const TGegevens& rec = m_file.records.RecordAt(index);
        m_records->addItem(QString::number(rec.RecID()) + QStringLiteral("  ") +
                           rec.PrintStr(nameField));
    }
    m_count->setText(LinkedRecords::countText(int(m_linked.size())));
}

LinkDefinition TLinkRecs::definitionChosen() const
{
    LinkDefinition d;
    d.reference1 = m_reference1->currentData().toInt();
    d.reference2 = m_reference2->currentData().toInt();
    // kKeys is always set, marking that the definition names fields by key (see the constructor).
    d.flags = LinkDefinition::kKeys | (m_readOnly->isChecked() ? LinkDefinition::kReadOnly : 0) |
              (m_unlinkOnDiffer->isChecked() ? LinkDefinition::kUnlinkOnDiffer : 0);
    d.linkKeys = checkedKeys(m_linkFields);
    // A link field is no automatic-link field.
    for (qint32 k : checkedKeys(m_autoFields))
        if (!d.linkKeys.contains(k))
            d.autoKeys.append(k);
    return d;
}

bool TLinkRecs::addRecord(qint32 id)
{
    const int index = m_file.records.IndexOfRecordID(id);
    // Refused when there is no master, the ID is unknown (index 0 or less), it is the master
    // itself, or it is already in the list.
    if (m_master <= 0 || index <= 0 || index == m_master || m_linked.contains(index))
        return false;
    const TGegevens& rec = m_file.records.RecordAt(index);
    // A record that already has a master or is a master itself cannot be linked here.
    if (rec.attr & (TGegevens::kHasMasterLink | TGegevens::kIsMaster))
        return false;
    if (m_linked.size() >= LinkedRecords::kMaxLinks) {
        if (m_ask)
            ShowMessageCode(*m_ask, 601);
        return false;
    }
    m_linked.append(index);
    fillLinked();
    // After a link the spin box moves to the next record's ID, so repeated "Koppel" clicks link
    // consecutive records.
    if (index + 1 < m_file.records.count())
        m_recordId->setValue(m_file.records.RecordAt(index + 1).RecID());
    return true;
}

void TLinkRecs::addSelection()
{
    if (m_master <= 0 || m_selected.isEmpty())
        return;
    const qint32 masterId = m_file.records.RecordAt(m_master).RecID();
    // The question counts every selected record, including those the filter below then leaves out.
    if (m_selected.size() > 1 &&
        askYesNo(m_ask, QStringLiteral("Records koppelen"),
                 QString::number(m_selected.size()) +
                     QStringLiteral(" Geselecteerde records koppelen aan HoofdRecord: ") +
                     QString::number(masterId) + QStringLiteral(" ?"))
                .result != MessageResult::Yes)
        return;
    QList<int> add;
    for (int index : std::as_const(m_selected)) {
        const TGegevens& rec = m_file.records.RecordAt(index);
        if (index != m_master && !m_linked.contains(index) &&
            !(rec.attr & (TGegevens::kHasMasterLink | TGegevens::kIsMaster)))
            add.append(index);
    }
    // The whole selection is refused (message 600) when it would pass kMaxLinks; nothing is added
    // partly.
    if (m_linked.size() + add.size() > LinkedRecords::kMaxLinks) {
        if (m_ask)
            ShowMessageCode(*m_ask, 600);
        return;
    }
    m_linked += add;
    fillLinked();
}

bool TLinkRecs::SetMasterData()
{
    // Without a master there is nothing to store, so the dialog may close.
    if (m_master <= 0)
        return true;
    const LinkDefinition d = definitionChosen();
    const qint32 masterId = m_file.records.RecordAt(m_master).RecID();
    // With no link fields chosen and more than one linked record, the user must confirm; declining
    // keeps the dialog open.
    if (d.linkKeys.isEmpty() && m_linked.size() > 1 &&
        askYesNo(m_ask, QStringLiteral("Koppeling opheffen"),
                 QStringLiteral("Alle koppelingen naar hoofdrecord ") + QString::number(masterId) +
                     QStringLiteral(" Opheffen?"))
                .result != MessageResult::Yes)
        return false;
    // A master that never had a definition and gets no link fields is left untouched.
    if (d.linkKeys.isEmpty() && !m_links.hasDefinition(masterId))
        return true;
    m_links.SetMasterData(m_master, d, m_linked);
    return true;
}
