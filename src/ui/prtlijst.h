#pragma once

#include "print/formprint.h"
#include "print/listprint.h"

#include <QDialog>
#include <functional>
#include <vector>

class AddressFile;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TSelecteerveld;

/// The print dialog ("print list") of list and form printing: the stored settings of the
/// file, which records, and where the pages go.
class TPrtLijst final : public QDialog
{
    Q_OBJECT

public:
    /// The "Print :" choice.
    enum class Scope
    {
        Selection = 0,
        All = 1,
        Current = 2,
    };
    enum class Output
    {
        Printer,
        Pdf,
    };
    struct Context
    {
        bool listMode = true;
        int selected = 0;
        bool filterOn = false;
        /// The grid shows a totals row.
        bool totalsRow = false;
        /// The fields of the grid's columns: the list's fields when none are stored.
        std::vector<int> gridFields;
        /// The PDF offered when that output is chosen.
        QString pdfPath;
    };

    TPrtLijst(AddressFile& file, Context context, QWidget* parent = nullptr);

    bool listMode() const { return m_context.listMode; }
    ListPrintSettings listSettings() const;
    FormPrintSettings formSettings() const;
    /// Writes the settings shown into the file (`always`: also when the user changed
    /// nothing); true when the file changed.
    bool store(bool always = true);
    Scope scope() const;
    Output output() const;
    QString pdfPath() const;
    void setOutput(Output output, const QString& pdfPath = {});
    bool hasFields() const;

    /// "Afdruk&voorbeeld" and "Printer &instelling" are done by the caller, over the dialog.
    void setPreviewHandler(std::function<void()> handler) { m_preview = std::move(handler); }
    void setPrinterSetupHandler(std::function<void()> handler) { m_setup = std::move(handler); }
    TSelecteerveld* chooser() const { return m_chooser; }

private:
    QWidget* buildLayoutPage();
    QWidget* buildPaperPage();
    QWidget* buildFormPage();
    QGroupBox* buildHeaderGroup(QWidget* page);
    template <typename Settings> void fillCommon(Settings& s) const;
    template <typename Settings> void showCommon(const Settings& s);
    QCheckBox* addOption(QGridLayout* grid, const QString& caption, quint32 bit,
                         bool inverted = false);
    void loadList();
    void loadForm();
    void applyRules();
    void themeChanged(int theme);
    void setFont(const PrintFont& font);
    void chooseFont();
    void choosePdf();
    void settingsChanged();
    quint32 optionBits() const;
    QCheckBox* option(quint32 bit) const;

    AddressFile& m_file;
    Context m_context;
    quint32 m_baseOptions = 0;
    quint32 m_shownBits = 0;
    PrintFont m_font;
    QColor m_fontColour = Qt::black;
    int m_pictureHeight = 30;
    int m_memoLines = 15;
    bool m_loading = true;
    bool m_profileCleared = false;
    std::function<void()> m_preview;
    std::function<void()> m_setup;

    struct OptionBox
    {
        QCheckBox* box;
        quint32 bit;
        bool inverted;
    };
    std::vector<OptionBox> m_options;
    TSelecteerveld* m_chooser;
    QTabWidget* m_tabs;
    QComboBox* m_theme = nullptr;
    QComboBox* m_style = nullptr;
    QSpinBox* m_shading = nullptr;
    QSpinBox* m_lineWidth = nullptr;
    QLineEdit* m_ownText = nullptr;
    QSpinBox* m_top = nullptr;
    QSpinBox* m_bottom = nullptr;
    QSpinBox* m_left = nullptr;
    QSpinBox* m_right = nullptr;
    QSpinBox* m_rowSpace = nullptr;
    QSpinBox* m_fieldSpace = nullptr;
    QLabel* m_fontSample = nullptr;
    QRadioButton* m_portrait = nullptr;
    QRadioButton* m_landscape = nullptr;
    QRadioButton* m_selection = nullptr;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_current = nullptr;
    QRadioButton* m_toPrinter = nullptr;
    QRadioButton* m_toPdf = nullptr;
    QLineEdit* m_pdfPath = nullptr;
    QPushButton* m_pdfBrowse = nullptr;
    QPushButton* m_print = nullptr;
};
