#include "WebObject.h"

#include "HtmlSanitizer.h"

#include <QMetaMethod>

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
    emit fireOpenImageUploadWindow();
}
