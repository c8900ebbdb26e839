#pragma once
// Shared by the updater tests: the file helpers, the update server's
// manifest document, and the capture of log messages and message boxes.

#include "TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#ifdef UPDATER_TEST_HOOKS
#include "FailureNotifier.h"
#endif

namespace fixture {

using testfiles::md5;
using testfiles::readFile;
using testfiles::sha256;
using testfiles::writeFile;

// The manifest document with these "fileinfo" entries.
inline QByteArray manifest(const QJsonArray &entries)
{
    return QJsonDocument(QJsonObject{{"fileinfo", entries}}).toJson(QJsonDocument::Compact);
}

// Every log message of the process since the last clear().
inline QStringList &messages()
{
    static QStringList list;
    return list;
}

// True when a logged message starts with `prefix`.
inline bool logged(const QString &prefix)
{
    for (const QString &message : qAsConst(messages())) {
        if (message.startsWith(prefix))
            return true;
    }
    return false;
}

inline QtMessageHandler &previousMessageHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

inline void captureMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    messages().append(message);
    if (type == QtFatalMsg && previousMessageHandler())
        previousMessageHandler()(type, context, message);
}

#ifdef UPDATER_TEST_HOOKS
// Message boxes as "title|text", in order.
inline QStringList &boxes()
{
    static QStringList list;
    return list;
}

// Log messages and message boxes are recorded, never shown.
inline void recordMessagesAndBoxes()
{
    previousMessageHandler() = qInstallMessageHandler(captureMessages);
    failurenotifier::setRecorder([](const QString &title, const QString &text) { boxes() << title + "|" + text; });
}
#endif

} // namespace fixture
