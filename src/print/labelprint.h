#pragma once

#include "printcanvas.h"

#include "storage/labelsheets.h"

#include <QDateTime>
#include <QImage>
#include <QStringList>
#include <memory>
#include <vector>

class AddressFile;
class FormulaEngine;
class PrintImageProvider;

/// One line of a label layout: a field (255 = the record ID) at a position in tenths of a
/// millimetre from the label's top left corner.
struct LabelLine
{
    int field = 0;
    int top = 0;
    int left = 0;
    quint8 style = 0;
    /// Picture and QR lines: size in tenths of a millimetre (drawn before the text).
    int size = 0;
};

/// One of the ten free texts of a label layout.
struct LabelExtraText
{
    static constexpr quint8 kShown = 0x1;
    static constexpr quint8 kCentred = 0x2;
    quint8 flags = 0;
    int top = 0;
    int left = 0;
    quint8 style = 0;
    QString text;
};

/// A background picture of a label layout, in tenths of a millimetre.
struct LabelBackground
{
    int top = 0;
    int left = 0;
    int height = 0;
    int width = 0;
    bool keepProportions = false;
    /// The file: a name alone lies in the address file's folder.
    QString file;
};

/// Fills in the codes of a free label text, each at its first occurrence: #D date, #T time,
/// #W week number, #B the file's caption name, #N and #M the day's short and long name, #A
/// the date with slashes, #J the year, #U the universal time, #F today's holiday. "&"
/// before a code keeps the code and is itself removed.
QString expandLabelCodes(QString text, const QDateTime& now, const QString& caption,
                         const QString& holiday);

/// The label layout of an address file: options, font and lines.
struct LabelLayout
{
    // Options A: set bits switch centring, relative spacing and the bottom guard off.
    static constexpr quint8 kNoVerticalCentre = 0x1;
    static constexpr quint8 kNoHorizontalCentre = 0x2;
    static constexpr quint8 kRelativeSpacing = 0x4;
    static constexpr quint8 kAllCaptions = 0x8;
    static constexpr quint8 kNoBottomGuard = 0x20;
    static constexpr quint8 kWrap = 0x40;
    static constexpr quint8 kRightAlignCaptions = 0x80;
    // Options B.
    static constexpr quint8 kSkipEmptyLines = 0x2;
    static constexpr quint8 kOutlines = 0x8;

    qint32 sheetFileId = 0;
    qint32 sheetId = 0;
    quint8 optionsA = 0;
    quint8 optionsB = 0;
    PrintFont font{QStringLiteral("DejaVu Sans"), 10, 0};
    std::vector<LabelLine> lines;
    PrintFont extraFont = font;
    std::vector<LabelExtraText> extras;
    std::vector<LabelBackground> backgrounds;

    /// The layout stored in the file (lines sorted by top, then left).
    static LabelLayout fromFile(const AddressFile& file);
    /// One line per field, stacked from the label's top left, in `font`.
    static LabelLayout quick(const std::vector<int>& fields, const PrintFont& font);
};

/// Where one label of a run goes.
struct LabelSlot
{
    int record = 0;
    int page = 1;
    int row = 1;
    int column = 1;
    bool operator==(const LabelSlot&) const = default;
};

struct LabelRunOptions
{
    int copies = 1;
    /// Repeat the whole run (1 2 3, 1 2 3) instead of each record in turn (1 1 2 2 3 3).
    bool collate = false;
    /// The first position; 0 = a new page at row 1, column 1.
    int startRow = 0;
    int startColumn = 0;
    bool outlines = false;
};

/// The positions of a run of labels on the sheet, page by page.
std::vector<LabelSlot> labelRun(const std::vector<int>& records, const LabelSheet& sheet,
                                const LabelRunOptions& options);

/// Prints records on a label sheet or envelopes.
class LabelPrinter final
{
public:
    LabelPrinter(const AddressFile& file, LabelSheet sheet, LabelLayout layout,
                 std::vector<int> records, LabelRunOptions options);
    ~LabelPrinter();

    /// Pictures of picture fields come from here (none without).
    void setImageProvider(PrintImageProvider* images) { m_images = images; }
    /// The address file's folder, where background pictures given by name alone lie.
    void setFolder(const QString& folder) { m_folder = folder; }
    /// The caption name the code #B shows.
    void setFileName(const QString& name) { m_fileName = name; }
    /// The moment the codes of the free texts show (the file's clock by default).
    void setNow(const QDateTime& now) { m_now = now; }
    /// Whether the sheet prints across the long side.
    bool landscape() const;
    /// Counts the pages without drawing.
    int dryRun(PrintCanvas& canvas);
    /// Prints and ends the document; returns the number of pages, -1 when it could not be
    /// written.
    int print(PrintCanvas& canvas);
    const QStringList& warnings() const { return m_warnings; }

    /// The top left corner of a label on the canvas, in pixels.
    QPoint labelOrigin(const PrintCanvas& canvas, int row, int column) const;

private:
    void printLabel(PrintCanvas& canvas, int record, int row, int column);
    QString valueText(int record, int field) const;
    bool isPictureLine(const LabelLine& line) const;
    int px(double mm, int resolution) const;
    void drawPictures(PrintCanvas& canvas, int record, QPoint origin, int lineMax);
    void drawOutline(PrintCanvas& canvas, QPoint origin, int labelW, int labelH) const;

    const AddressFile& m_file;
    LabelSheet m_sheet;
    LabelLayout m_layout;
    std::vector<int> m_records;
    LabelRunOptions m_options;
    std::unique_ptr<FormulaEngine> m_engine;
    QStringList m_warnings;
    QString m_fileName;
    QDateTime m_now;
    PrintImageProvider* m_images = nullptr;
    QString m_folder;
    std::vector<QImage> m_backgroundImages; // loaded once per job
};
