#pragma once

#include "core/keuzeveld.h"

#include <QDialog>
#include <map>

class AddressFile;
class MessageAsker;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

/// The list editor ("Lijsten bewerken") of the choice and selection list fields.
class TKiesveld final : public QDialog
{
    Q_OBJECT

public:
    TKiesveld(AddressFile& file, MessageAsker* asker, QWidget* parent = nullptr);

    /// Shows the editor on list field `Kolnr` (0: the first); true when a list changed.
    bool Open(int Kolnr);

    QListWidget* list() const { return m_list; }
    QLineEdit* entry() const { return m_entry; }
    /// Adds the text of the entry box at the end (the "Item Toevoegen" button, Enter).
    void addItem();
    /// Adds one item per line of `text` after the question " Items van Klembord toevoegen?"
    /// (as pasting does), up to the list's maximum; the number added.
    int pasteItems(const QString& text);
    /// "Alles wissen": empties the list after the question "Alle items wissen ?".
    bool clearAll();
    /// Applies the edits to the file after the questions; false when cancelled or refused.
    bool applyEdits();

private:
    struct Edit
    {
        std::vector<TKeuzeveld::Choice> items;
        QList<int> preferred; // positions in items
        bool sorted = false;
    };

    void loadField(int field);
    void showItems();
    void storeOrder();
    Edit& current();
    int currentItem() const;
    bool ask(const QString& title, const QString& text);

    AddressFile& m_file;
    MessageAsker* m_asker;
    std::map<int, Edit> m_edits;
    int m_field = 0;
    QComboBox* m_fields;
    QListWidget* m_list;
    QLineEdit* m_entry;
    QLabel* m_count;
    QCheckBox* m_sorted;
    QPushButton* m_hide;
};
