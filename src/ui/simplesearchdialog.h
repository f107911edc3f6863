#pragma once

#include "search/simplesearch.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class AddressFile;
class QAction;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class RecordGrid;

/// The simple search window ("memo search"): one text searched in all or chosen fields and
/// optionally the memo texts, stepped through, selected or turned into a filter.
///
/// The window is modal and kept by the program window that first made it (see `of`), so that
/// the search text, the field choice and the options last between openings.
class TMemoZoek final : public QDialog
{
    Q_OBJECT

public:
    /// What the owner does after a command changed the records' marks; the window itself
    /// repaints or rebuilds the grid first.
    struct Host
    {
        std::function<void()> selectionChanged;
        std::function<void()> filterApplied;
        /// Set: the window offers "Uitgebreid Selecteren/Zoeken (F8)", which closes it and
        /// asks the owner to open the query form.
        std::function<void()> openQueryForm;
        /// The open file's folder: its memo fields' texts lie there.
        QString folder;
    };

    explicit TMemoZoek(QWidget* parent = nullptr);
    ~TMemoZoek() override;

    /// The window of the program window `widget` belongs to, made on first use.
    static TMemoZoek* of(QWidget* widget);

    /// Shows the window over `file` until it is closed. A hit moves `grid` (may be nullptr)
    /// to the record and field.
    void Open(AddressFile& file, RecordGrid* grid, Host host);

    /// Runs one command as its tool-bar button does.
    SimpleSearchResult runCommand(SimpleSearchMode mode);
    /// The options dialog over the options byte; true when changed with OK.
    bool editOptions();

    const SimpleSearch& search() const { return m_search; }
    /// The report of the last command, and the warning that a filter limited the search.
    QString resultText() const;
    QString warningText() const;
    QAction* commandAction(SimpleSearchMode mode) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildFieldList();
    void takeInput();
    void showHit(const SimpleSearchResult& result);
    void updateFieldChoice();

    SimpleSearch m_search;
    AddressFile* m_file = nullptr;
    QPointer<RecordGrid> m_grid;
    Host m_host;

    QLineEdit* m_text;
    QCheckBox* m_allFields;
    QWidget* m_fieldBox;
    QGridLayout* m_fieldGrid;
    QList<QCheckBox*> m_fieldChecks;
    QPushButton* m_selectAll;
    QPushButton* m_selectNone;
    QCheckBox* m_memos;
    QLabel* m_result;
    QLabel* m_warning;
    QAction* m_searchAction;
    QAction* m_nextAction;
    QAction* m_filterAction;
    QAction* m_selectAction;
    QAction* m_optionsAction;
    QAction* m_queryFormAction;
};
