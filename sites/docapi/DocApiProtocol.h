#pragma once
// The operations that the Quenby and Zandora controls share: both sites
// speak one web-service protocol and differ only in their hosts, their
// login fields and the parts of an image upload.

#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

class IKxControl;
class QMimeDatabase;
struct CONTENT_DATA;

namespace docapi {

// Posts the site's login form to the secure host. True when the site
// accepted it, with the nickname set; otherwise false with the message set.
bool login(IKxControl &control, const char *secureHostKey, const QUrlQuery &form,
           QString &nickname, QString &message);

// Registers one item on the main host and hands it to the upload client
// (UpLoad with the reply's user, pass value, "0" and board number). The
// control has checked that the item is there, that a file list can carry its
// paths (filelist::acceptForFileList) and that its upload client is ready
// (IKxControl::uploadClientReady). The entries of a folder item's files
// are collected in `uploadList` through the control's addUploadFile. A
// refusal is shown with showAlert.
bool registerContent(IKxControl &control, QStringList &uploadList,
                     const QSharedPointer<CONTENT_DATA> &content, const char *hostKey);

// The parts of an image upload besides the file.
struct ImageUploadOptions {
    const char *hostKey = nullptr;
    bool sendUserId = false;     // a "userid" part between "method" and the file
    QString userId;
    bool logReply = false;       // a debug line with every reply
};

// Uploads one description image and returns its editor fragment, "" on
// failure; every call ends with a 200 ms pause.
QString uploadImage(IKxControl &control, const QMimeDatabase &mimeDatabase,
                    const QString &imagePath, const ImageUploadOptions &options);

// Pause after each image upload.
constexpr int ImageUploadPauseMs = 200;

} // namespace docapi
