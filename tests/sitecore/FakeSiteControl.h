#pragma once
// A site control for tests: records the folder walk's calls and answers the
// pure operations with fixed values.

#include "IKxControl.h"

#include <QObject>
#include <QStringList>

class FakeSiteControl : public QObject, public IKxControl {
    Q_OBJECT
    Q_INTERFACES(IKxControl)
public:
    explicit FakeSiteControl(const QString &address = QStringLiteral("http://127.0.0.1/"),
                             QObject *parent = nullptr)
        : QObject(parent), address(address) {}

    bool initUploadControl() override { return false; }
    bool login(const QString &, const QString &, QString &, QString &) override { return false; }
    bool registerContent(QSharedPointer<CONTENT_DATA>) override { return false; }
    QString siteName() override { return QStringLiteral("Fake"); }
    QString siteUrl() override { return address; }
    QString uploadImage(const QString &) override { return QString(); }

    // "file <root>|<path>" and "sub <root>|<path>", in call order.
    void addUploadFile(const QString &rootPath, const QFileInfo &file) override
    {
        walk << QStringLiteral("file %1|%2").arg(rootPath, file.absoluteFilePath());
    }
    void onSubfolder(const QString &rootPath, const QString &folderPath) override
    {
        walk << QStringLiteral("sub %1|%2").arg(rootPath, folderPath);
    }

    bool isControlLoaded() const { return controlLoaded; }

    QString address;
    QStringList walk;
};
