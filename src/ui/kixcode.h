#pragma once

#include "print/barcode.h"

#include <QDialog>
#include <QPixmap>
#include <functional>
#include <map>

class AddressFile;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class TSelecteerveld;

/// The settings dialog of barcode fields ("kix code"): the source fields a code is composed
/// of, and how it shows: as text in a barcode font or as a QR code.
class TKixcode final : public QDialog
{
    Q_OBJECT

public:
    /// Edits `field`'s settings; `locked`: no other field can be chosen.
    TKixcode(AddressFile& file, int field, bool locked, QWidget* parent = nullptr);

    /// The barcode field being edited; 0 when the file has none.
    int field() const;
    /// Stores the settings shown, as "&Ok" does.
    void store();
    /// "&Update..." stores the settings and hands the field to this (compose the records).
    void setUpdateHandler(std::function<void(int field)> handler) { m_update = std::move(handler); }
    TSelecteerveld* sources() const { return m_sources; }
    /// The sample of the QR page.
    QPixmap qrSample() const;

private:
    void load(int field);
    void showSourceOptions();
    void sourceOptionChanged();
    void kindChanged();
    void drawSample();
    void chooseFont();
    int sourceOptions(int field) const;

    AddressFile& m_file;
    std::map<int, quint8> m_sourceOptions;
    FontRecord m_font;
    int m_shownSource = 0;
    bool m_loading = false;
    std::function<void(int)> m_update;

    QComboBox* m_field;
    TSelecteerveld* m_sources;
    QGroupBox* m_optionsBox;
    QRadioButton* m_whole;
    QRadioButton* m_lastWord;
    QCheckBox* m_dashToX;
    QCheckBox* m_placeX;
    QCheckBox* m_placeSpace;
    QButtonGroup* m_copy;
    QCheckBox* m_leadOn;
    QLineEdit* m_lead;
    QCheckBox* m_complete;
    QRadioButton* m_barcode;
    QRadioButton* m_qr;
    QStackedWidget* m_pages;
    QLabel* m_textSample;
    QCheckBox* m_labels;
    QCheckBox* m_list;
    QDoubleSpinBox* m_whiteSpace;
    QLabel* m_qrPicture;
    QSpinBox* m_quiet;
    QSpinBox* m_size;
    QComboBox* m_encoding;
};
