// The capture tool's JSON line: the stock compact writer's layout, with
// non-ASCII bytes written unchanged.

#include "JsonLine.h"

#include <json/json.h>

#include <QtTest>

#include <memory>

namespace {
// Checks writeJsonLine byte for byte, trailing newline included. One table parses JSON text with
// jsoncpp and compares the written line with a fixed one, a second compares it with
// Json::FastWriter on the same value, and the last test builds its object in code. A parse error
// only logs a warning and the value still goes on to the comparison, so look for that warning
// first when a row fails.
Json::Value parse(const QByteArray &text)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.constData(), text.constData() + text.size(), &value, &errors))
        qWarning("parse error: %s", errors.c_str());
    return value;
}
} // namespace

class JsonLineTest : public QObject {
    Q_OBJECT
private slots:
    void writesLine_data();
    void writesLine();
    void matchesStockWriterOnAscii_data();
    void matchesStockWriterOnAscii();
    void toolResultWithKoreanPaths();
};

void JsonLineTest::writesLine_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("members in byte order") << QByteArray(R"({"y_count":3,"code":"SUCESS","image":""})")
                                           << QByteArray("{\"code\":\"SUCESS\",\"image\":\"\",\"y_count\":3}\n");
    // Byte order puts B (0x42) before a (0x61) and b (0x62), so the input order b, B, a must come
    // out as B, a, b.
    QTest::newRow("upper case before lower case") << QByteArray(R"({"b":1,"B":2,"a":3})")
                                                  << QByteArray("{\"B\":2,\"a\":3,\"b\":1}\n");
    // The raw literal's two backslashes parse to one, which the writer must double again; the four
    // in the expected literal are two bytes.
    QTest::newRow("backslash doubled") << QByteArray(R"({"video_file":"C:\\v\\a.mp4"})")
                                       << QByteArray("{\"video_file\":\"C:\\\\v\\\\a.mp4\"}\n");
    QTest::newRow("quote escaped") << QByteArray(R"(["say \"hi\""])") << QByteArray("[\"say \\\"hi\\\"\"]\n");
    QTest::newRow("named control characters") << QByteArray(R"(["\b\f\n\r\t"])")
                                              << QByteArray("[\"\\b\\f\\n\\r\\t\"]\n");
    // The input spells the escape as 1f and the line must say 1F, so the hex case comes from the
    // writer and not from the input.
    QTest::newRow("other control characters in upper-case hex") << QByteArray(R"(["\u0001\u001f"])")
                                                                << QByteArray("[\"\\u0001\\u001F\"]\n");
    QTest::newRow("Korean bytes unchanged") << QByteArray("{\"out_dir\":\"/자료/출력\"}")
                                            << QByteArray("{\"out_dir\":\"/자료/출력\"}\n");
    QTest::newRow("slash and DEL unchanged") << QByteArray("[\"a/b\x7f\"]") << QByteArray("[\"a/b\x7f\"]\n");
    QTest::newRow("negative and nested") << QByteArray(R"({"x":[-1,{"k":true}],"n":null})")
                                         << QByteArray("{\"n\":null,\"x\":[-1,{\"k\":true}]}\n");
}

void JsonLineTest::writesLine()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, line);
    QCOMPARE(QByteArray::fromStdString(writeJsonLine(parse(input))), line);
}

// The rows stay within ASCII because the two writers are meant to agree only there; writesLine
// covers Korean text with fixed lines instead.
void JsonLineTest::matchesStockWriterOnAscii_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("failure") << QByteArray(R"({"code":"ERROR_ARG"})");
    // The raw text yields a backslash, a quote and a tab inside strings, plus a negative number,
    // so the comparison covers escaping too.
    QTest::newRow("success") << QByteArray(R"({"code":"SUCESS","image":"out/img123.jpg","out_dir":"out",)"
                                           R"("temp_dir":"t\\x","video_file":"v\"q\t.mp4","x_count":1,"y_count":-3})");
    QTest::newRow("empty object") << QByteArray("{}");
}

void JsonLineTest::matchesStockWriterOnAscii()
{
    QFETCH(QByteArray, input);
    const Json::Value value = parse(input);
    Json::FastWriter stock;
    QCOMPARE(QByteArray::fromStdString(writeJsonLine(value)), QByteArray::fromStdString(stock.write(value)));
}

void JsonLineTest::toolResultWithKoreanPaths()
{
    Json::Value result(Json::objectValue);
    result["code"] = "SUCESS";
    result["image"] = "/자료/출력/img77.jpg";
    result["video_file"] = "/자료/여름 휴가.mp4";
    result["x_count"] = 1;
    result["y_count"] = 3;
    QCOMPARE(QByteArray::fromStdString(writeJsonLine(result)),
             QByteArray("{\"code\":\"SUCESS\",\"image\":\"/자료/출력/img77.jpg\",\"video_file\":\"/자료/여름 휴가.mp4\","
                        "\"x_count\":1,\"y_count\":3}\n"));
}

QTEST_GUILESS_MAIN(JsonLineTest)
#include "tst_capture_jsonline.moc"
