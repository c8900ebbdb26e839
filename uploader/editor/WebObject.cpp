#include "WebObject.h"

#include "HtmlSanitizer.h"

#include <QMetaMethod>
#include <QPointer>

WebObject::WebObject(QObject *parent) : QObject(parent) {}

// The channel connects to the notify signals of an object's properties when
// a page's client takes the object; that is the first moment a page can
// receive editorDataChanged.
void WebObject::connectNotify(const QMetaMethod &signal)
{
    if (pageAttached || signal != QMetaMethod::fromSignal(&WebObject::editorDataChanged))
        return;
    pageAttached = true;
    QMetaObject::invokeMethod(this, &WebObject::firePageAttached, Qt::QueuedConnection);
}

// The channel lets go of the object when it is published afresh for a new
// page; that page's client then attaches anew.
void WebObject::disconnectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&WebObject::editorDataChanged))
        pageAttached = false;
}

void WebObject::replaceContent(const QString &html)
{
    emit editorDataChanged(htmlsanitizer::clean(html));
}

void WebObject::insertContent(const QString &html)
{
    emit insertEditorDataChanged(htmlsanitizer::clean(html));
}

void WebObject::setEditorData(const QString &data)
{
    if (data == editorData)
        return;
    editorData = data;
    emit editorDataChanged(data);
}

void WebObject::setInsertEditorData(const QString &data)
{
    if (data == insertEditorData)
        return;
    insertEditorData = data;
    emit insertEditorDataChanged(data);
}

void WebObject::openPhotoUpload()
{
    // The receivers run the image dialog modally. It opens from the event
    // loop, not inside the page's call: the web engine holds back the page's
    // further calls while one of them is being handled, and would hand them
    // all over, one dialog each, once it closed. Calls that come while a
    // dialog is asked for or open are dropped.
    if (photoUploadWanted)
        return;
    photoUploadWanted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            QPointer<WebObject> alive(this);
            emit fireOpenImageUploadWindow();
            if (alive)
                photoUploadWanted = false;
        },
        Qt::QueuedConnection);
}
