#pragma once

#include "exchange/textexport.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

/// "Naar tekstbestand exporteren" and the HTML and XML variants: the settings of one export
/// of the grid's records. The format follows from the output file's name.
class ExportDialog final : public QDialog
{
    Q_OBJECT

public:
    /// `hasSelection`: "Selectie van records" can be chosen.
    ExportDialog(ExportFormat format, const QString& fileName, bool hasSelection,
                 QWidget* parent = nullptr);

    /// The settings as the controls hold them.
    ExportSettings settings() const;

private:
    void applyPreset(int preset);
    void load(const ExportSettings& s);

    ExportFormat m_format;
    QButtonGroup* m_fieldSeparator = nullptr;
    QButtonGroup* m_recordSeparator = nullptr;
    QLineEdit* m_otherSeparator = nullptr;
    QLineEdit* m_recordText = nullptr;
    QCheckBox* m_header = nullptr;
    QCheckBox* m_logicAsText = nullptr;
    QCheckBox* m_plainNames = nullptr;
    QCheckBox* m_quote = nullptr;
    QCheckBox* m_removeLineBreaks = nullptr;
    QComboBox* m_preset = nullptr;
    QComboBox* m_encoding = nullptr;
    QRadioButton* m_selection = nullptr;
    QRadioButton* m_all = nullptr;
    QSpinBox* m_pictureHeight = nullptr; // HTML only
    QCheckBox* m_autoWidth = nullptr;
    QSpinBox* m_pictureWidth = nullptr;
};
