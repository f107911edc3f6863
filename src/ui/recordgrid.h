#pragma once

#include <QWidget>

class AddressFile;
class QAbstractItemModel;

/// The record grid: the records of the open file in rows, its fields in columns.
class RecordGrid final : public QWidget
{
    Q_OBJECT

public:
    explicit RecordGrid(QWidget* parent = nullptr);
    ~RecordGrid() override;

    /// Shows `file` (not owned; nullptr shows nothing). Call again after the file was replaced.
    void setFile(AddressFile* file);
    /// Rebuilds rows and columns after a bulk change (sort, filter, load).
    void reload();
    /// Repaints one grid row (1-based) after its record changed.
    void refreshRow(int row);
    /// The current grid row (1-based, 0 when none) and the list index it shows (-1 when none).
    int currentRow() const;
    void setCurrentRow(int row);
    int currentIndex() const;
    /// Quick search for `text` in the column of `field` (0: as the settings say); true when
    /// a record was found and made current.
    bool quickSearch(const QString& text, int field = 0);
    QAbstractItemModel* model() const;

Q_SIGNALS:
    /// A text for the status bar (the quick search shows "Zoek: " + text + "_").
    void statusTextChanged(const QString& text);
    /// The user asked to open a record (double click, Enter); the list index.
    void recordActivated(int index);
    void currentRecordChanged(int index);
};
