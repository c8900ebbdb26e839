#pragma once
// The object that an editor page finds as "webObj" on its web channel.
// The program replaces the page's content (editorDataChanged) and inserts
// into it (insertEditorDataChanged) through replaceContent and
// insertContent, which clean the HTML first: what they pass on came from
// description files, site replies and stored settings, and the page runs
// signed in. The page calls openPhotoUpload when the seller asks to add
// pictures, which asks for one image dialog at a time.

#include <QObject>
#include <QString>

class WebObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString editorData READ getEditorData WRITE setEditorData NOTIFY editorDataChanged)
    Q_PROPERTY(QString insertEditorData READ getInsertEditorData WRITE setInsertEditorData
                   NOTIFY insertEditorDataChanged)
public:
    explicit WebObject(QObject *parent = nullptr);

    // True once a page's web channel client has taken this object (again
    // after the object was published afresh).
    bool isPageAttached() const { return pageAttached; }

    // Not reachable from the page (neither slots nor invokable).
    void replaceContent(const QString &html);
    void insertContent(const QString &html);

    QString getEditorData() const { return editorData; }
    void setEditorData(const QString &data);
    QString getInsertEditorData() const { return insertEditorData; }
    void setInsertEditorData(const QString &data);

signals:
    void editorDataChanged(QString data1);
    void insertEditorDataChanged(QString data2);
    void fireOpenImageUploadWindow();
    // A page took the object; anything emitted before it did was lost.
    // Delivered through the event loop, after the page has got its answer.
    void firePageAttached();

public slots:
    void openPhotoUpload();

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    bool pageAttached = false;
    bool photoUploadWanted = false; // an image dialog is asked for or open
    QString editorData;
    QString insertEditorData;
};
