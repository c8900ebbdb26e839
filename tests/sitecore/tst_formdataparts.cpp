// Multipart parts whose names reach a form server whole: quotes, "\" and
// line breaks in a file name neither cut the name nor start a header.
#include "FakeHttpServer.h"
#include "FormDataParts.h"
#include "HttpHelpers.h"

#include <QBuffer>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QtTest>

// The first test compares the header bytes alone, and the second posts a real request to see what
// a decoder makes of them. A change to the escaping has to satisfy both.
class FormDataPartsTest : public QObject {
    Q_OBJECT
private slots:
    void dispositions()
    {
        QCOMPARE(formDataDisposition(QStringLiteral("method")), QByteArray("form-data; name=\"method\""));
        QCOMPARE(formDataDisposition(QStringLiteral("up_file"), QStringLiteral("a.png")),
                 QByteArray("form-data; name=\"up_file\"; filename=\"a.png\""));
        // Quotes and backslashes gain a backslash, while CR and LF become %0D and %0A. So a"b\c
        // followed by a line break turns into a\"b\\c%0D%0A.
        QCOMPARE(formDataDisposition(QStringLiteral("f"), QStringLiteral("a\"b\\c\r\nd.png")),
                 QByteArray("form-data; name=\"f\"; filename=\"a\\\"b\\\\c%0D%0Ad.png\""));
        // The filename parameter depends on whether the argument is passed, not on its content. An
        // empty name still marks the part as a file.
        QCOMPARE(formDataDisposition(QStringLiteral("f"), QString()),
                 QByteArray("form-data; name=\"f\"; filename=\"\""));
    }

    // What the server's form decoder reads back for each file name.
    void fileNamesReachTheServerWhole_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("received");
        QTest::newRow("plain Korean") << "사진 1.png" << "사진 1.png";
        // Left unescaped, the first quote would end the file name and the rest would be read as a
        // second name parameter.
        QTest::newRow("quote") << "a\"; name=\"x.png" << "a\"; name=\"x.png";
        QTest::newRow("backslash path") << "C:\\사진\\a.png" << "C:\\사진\\a.png";
        // An unescaped backslash at the end would escape the closing quote and leave the file name
        // open.
        QTest::newRow("trailing backslash") << "name\\" << "name\\";
        // The decoder undoes backslash escapes but not percent codes, so this is the one row whose
        // received name differs from the one sent.
        QTest::newRow("line break and a header")
            << "a\r\nContent-Type: text/html\r\n\r\nb.png" << "a%0D%0AContent-Type: text/html%0D%0A%0D%0Ab.png";
    }
    void fileNamesReachTheServerWhole()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, received);
        fakehttp::Server server;
        QVERIFY(server.start());
        server.route("POST", "/up", fakehttp::Reply::text("ok"));

        auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        // The multipart owns the buffer, so the data lasts as long as the body that reads from it.
        // setData() must come before open(), because QBuffer ignores it on an open buffer.
        auto *body = new QBuffer(multipart);
        body->setData("IMAGE");
        QVERIFY(body->open(QIODevice::ReadOnly));
        multipart->append(formDataTextPart(QStringLiteral("method"), "imageUpload"));
        multipart->append(formDataFilePart(QStringLiteral("up_file"), fileName, "image/png", body));
        QNetworkAccessManager manager;
        QCOMPARE(httpPostMultipart(&manager, QUrl(server.url("/up")), multipart, QString(), false, QString()),
                 QStringLiteral("ok"));

        const QList<fakehttp::MultipartPart> parts = server.lastRequest().multipartParts();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].body, QByteArray("imageUpload"));
        const fakehttp::MultipartPart &file = parts[1];
        QCOMPARE(file.name, QByteArray("up_file"));
        QCOMPARE(QString::fromUtf8(file.fileName), received);
        // Just the disposition and the content type may be present. A third header would mean that
        // a line break in the file name had started one.
        QCOMPARE(file.headers.size(), 2);
        QCOMPARE(file.contentType, QByteArray("image/png"));
        QCOMPARE(file.body, QByteArray("IMAGE"));
    }
};

// Nothing here needs a window, so the test runs with a QCoreApplication and without a display.
QTEST_GUILESS_MAIN(FormDataPartsTest)
#include "tst_formdataparts.moc"
