#pragma once

#include "sidefiletarget.h"

#include <QMainWindow>

class AddressFile;
class MessageAsker;
class QAction;
class QComboBox;
class QTextEdit;
class QToolBar;

/// The memo editor: the text of a memo field, plain or rich, kept in its side file.
class TEditMemo final : public QMainWindow
{
    Q_OBJECT

public:
    explicit TEditMemo(QWidget* parent = nullptr);
    ~TEditMemo() override;

    /// Shows the memo of record `recordIndex`, field `field` of `file` (stored at `path`). A
    /// pending change of the memo shown before is saved or dropped first, as the user says.
    void openform(AddressFile& file, const QString& path, MessageAsker& ask, int recordIndex,
                  int field, bool readOnly);
    /// Asks to save a pending change; false when the user cancelled.
    bool CheckModified();
    /// Forgets the file (it is being closed); pending changes are not saved.
    void releaseFile();

    bool isRich() const { return m_rich; }
    QTextEdit* editor() const { return m_edit; }
    int recordIndex() const { return m_at.record; }
    int field() const { return m_at.field; }
    /// "Opslaan / Koppel": writes the text to the memo file (an empty text removes it).
    bool saveMemo();

Q_SIGNALS:
    /// The memo file and the field's state changed.
    void memoSaved(int recordIndex, int field);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildTools();
    void setRich(bool rich);
    void loadBytes(const QByteArray& bytes, bool rich);
    void openFromFile();
    void saveAs();
    void showInformation();
    void applyCharFormat(const std::function<void(class QTextCharFormat&)>& change);
    void updateCaption();

    SideFileTarget m_at;
    bool m_rich = false;
    QString m_openedFrom; // a file opened into the editor, not yet saved
    QTextEdit* m_edit;
    QToolBar* m_tools;
    QComboBox* m_size;
    QAction* m_richAction;
    QAction* m_bold;
    QAction* m_italic;
    QAction* m_underline;
    QAction* m_bullets;
};
