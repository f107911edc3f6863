#pragma once

#include "printcanvas.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class AddressFile;
class FormulaEngine;
class MemoStore;
class PrintImageProvider;
class TPrintObject;

/// The form print settings of a file (option "FPR").
struct FormPrintSettings
{
    quint32 options = 0x2 | 0x4;
    QString ownText;
    int topMm = 15, bottomMm = 15, leftMm = 15, rightMm = 15;
    int lineSpace = 2;
    int columnSpace = 10;
    int lineWidth = 1;
    PrintFont font{QStringLiteral("DejaVu Sans"), 10, 0};
    int shadingPercent = 5;
    int pictureHeightMm = 30;
    int memoLineLimit = 15;
    std::vector<int> fields;

    static FormPrintSettings fromFile(const AddressFile& file);
    /// Writes the settings into the "FPR" option; true when anything changed.
    bool store(AddressFile& file) const;
};

/// Prints every record as a block of lines: the field caption at the left, its value at the
/// right. The dry run and the real pass run the same code.
class FormPrinter final
{
public:
    static constexpr quint32 kRecordOnNewPage = 0x10000;
    static constexpr quint32 kLeaveEmptyOut = 0x100000;

    FormPrinter(const AddressFile& file, FormPrintSettings settings, std::vector<int> records);
    ~FormPrinter();

    void setNow(const QDateTime& now) { m_now = now; }
    void setFileName(const QString& name) { m_fileName = name; }
    /// Pictures of picture fields, at most the settings' picture height.
    void setImageProvider(PrintImageProvider* images) { m_images = images; }
    /// Texts of memo fields, printed as wrapped lines.
    void setMemos(const MemoStore* memos) { m_memos = memos; }
    /// Called once per record; false cancels the job.
    void setProgress(std::function<bool(int record, int records)> progress)
    {
        m_progress = std::move(progress);
    }

    int dryRun(PrintCanvas& canvas);
    int print(PrintCanvas& canvas);
    const QStringList& warnings() const { return m_warnings; }

private:
    int run(PrintCanvas& canvas, bool dry);
    void newPage(TPrintObject& po);
    void printRecord(TPrintObject& po, int recordIndex, bool first);

    const AddressFile& m_file;
    FormPrintSettings m_settings;
    std::vector<int> m_records;
    std::unique_ptr<FormulaEngine> m_engine;
    std::function<bool(int, int)> m_progress;
    PrintImageProvider* m_images = nullptr;
    const MemoStore* m_memos = nullptr;
    QDateTime m_now;
    QString m_fileName;
    QString m_date;
    QStringList m_warnings;
    int m_countedPages = 0;
    bool m_pageEmpty = true;
};
