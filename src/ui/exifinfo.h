#pragma once

#include <QDialog>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

/// "Afbeelding Informatie": the file data and the EXIF data of a picture, with its GPS
/// position and its embedded thumbnail.
class TExifInfo final : public QDialog
{
    Q_OBJECT

public:
    explicit TExifInfo(QWidget* parent = nullptr);

    /// Fills the lists for a picture file; `size` is the size of the picture shown.
    void showFile(const QString& fileName, QSize size);
    QTreeWidget* list() const { return m_list; }
    /// The text of a row by its caption, for tests ("" when there is none).
    QString rowText(const QString& caption) const;

private:
    void rowActivated(QTreeWidgetItem* item);

    QTreeWidget* m_list;
    QLabel* m_thumbnail;
    QString m_file;
    QString m_mapLink;
};
