#pragma once

#include <QDialog>

class MessageAsker;
class QLabel;
class QPushButton;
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
    /// Questions and reports of the GPS editing go through `ask`; without one it is not offered.
    void setAsker(MessageAsker* ask);
    /// "Bewerk GPS positie …" with the text the user typed ("" removes the position); false
    /// when nothing was written.
    bool editGps(const QString& typed);

private:
    void rowActivated(QTreeWidgetItem* item);

    QTreeWidget* m_list;
    QLabel* m_thumbnail;
    QPushButton* m_editGps;
    MessageAsker* m_ask = nullptr;
    QSize m_size;
    QString m_file;
    QString m_mapLink;
};
