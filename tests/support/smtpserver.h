#pragma once

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

// Mail tests send to a real SMTP server on the loopback address: smtpserver.py (next to this
// file), started by the test and stopped when this object goes.

class SmtpServer final
{
public:
    SmtpServer(const QString& outFolder, const QStringList& options) : m_out(outFolder)
    {
        m_process.start(
            QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral(LUMIDEX_SOURCE_DIR) + u"/tests/support/smtpserver.py"_qs,
                        outFolder} +
                options);
        while (m_process.waitForReadyRead(10000)) {
            m_banner += m_process.readAllStandardOutput();
            if (m_banner.contains('\n'))
                break;
        }
        if (m_banner.startsWith("PORT "))
            m_port = m_banner.mid(5).trimmed().toInt();
    }
    ~SmtpServer()
    {
        m_process.closeWriteChannel(); // the server stops when its input ends
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    int port() const { return m_port; }
    /// Whether the server can run here (python3-aiosmtpd installed).
    static bool available()
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {u"-c"_qs, u"import aiosmtpd"_qs});
        return p.waitForFinished(30000) && p.exitCode() == 0;
    }
    QString error() { return QString::fromUtf8(m_process.readAllStandardError()); }

    // What the parser read from each delivered message, in order.
    QList<QJsonObject> messages() const
    {
        QList<QJsonObject> out;
        const QDir dir(m_out);
        for (const QString& name : dir.entryList({u"*.json"_qs}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::ReadOnly);
            out.append(QJsonDocument::fromJson(f.readAll()).object());
        }
        return out;
    }
    QByteArray raw(int index) const
    {
        QFile f(QDir(m_out).filePath(QStringLiteral("%1.eml").arg(index + 1, 3, 10, QChar(u'0'))));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private:
    QString m_out;
    QProcess m_process;
    QByteArray m_banner;
    int m_port = 0;
};
