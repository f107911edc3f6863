#pragma once

#include <QProgressDialog>
#include <QString>
#include <functional>

/// The progress dialog of long work on the records (sorting, searching): it shows only when
/// the work takes long enough to be noticed, and "Annuleren" stops the work.
class WorkProgress final
{
public:
    WorkProgress(QWidget* parent, const QString& title, const QString& label)
        : m_dialog(label, QStringLiteral("Annuleren"), 0, 1000, parent)
    {
        m_dialog.setWindowTitle(title);
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(500);
        m_dialog.setAutoReset(false);
        m_dialog.setValue(0);
    }
    ~WorkProgress() { m_dialog.reset(); }
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    /// The callback the work calls: `done` of `total`; false once the user cancelled.
    std::function<bool(qint64, qint64)> callback()
    {
        return [this](qint64 done, qint64 total) {
            if (total > 0)
                m_dialog.setValue(int(done * 1000 / total));
            return !m_dialog.wasCanceled();
        };
    }
    QProgressDialog& dialog() { return m_dialog; }

private:
    QProgressDialog m_dialog;
};
