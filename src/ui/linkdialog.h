#pragma once

#include "links/linkedrecords.h"

#include <QDialog>

class AddressFile;
class MessageAsker;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QSpinBox;

/// "Koppel records": the master's reference and link fields, automatic linking, and the
/// records linked to it. Links are made when the dialog is closed with "&Ok".
class TLinkRecs final : public QDialog
{
    Q_OBJECT

public:
    /// `currentIndex` is the grid's current record; `selected` the list indexes of the
    /// selected records.
    TLinkRecs(AddressFile& file, int currentIndex, const QList<int>& selected, MessageAsker* ask,
              QWidget* parent = nullptr);

    /// The master's list index; -1 when the current record cannot be a master.
    int masterIndex() const { return m_master; }
    const QList<int>& linked() const { return m_linked; }
    LinkDefinition definitionChosen() const;
    /// Adds the record with that ID to the links (button "Koppel"); false when refused.
    bool addRecord(qint32 id);
    /// "Selectie": adds the selected records that may be linked.
    void addSelection();
    /// Stores the master (SetMasterData); asks before removing all links.
    bool SetMasterData();

private:
    void fillLinked();

    AddressFile& m_file;
    LinkedRecords m_links;
    MessageAsker* m_ask;
    int m_master = -1;
    QList<int> m_linked;
    QList<int> m_selected;
    QComboBox* m_reference1;
    QComboBox* m_reference2;
    QListWidget* m_linkFields;
    QListWidget* m_autoFields;
    QCheckBox* m_readOnly;
    QCheckBox* m_unlinkOnDiffer;
    QListWidget* m_records;
    QLabel* m_count;
    QSpinBox* m_recordId;
};
