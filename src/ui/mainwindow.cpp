#include "mainwindow.h"

#include "addressfile.h"
#include "addressfilereader.h"
#include "fieldtypes.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTableView>

#include <iterator>

namespace {

QString programName()
{
    return QStringLiteral("Lumidex");
}

struct CommandEntry
{
    TSDIAppForm::Command command;
    const char* menu;
    const char* text;
    const char* shortcut; // portable key text, empty for none
    const char* hint;
    bool separatorBefore;
};

// Menus appear in the order of their first command; entries are in Command order.
constexpr CommandEntry kCommands[] = {
    {TSDIAppForm::Command::Open, "&Bestand", "&Openen ...", "Ctrl+O", "Bestand openen", false},
    {TSDIAppForm::Command::Quit, "&Bestand", "&Afsluiten", "Ctrl+Q", "Programma verlaten", true},
};

constexpr bool commandsInOrder()
{
    for (size_t i = 0; i < std::size(kCommands); ++i) {
        if (size_t(kCommands[i].command) != i)
            return false;
    }
    return std::size(kCommands) == size_t(TSDIAppForm::kCommandCount);
}
static_assert(commandsInOrder(), "one table entry per command, in Command order");

/// "&Naam :" -> "Naam :"; "&&" stands for one literal "&".
QString withoutAccelerators(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&')
                ++i;
            else
                continue;
        }
        out += text.at(i);
    }
    return out;
}

class WaitCursor final
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

void DialogMessages::showError(const QString& title, const QString& text)
{
    QMessageBox::warning(m_parent, title, text);
}

FieldListModel::FieldListModel(QObject* parent) : QAbstractTableModel(parent)
{}

void FieldListModel::setFile(const AddressFile* file)
{
    beginResetModel();
    m_file = file;
    endResetModel();
}

int FieldListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_file)
        return 0;
    return m_file->fieldCount();
}

int FieldListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

namespace {

QVariant columnAlignment(int column)
{
    const bool number =
        column == FieldListModel::NumberColumn || column == FieldListModel::WidthColumn;
    return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
}

} // namespace

QVariant FieldListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int field = index.row() + 1;
    if (role == Qt::TextAlignmentRole)
        return columnAlignment(index.column());
    if (role != Qt::DisplayRole)
        return {};
    const FieldDef& def = m_file->fields.at(field);
    switch (index.column()) {
    case NumberColumn:
        return field;
    case NameColumn:
        return withoutAccelerators(m_file->fieldName(field));
    case TypeColumn: {
        const QString name = fieldtypes::TypeName(def.type());
        // A code without a name still tells the user something.
        return name.isEmpty() ? QString::number(def.type()) : name;
    }
    case WidthColumn:
        return def.width();
    default:
        return {};
    }
}

QVariant FieldListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return columnAlignment(section);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NumberColumn:
        return QStringLiteral("Nr.");
    case NameColumn:
        return QStringLiteral("Veldnaam");
    case TypeColumn:
        return QStringLiteral("Type");
    case WidthColumn:
        return QStringLiteral("Breedte");
    default:
        return {};
    }
}

TSDIAppForm::TSDIAppForm(UserMessages* messages, QWidget* parent)
    : QMainWindow(parent), m_messages(messages), m_fieldModel(new FieldListModel(this)),
      m_fieldView(new QTableView(this)), m_recordCountLabel(new QLabel(this)),
      m_fileNameLabel(new QLabel(this))
{
    if (!m_messages) {
        m_dialogMessages = std::make_unique<DialogMessages>(this);
        m_messages = m_dialogMessages.get();
    }

    m_fieldView->setModel(m_fieldModel);
    m_fieldView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fieldView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_fieldView->setAlternatingRowColors(true);
    m_fieldView->verticalHeader()->hide();
    m_fieldView->verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() + 6);
    setCentralWidget(m_fieldView);

    statusBar()->addWidget(m_recordCountLabel);
    statusBar()->addWidget(m_fileNameLabel, 1);

    createCommands();
    resize(720, 480);
    ShowNoFile();
}

TSDIAppForm::~TSDIAppForm()
{
    // The model is a child and outlives the file it points at.
    m_fieldModel->setFile(nullptr);
}

void TSDIAppForm::createCommands()
{
    QMenu* menu = nullptr;
    const char* menuText = nullptr;
    for (const CommandEntry& entry : kCommands) {
        if (!menuText || qstrcmp(menuText, entry.menu) != 0) {
            menuText = entry.menu;
            menu = menuBar()->addMenu(QString::fromUtf8(entry.menu));
        } else if (entry.separatorBefore) {
            menu->addSeparator();
        }
        QAction* action = menu->addAction(QString::fromUtf8(entry.text));
        if (*entry.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(entry.shortcut)));
        action->setStatusTip(QString::fromUtf8(entry.hint));
        const Command command = entry.command;
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
        m_actions[size_t(command)] = action;
    }
}

void TSDIAppForm::runCommand(Command command)
{
    switch (command) {
    case Command::Open:
        openWithDialog();
        break;
    case Command::Quit:
        close();
        break;
    }
}

void TSDIAppForm::openWithDialog()
{
    const QString folder =
        m_filePath.isEmpty() ? QDir::homePath() : QFileInfo(m_filePath).absolutePath();
    const QString name =
        QFileDialog::getOpenFileName(this, QStringLiteral("Openen"), folder,
                                     QStringLiteral("Adresbestanden (*.LX3 *.LX4 *.BAK)"));
    if (!name.isEmpty())
        OpenFile(name);
}

bool TSDIAppForm::OpenFile(const QString& name)
{
    LoadResult result = [&] {
        WaitCursor wait;
        return LoadAddressFile(name);
    }();
    if (!result.ok()) {
        m_messages->showError(programName(), result.message);
        return false;
    }

    // The view moves to the new model before the old one is freed.
    m_fieldModel->setFile(result.file.get());
    m_file = std::move(result.file);
    m_filePath = QFileInfo(name).absoluteFilePath();
    fitColumns();
    m_recordCountLabel->setText(QStringLiteral("%1 records").arg(m_file->records.recordCount()));
    m_fileNameLabel->setText(QDir::toNativeSeparators(m_filePath));
    UpdateCaptionAndCommands();
    return true;
}

void TSDIAppForm::fitColumns()
{
    // Contents plus some air, so that neighbouring columns do not run together.
    const int air = fontMetrics().averageCharWidth() * 2;
    m_fieldView->resizeColumnsToContents();
    for (int column = 0; column < m_fieldModel->columnCount(); ++column)
        m_fieldView->setColumnWidth(column, m_fieldView->columnWidth(column) + air);
}

void TSDIAppForm::ShowNoFile()
{
    m_fieldModel->setFile(nullptr);
    m_file.reset();
    m_filePath.clear();
    m_recordCountLabel->clear();
    m_fileNameLabel->clear();
    fitColumns();
    UpdateCaptionAndCommands();
}

void TSDIAppForm::UpdateCaptionAndCommands()
{
    setWindowTitle(m_file ? programName() + QStringLiteral(" - ") + QFileInfo(m_filePath).fileName()
                          : programName());
}
