#pragma once

#include "sidefiletarget.h"
#include <QImage>

#include <QMainWindow>

class AddressFile;
class MessageAsker;
class QLabel;
class QScrollArea;
class QSlider;

/// The picture window: the picture of a picture field, zoomed, turned and mirrored, taken
/// from another file or the clipboard, saved back into the field's side file or elsewhere.
class TlmdxGraph final : public QMainWindow
{
    Q_OBJECT

public:
    explicit TlmdxGraph(QWidget* parent = nullptr);
    ~TlmdxGraph() override;

    /// Shows the picture of record `recordIndex`, field `field`. A pending change of the
    /// picture shown before is handled first.
    void OpenForm(AddressFile& file, const QString& path, MessageAsker& ask, int recordIndex,
                  int field, bool readOnly);
    /// Shows a picture file on its own (no field).
    void OpenGraphFile(const QString& fileName, MessageAsker& ask);
    /// Asks to save a pending change; false when cancelled.
    bool CheckModified();
    void releaseFile();

    // Commands, also for tests.
    /// Turns or mirrors the picture by a rotate-flip code.
    void rotate(int code);
    /// Zoom in percent of the picture's size (5..500).
    void setZoom(int percent);
    void fitToWindow();
    /// Takes a picture file as the field's new picture (not saved yet).
    bool openPicture(const QString& fileName);
    /// "Opslaan / Koppel".
    bool savePicture();
    /// "&Verwijderen" after the question.
    bool deletePicture();
    void copyToClipboard();
    bool pasteFromClipboard();
    bool exportTo(const QString& fileName);
    /// "Omzetten naar JPG": the picture becomes a JPEG (state 4), the old format's file goes.
    bool convertToJpeg();
    /// Writes the window's options to the file's header (all off unless they are to be kept).
    void storeOptions();
    quint8 options() const { return m_options; }

    const QImage& picture() const { return m_image; }
    int recordIndex() const { return m_at.record; }
    int field() const { return m_at.field; }
    int zoom() const { return m_zoom; }
    bool isModified() const { return m_modified; }
    const QString& shownFile() const { return m_shownFile; }

Q_SIGNALS:
    /// The field's picture or state changed on disk.
    void pictureSaved(int recordIndex, int field);
    /// The picture options in the file's header changed.
    void optionsChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildCommands();
    void showImage();
    void updateCaption();
    void showInfo();
    bool loadFile(const QString& fileName);

    SideFileTarget m_at;
    QImage m_image;
    int m_state = 0;      // the format of the picture shown
    QString m_shownFile;  // the file the picture came from
    QString m_sourceFile; // a file opened as the new picture, not yet saved
    bool m_modified = false;
    bool m_pixelsChanged = false;
    int m_zoom = 100;
    bool m_fitting = false; // the zoom follows the window's size
    QScrollArea* m_scroll;
    QLabel* m_view;
    QSlider* m_zoomBar;
    QList<QAction*> m_writeActions;
    struct OptionAction
    {
        QAction* action;
        quint8 bit;
        bool set;
    };
    QList<OptionAction> m_optionActions;
    quint8 m_options = 0; // the options of header byte 121 while the window is open
};
