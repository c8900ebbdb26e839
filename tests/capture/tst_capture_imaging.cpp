// The capture library's image layer: UTF-8 text, Hangul through font
// fallback, JPEG files and canvas limits.

#include "Bitmap.h"
#include "ImagingSession.h"
#include "JpegCodec.h"
#include "TextRenderer.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace imaging;

namespace {

// Canvas size, colours and position are fixed, so two results made with the same font can differ
// only because of their text.
Bitmap textOn(const std::string &text, const Font &font)
{
    Bitmap bitmap(200, 80);
    bitmap.fill(kOpaqueWhite);
    drawString(bitmap, text, font, kOpaqueBlack, 5, 5);
    return bitmap;
}

int darkPixels(const Bitmap &bitmap)
{
    int dark = 0;
    // Looking at red alone is enough, because the tests draw black on white. Each comparison adds
    // 0 or 1.
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            dark += bitmap.pixel(x, y).r < 128;
    return dark;
}

bool samePixels(const Bitmap &a, const Bitmap &b)
{
    // The length comes from the first bitmap alone, so both must have the same dimensions, as the
    // results of textOn do.
    return std::equal(a.bits(), a.bits() + a.stride() * a.height(), b.bits());
}

} // namespace

// Qt Test runs the slots in the order of declaration, and that order matters:
// nothingWorksBeforeStart needs a stopped session and ends by starting the one that the later
// tests use. The decoding test comes earlier and works without a session.
class ImagingTest : public QObject {
    Q_OBJECT
private slots:
    void decodeUtf8_data();
    void decodeUtf8();
    void nothingWorksBeforeStart();
    void hangulInALatinFamily();
    void jpegRoundTrip();
    void canvasLimits();
    void cleanupTestCase() { ImagingSession::stop(); }
};

void ImagingTest::decodeUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QVector<uint>>("codePoints");
    QTest::newRow("ASCII") << QByteArray("ab") << QVector<uint>{'a', 'b'};
    QTest::newRow("Hangul") << QByteArray("가힣") << QVector<uint>{0xAC00, 0xD7A3};
    // The payload bits of the four bytes are 0, 0x1F, 0x18 and 0; shifted by 18, 12, 6 and 0 they
    // add up to 0x1F600.
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << QVector<uint>{0x1F600};
    // 0xB0 and 0xA1 are continuation bytes with no lead byte, so each becomes its own U+FFFD, and
    // decoding resumes at the 'z'.
    QTest::newRow("CP949 bytes") << QByteArray("\xB0\xA1z") << QVector<uint>{0xFFFD, 0xFFFD, 'z'};
    // In this row and the two below, the whole faulty sequence gives a single U+FFFD, not one per
    // byte. The last one would decode to U+D800, which UTF-8 does not allow.
    QTest::newRow("cut short") << QByteArray("\xEA\xB0") << QVector<uint>{0xFFFD};
    QTest::newRow("overlong") << QByteArray("\xC0\xAF") << QVector<uint>{0xFFFD};
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << QVector<uint>{0xFFFD};
}

void ImagingTest::decodeUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QVector<uint>, codePoints);
    const std::u32string decoded = imaging::decodeUtf8(bytes.toStdString());
    QCOMPARE(QVector<uint>(decoded.begin(), decoded.end()), codePoints);
}

void ImagingTest::nothingWorksBeforeStart()
{
    QVERIFY(!ImagingSession::isStarted());
    QVERIFY(imageEncoders().empty());
    Bitmap bitmap(10, 10);
    QVERIFY(!drawString(bitmap, "a", Font("Arial", 20), kOpaqueBlack, 0, 0));
    QTemporaryDir dir;
    QVERIFY(!saveImage(bitmap, dir.filePath("a.jpg").toStdString(), 1));
    std::string error;
    // Starts the session for the remaining tests; cleanupTestCase stops it.
    QVERIFY2(ImagingSession::start(&error), error.c_str());
}

