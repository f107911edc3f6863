#pragma once

#include <QDialog>
#include <QStringList>
#include <optional>

class MessageAsker;
class QLineEdit;
class QListWidget;

/// The input-mask dialog of one field ("Bewerk invoermasker voor: " + name): the mask, a
/// test field that uses it, and the examples of the data folder.
class TMaskerEdit final : public QDialog
{
    Q_OBJECT

public:
    /// `examples` are the lines of the examples file (description, tab, mask); nothing when
    /// it could not be read, which disables the list.
    TMaskerEdit(const QString& fieldName, int fieldWidth, const QString& mask,
                const std::optional<QStringList>& examples, MessageAsker* asker,
                QWidget* parent = nullptr);

    /// Shows the dialog; true on OK. The mask is then `mask()` (empty: delete it).
    bool Open();
    QString mask() const;
    QLineEdit* maskEdit() const { return m_mask; }

private:
    void accepted();

    int m_width;
    MessageAsker* m_asker;
    QLineEdit* m_mask;
    QLineEdit* m_test;
    QListWidget* m_examples;
};
