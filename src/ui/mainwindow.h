#pragma once

#include <QAbstractTableModel>
#include <QMainWindow>

#include <array>
#include <memory>

class AddressFile;
class QAction;
class QLabel;
class QTableView;

/// How the main window tells the user something. The program shows a modal box; tests record
/// the texts instead of blocking on one.
class UserMessages
{
public:
    virtual ~UserMessages() = default;
    /// A failure the user has to read before going on.
    virtual void showError(const QString& title, const QString& text) = 0;
};

/// Shows each message in a modal message box over `parent`.
class DialogMessages final : public UserMessages
{
public:
    explicit DialogMessages(QWidget* parent) : m_parent(parent) {}
    void showError(const QString& title, const QString& text) override;

private:
    QWidget* m_parent;
};

/// The field list of a file as a read-only table: number, name, type and width.
class FieldListModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        NumberColumn,
        NameColumn,
        TypeColumn,
        WidthColumn,
        ColumnCount
    };

    explicit FieldListModel(QObject* parent = nullptr);

    /// Shows the fields of `file`, or nothing for nullptr. The model does not own the file;
    /// set the new file before the old one is freed.
    void setFile(const AddressFile* file);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const AddressFile* m_file = nullptr;
};

/// The main window.
class TSDIAppForm final : public QMainWindow
{
    Q_OBJECT

public:
    /// The commands of the menus. Each has one action, made from one table that also gives
    /// its menu, text, shortcut and hint.
    enum class Command
    {
        Open,
        Quit
    };
    static constexpr int kCommandCount = 2;

    /// `messages` nullptr: failures are shown in message boxes. Otherwise it must outlive
    /// the window.
    explicit TSDIAppForm(UserMessages* messages = nullptr, QWidget* parent = nullptr);
    ~TSDIAppForm() override;

    /// Reads `name` into a new model and shows it. On failure the user gets the reader's
    /// message, the file shown before stays open and the result is false.
    bool OpenFile(const QString& name);

    /// The open file, nullptr when none is open.
    const AddressFile* file() const { return m_file.get(); }
    /// The path of the open file, empty when none is open.
    QString filePath() const { return m_filePath; }
    QAction* action(Command command) const { return m_actions[size_t(command)]; }

private:
    void createCommands();
    void runCommand(Command command);
    void openWithDialog();
    void fitColumns();
    /// Puts the window into the state without an open file.
    void ShowNoFile();
    void UpdateCaptionAndCommands();

    std::unique_ptr<DialogMessages> m_dialogMessages;
    UserMessages* m_messages;
    std::unique_ptr<AddressFile> m_file;
    QString m_filePath;
    std::array<QAction*, kCommandCount> m_actions{};
    FieldListModel* m_fieldModel;
    QTableView* m_fieldView;
    QLabel* m_recordCountLabel;
    QLabel* m_fileNameLabel;
};
