#include "WebObject.h"

WebObject::WebObject(QObject *parent) : QObject(parent) {}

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
