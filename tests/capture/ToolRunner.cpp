/*
 * Copies the capture tool and its libraries into a temporary folder, then runs it there as a child
 * process and collects its output and exit state.
 */
#include "ToolRunner.h"

#include "DeliverableNames.h"

#include <QDir>
#include <QFile>

bool ToolRunner::prepare()
{
    const QDir delivery(DELIVERY_DIR);
    for (const char *name : {deliverable::CaptureTool, deliverable::CaptureLibrary, "libcaptureimaging.so"}) {
        const QString target = m_dir.filePath(name);
        // QFile::copy does not overwrite, so files already present are skipped and a second call
        // succeeds.
        if (!QFile::exists(target) && !QFile::copy(delivery.filePath(name), target))
            return false;
    }
    return true;
}

QString ToolRunner::program() const
{
    return m_dir.filePath(deliverable::CaptureTool);
}

ToolRun ToolRunner::run(const QStringList &arguments, const QProcessEnvironment &environment, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program(), arguments);
    ToolRun result;
    if (!process.waitForFinished(timeoutMs)) {
        // After a timeout the second wait lets the killed process end before its remaining output
        // is read.
        process.kill();
        process.waitForFinished();
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.exitCode = process.exitCode();
    result.status = process.exitStatus();
    return result;
}