void ImagingTest::hangulInALatinFamily()
{
    const Font font = Font::fromPoints("Arial", 16);
    const Bitmap ga = textOn("가", font), na = textOn("나", font), latin = textOn("A", font);
    // More than 20 dark pixels rules out a blank canvas, so something was drawn for the Hangul
    // text although the family is a Latin one.
    QVERIFY(darkPixels(ga) > 20);
    QVERIFY(darkPixels(latin) > 20);
    // Distinct glyphs, not the same missing-glyph box twice.
    QVERIFY(!samePixels(ga, na));
    // One bit per pixel: only the two colours appear.
    for (int y = 0; y < ga.height(); ++y)
        for (int x = 0; x < ga.width(); ++x)
            QVERIFY(ga.pixel(x, y).r == 0 || ga.pixel(x, y).r == 255);
    // Text outside the canvas is clipped, not written out of bounds.
    Bitmap small(8, 8);
    QVERIFY(drawString(small, "가나다라", Font("Arial", 40), kOpaqueBlack, -30, -20));
}

void ImagingTest::jpegRoundTrip()
{
    QTemporaryDir dir;
    Bitmap bitmap(64, 48);
    bitmap.fill({200, 30, 30, 255});
    const std::vector<EncoderInfo> encoders = imageEncoders();
    // Exactly one encoder is expected, which is why the test can use encoders[0] and treat its id
    // plus one as unknown further down.
    QCOMPARE(encoders.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(encoders[0].mimeType), QString("image/jpeg"));

    const std::string path = dir.filePath("a.jpg").toStdString();
    QVERIFY(saveImage(bitmap, path, encoders[0].id, 100));
    const Bitmap loaded = loadImage(path);
    QCOMPARE(loaded.width(), 64);
    QCOMPARE(loaded.height(), 48);
    // JPEG is lossy, so the colour is checked within a tolerance: red from 193 to 207 for the
    // original 200, green below 45 for the original 30.
    QVERIFY(std::abs(loaded.pixel(30, 20).r - 200) < 8 && loaded.pixel(30, 20).g < 45);

    // 20x15 has the same 4:3 proportions as the 64x48 original.
    const Bitmap thumbnail = loadThumbnail(path, 20, 15);
    QCOMPARE(thumbnail.width(), 20);
    QCOMPARE(thumbnail.height(), 15);

    // The failing cases: an unknown encoder id, a folder that does not exist, a missing file and,
    // below, a file with the right suffix but no JPEG data.
    QVERIFY(!saveImage(bitmap, path, encoders[0].id + 1));
    QVERIFY(!saveImage(bitmap, dir.filePath("missing/a.jpg").toStdString(), encoders[0].id));
    QVERIFY(!loadImage(dir.filePath("none.jpg").toStdString()).isValid());
    QFile notJpeg(dir.filePath("b.jpg"));
    QVERIFY(notJpeg.open(QIODevice::WriteOnly) && notJpeg.write("not a picture") > 0);
    // Closing flushes the text, so loadImage reads the actual bytes and not an empty file.
    notJpeg.close();
    QVERIFY(!loadImage(notJpeg.fileName().toStdString()).isValid());
}

void ImagingTest::canvasLimits()
{
    QVERIFY(Bitmap(700, 1299).isValid());
    QVERIFY(!Bitmap(0, 10).isValid());
    QVERIFY(!Bitmap(10, -1).isValid());
    // One past the limit on a single side, with the other side small, so the side length alone
    // causes the refusal.
    QVERIFY(!Bitmap(kMaxSide + 1, 10).isValid());
    QVERIFY(!Bitmap(40000, 40000).isValid()); // more pixels than allowed
    Bitmap canvas(10, 10);
    canvas.fill(kOpaqueWhite);
    Bitmap source(4, 4);
    source.fill(kOpaqueBlack);
    // The 4x4 source placed at 8,8 would cover 8 to 11 on both axes, but the canvas ends at 9. The
    // call still succeeds: pixel 9,9 turns black, while 7,7, just before the corner, stays white.
    QVERIFY(canvas.drawImage(source, 8, 8, 4, 4)); // partly outside
    QCOMPARE(canvas.pixel(9, 9).r, std::uint8_t(0));
    QCOMPARE(canvas.pixel(7, 7).r, std::uint8_t(255));
}

QTEST_GUILESS_MAIN(ImagingTest)
#include "tst_capture_imaging.moc"
