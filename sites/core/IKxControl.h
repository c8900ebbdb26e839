#pragma once
// The abstraction through which the programs talk to one file-sharing site.
// A site control derives from QObject first and IKxControl second, declares
// Q_INTERFACES(IKxControl) and fills in the pure operations. The interface
// owns what every site needs alike: the network manager of all the site's
// requests, the jar of its login cookies and the hidden host of its upload
// client.

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSharedPointer>
#include <QString>
#include <QtPlugin>
#include <functional>

#include "ClearCookie.h"
#include "UploadClientHost.h"

class QComboBox;
class QNetworkCookieJar;
struct CONTENT_DATA;

// Called once per listed item: (idx, state, title, code_cate2, d_cnt, expiredate).
using ContentListCallback =
    std::function<void(QString, int, QString, QString, int, int)>;

class IKxControl {
public:
    IKxControl();
    virtual ~IKxControl();

    IKxControl(const IKxControl &) = delete;
    IKxControl &operator=(const IKxControl &) = delete;

    // Walks a folder tree into upload entries (addUploadFile); `depth` is the
    // number of sub-folders that may still be entered, shared by the
    // sub-folders of one level in their order.
    virtual void collectFiles(const QString &path, int depth);
    virtual void reserved();
    // Shows that the site has no bump-up and returns false.
    virtual bool supportsBumpUp();
    virtual bool listContents(const QString &mainCate, const QString &subCate,
                              const QString &search, int limit, ContentListCallback callback);
    virtual bool bumpUp(const QString &idx, QString &message);

    virtual bool initUploadControl() = 0;
    virtual bool login(const QString &userId, const QString &password,
                       QString &nickname, QString &message) = 0;
    virtual bool registerContent(QSharedPointer<CONTENT_DATA> content) = 0;
    virtual QString siteName() = 0;
    virtual QString siteUrl() = 0;
    virtual QString uploadImage(const QString &imagePath) = 0;
    virtual void addUploadFile(const QString &rootPath, const QFileInfo &file) = 0;

    // Deletes every cookie of the jar.
    virtual void clearCookies();
    // Hook of the folder walk for each sub-folder that it enters.
    virtual void onSubfolder(const QString &rootPath, const QString &folderPath);
    // Copies the jar's cookies for siteUrl() into the default web-engine
    // profile's cookie store, waiting for each confirmation at most
    // cookieConfirmTimeoutMs.
    virtual void syncCookiesToWebEngine();
    virtual void fillMainCategories(QComboBox *combo);
    virtual void fillSubCategories(QComboBox *combo, const QString &mainCate);

    // Creates the upload client once; a failed attempt may be repeated.
    bool loadUploadControl(const QString &classId);

    QNetworkAccessManager *networkManager();
    QNetworkCookieJar *cookieJar();
    UploadClientHost *uploadControl();

    // Bound of each wait for the web engine's cookie confirmation.
    static constexpr int cookieConfirmTimeoutMs = 2000;

protected:
    // The guard of every registration: the files travel only through the
    // upload client, so without it a registration would leave an item on the
    // site that never gets its files. Creates the client when it is not there
    // yet; when it cannot be created, logs and shows that the site's upload
    // client is not installed (with siteName()) and returns false.
    bool uploadClientReady();

    // The recursive step of the folder walk.
    void scanFolder(const QString &rootPath, const QString &folderPath, int depth);

    QNetworkAccessManager manager;
    ClearCookie jar;
    UploadClientHost host;
    bool controlLoaded = false;

private:
    struct FolderWalkBounds;
    void scanFolder(const QString &rootPath, const QString &folderPath, int depth,
                    FolderWalkBounds &bounds);
};

#define IKxControl_iid "kxUpload.IKxControl"
Q_DECLARE_INTERFACE(IKxControl, IKxControl_iid)
