#pragma once
// Runs a copy of the capture tool, with its libraries, from a folder of its
// own, so crash reports and other files it leaves stay in that folder.

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

struct ToolRun {
    QByteArray out;
    QByteArray err;
    int exitCode = 0;
    QProcess::ExitStatus status = QProcess::NormalExit;
};

class ToolRunner {
public:
    // Copies the tool and its libraries out of the delivery folder.
    bool prepare();
    QString folder() const { return m_dir.path(); }
    QString program() const;

    ToolRun run(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                int timeoutMs = 60000) const;

private:
    QTemporaryDir m_dir;
};
