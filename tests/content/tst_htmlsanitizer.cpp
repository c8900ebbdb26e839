// Cleaning outside HTML: hostile markup of the usual filter-evasion lists
// loses everything that can act, formatting and the site controls' own
// fragments come through unchanged, plain text stays byte for byte.
#include "HtmlSanitizer.h"

#include <QElapsedTimer>
#include <QtTest>

using htmlsanitizer::clean;

// Passes HTML to htmlsanitizer::clean and compares the result as exact text. One table pairs
// hostile markup with what must be left of it, and two more hold input that must come back
// unchanged. The last two tests generate their input to check that cleaning is stable and its work
// bounded. Stability means that clean(clean(x)) equals clean(x): output that a second pass would
// alter could also be read by a browser in another way than intended.
class HtmlSanitizerTest : public QObject {
    Q_OBJECT

private slots:
    // The rows show three outcomes: an element stays but loses an attribute (img), an element goes
    // while its text stays (details), or an element goes with all it contains (script, svg,
    // textarea).
    void hostileMarkupLosesWhatCanAct_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("cleaned");
        // Scripts, and the ways of hiding a script address.
        QTest::newRow("script") << "<script>alert(1)</script>설명" << "설명";
        QTest::newRow("script src, upper case") << "<SCRIPT SRC=http://x.test/x.js></SCRIPT>끝" << "끝";
        QTest::newRow("img javascript src") << "<IMG SRC=\"javascript:alert('XSS');\">" << "<img>";
        QTest::newRow("mixed-case scheme") << "<IMG SRC=JaVaScRiPt:alert('XSS')>" << "<img>";
        // The references decode to "javascript:alert('XSS')", beginning with &#106; for j, so the
        // scheme has to be judged on the decoded value.
        QTest::newRow("decimal entities") << "<IMG SRC=&#106;&#97;&#118;&#97;&#115;&#99;&#114;&#105;&#112;&#116;&#58;"
                                             "&#97;&#108;&#101;&#114;&#116;&#40;&#39;&#88;&#83;&#83;&#39;&#41;>"
                                          << "<img>";
        // HTML decodes numeric references without a semicolon and with leading zeros too:
        // &#0000106 is still 106, the letter j.
        QTest::newRow("padded entities") << "<IMG SRC=&#0000106&#0000097&#0000118&#0000097&#0000115&#0000099&#0000114"
                                            "&#0000105&#0000112&#0000116&#0000058&#0000097&#0000108&#0000101>"
                                         << "<img>";
        QTest::newRow("hex entities") << "<IMG SRC=&#x6A&#x61&#x76&#x61&#x73&#x63&#x72&#x69&#x70&#x74&#x3A&#x61>"
                                      << "<img>";
        // URL parsers drop tabs and newlines, so a browser reads "jav", tab, "ascript:" as
        // "javascript:". The check has to see it the same way.
        QTest::newRow("tab inside") << "<IMG SRC=\"jav\tascript:alert('XSS');\">" << "<img>";
        QTest::newRow("encoded tab") << "<IMG SRC=\"jav&#x09;ascript:alert('XSS');\">" << "<img>";
        QTest::newRow("encoded newline") << "<IMG SRC=\"jav&#x0A;ascript:alert('XSS');\">" << "<img>";
        // Control characters and spaces ahead of an address are stripped by URL parsers and must
        // not hide the scheme.
        QTest::newRow("leading control") << "<IMG SRC=\" &#14;  javascript:alert('XSS');\">" << "<img>";
        QTest::newRow("leading space") << "<a href=\"  javascript:alert(1)\">x</a>" << "<a>x</a>";
        // &Tab; and &colon; are named references; a check that knew just the numeric ones would
        // find no scheme here.
        QTest::newRow("named entities") << "<a href=\"java&Tab;script&colon;alert(1)\">x</a>" << "<a>x</a>";
        QTest::newRow("data address") << "<a href=\"data:text/html;base64,PHNjcmlwdD4=\">x</a>" << "<a>x</a>";
        QTest::newRow("vbscript address") << "<a HREF=\"VBScript:msgbox(1)\">x</a>" << "<a>x</a>";
        // The scheme "x" means nothing, yet the address goes: a scheme has to be one that is
        // allowed, not merely one that is not forbidden.
        QTest::newRow("unknown scheme") << "<img src=x:alert(1) onerror=eval(src)>" << "<img>";
        // Event handlers, however spelt.
        QTest::newRow("onerror") << "<img src=x onerror=\"fetch('/www/SellerUpload/upload_action',{method:'POST'})\">"
                                 << "<img src=\"x\">";
        // src=x has no scheme, so it counts as a relative address and stays, written back in
        // quotes. Handler names are matched whatever their case.
        QTest::newRow("mixed-case handler") << "<img src=x ONERROR=alert(1) OnLoad=alert(2)>" << "<img src=\"x\">";
        // References are not decoded in attribute names, so this is an odd unknown name rather
        // than onerror, and it goes as such.
        QTest::newRow("entity in attribute name") << "<img src=x o&#110;error=alert(1)>" << "<img src=\"x\">";
        // The value decodes to a" onerror="alert(1). Its quotes must be written as &quot; again,
        // or the first would end alt and turn onerror into a real attribute.
        QTest::newRow("quotes in attribute value")
            << "<img src=\"x\" alt=\"a&quot; onerror=&quot;alert(1)\">"
            << "<img src=\"x\" alt=\"a&quot; onerror=&quot;alert(1)\">";
        QTest::newRow("custom element") << "<xss onpointerover=alert(1)>글</xss>" << "글";
        QTest::newRow("details ontoggle") << "<details open ontoggle=alert(1)>글</details>" << "글";
        // Browsers expose elements by id or name as properties of the page, so such a name could
        // take the place of an object the page's scripts expect.
        QTest::newRow("names that clobber") << "<a id=\"webObj\" name=\"getEditorData\" class=\"btn\">x</a>" << "<a>x</a>";
        // _top would let the link replace the whole page. The target _blank is kept, as the
        // "links" row further down shows.
        QTest::newRow("target of another frame") << "<a href=\"http://x.test/\" target=\"_top\">x</a>"
                                                 << "<a href=\"http://x.test/\">x</a>";
        // Broken and nested markup.
        QTest::newRow("broken quotes") << "<img \"\"\"><script>alert(1)</script>\">" << "<img>\"&gt;";
        // The first < is text, as no tag name follows it. The script element then swallows
        // everything up to </script>, and the rest, /script>, is text again.
        QTest::newRow("nested script tags") << "<<script>script>alert(1)//<</script>/script>" << "&lt;/script&gt;";
        // Cutting out <script> as a piece of text would join the halves into a working tag. Parsed
        // properly, the first tag is named scr<script, is unknown and goes, and what follows is
        // text.
        QTest::newRow("split script tag") << "<scr<script>ipt>alert(1)</scr</script>ipt>" << "ipt&gt;alert(1)ipt&gt;";
        // Elements still open at the end are closed in the output, innermost first, so they cannot
        // format what a page puts after them.
        QTest::newRow("unclosed tags") << "<b>굵게 <i>기울임" << "<b>굵게 <i>기울임</i></b>";
        QTest::newRow("tag cut at the end") << "설명<img src=x onerror=alert(1) " << "설명";
        // A < at the very end is escaped, unlike the ones in the plain text rows, because text
        // placed after it could complete a tag.
        QTest::newRow("lone < at the end") << "설명 <" << "설명 &lt;";
        QTest::newRow("svg onload") << "<svg/onload=alert(1)>앞" << "";
        // Parsing rules change inside svg and math, where the same characters can be raw text or
        // live elements. The whole subtree goes, and the text after the end tag stays.
        QTest::newRow("style inside svg")
            << "<svg><p><style><img src=x onerror=alert(1)></style></svg>뒤" << "뒤";
        QTest::newRow("math mtext") << "<math><mtext><table><mglyph><style><img src=x onerror=alert(1)>" << "";
        QTest::newRow("math href") << "<math><mi xlink:href=\"data:x,<script>alert(1)</script>\">m</mi></math>" << "";
        // With scripting on, a browser ends noscript at the first </noscript>, even within the
        // quotes, and the img becomes live; with scripting off all of it is one title. The empty
        // result leaves neither reading anything to act on.
        QTest::newRow("noscript") << "<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\">" << "";
        QTest::newRow("comment") << "<p>a</p><!--<img src=x onerror=alert(1)>--><p>b" << "<p>a</p><p>b</p>";
        QTest::newRow("conditional comment") << "<!--[if gte IE 4]><SCRIPT>alert(1);</SCRIPT><![endif]-->" << "";
        QTest::newRow("textarea and title") << "<textarea><script>1</script></textarea><title><img src=x></title>" << "";
        // plaintext has no end tag: whatever follows belongs to it, and so goes with it.
        QTest::newRow("plaintext") << "<plaintext><img src=x onerror=alert(1)>" << "";
        // Frames, plug-ins, forms, the head's elements.
        QTest::newRow("iframe") << "<iframe src=\"javascript:alert(1)\"></iframe><frameset><frame src=x>" << "";
        QTest::newRow("object and embed") << "<object data=\"x.swf\"><param name=a></object><embed src=\"x.swf\">" << "";
        // The form's loose text stays, but button and option labels go with their controls.
        QTest::newRow("form") << "<form action=\"/www/SellerUpload/upload_action\"><input name=a><button>보내기</button>"
                                 "<select><option>1</select>설명</form>"
                              << "설명";
        QTest::newRow("meta refresh") << "<meta http-equiv=\"refresh\" content=\"0;url=javascript:alert(1)\">" << "";
        // A base element would change where the page's relative addresses lead.
        QTest::newRow("base and link") << "<base href=\"javascript:alert(1)//\"><link rel=stylesheet href=\"http://x/x.css\">"
                                       << "";
        QTest::newRow("style element") << "<style>@import 'http://x.test/x.css';</style>글" << "글";
        // Styles that load or run something.
        QTest::newRow("url in style") << "<div style=\"background-image: url(javascript:alert(1))\">x</div>"
                                      << "<div>x</div>";
        QTest::newRow("expression") << "<div style=\"width: expression(alert(1))\">x</div>" << "<div>x</div>";
        // Declarations are judged one by one, so the neighbours of a bad one stay. When none is
        // left, the style attribute goes as well, as in the rows above.
        QTest::newRow("some declarations go") << "<div style=\"color: red; background: url(x); font-size: 12px\">x</div>"
                                              << "<div style=\"color: red; font-size: 12px\">x</div>";
        // "\72 ed" is just CSS for red and "\75rl(x)" for url(x). Both go: a value with an escape
        // in it is dropped, not decoded.
        QTest::newRow("escape in value") << "<div style=\"color:\\72 ed; width: \\75rl(x)\">x</div>" << "<div>x</div>";
        // Here the HTML references are decoded first, which gives url(x), and the style check sees
        // that text.
        QTest::newRow("entity-encoded url") << "<div style=\"width: u&#114;l&#40;x)\">x</div>" << "<div>x</div>";
        QTest::newRow("binding") << "<p style=\"-moz-binding:url(x.xml#x); behavior:url(x.htc)\">x</p>" << "<p>x</p>";
        // The comment must neither hide the property name after it nor appear in the output.
        QTest::newRow("comment hides a property") << "<p style=\"color:red;/**/behavior:url(x)\">x</p>"
                                                  << "<p style=\"color:red\">x</p>";
        // A fixed element could be laid over the page's own controls; top and z-index are dropped
        // along with position.
        QTest::newRow("position over the page") << "<div style=\"position:fixed; top:0; z-index:9\">x</div>"
                                                << "<div>x</div>";
        QTest::newRow("import in value") << "<p style=\"color: @import x\">x</p>" << "<p>x</p>";
        // A background attribute loads an address, so it goes even with a harmless value. The
        // tbody and the end tags are added by the parser.
        QTest::newRow("table background") << "<table background=\"javascript:alert(1)\"><tr><td background=x>칸"
                                          << "<table><tbody><tr><td>칸</td></tr></tbody></table>";
    }

    void hostileMarkupLosesWhatCanAct()
    {
        QFETCH(QString, html);
        QFETCH(QString, cleaned);
        QCOMPARE(clean(html), cleaned);
        // What comes out is read back as written: cleaning it changes nothing.
        QCOMPARE(clean(cleaned), cleaned);
    }

    void formattingAndOwnFragmentsComeThrough_data()
    {
        // The single column is both input and expected output, so a row has to be written just as
        // the cleaner writes: double quotes, &amp; in addresses, tbody in tables, end tags in
        // place.
        QTest::addColumn<QString>("html");
        QTest::newRow("paragraphs and breaks") << "<p>첫 줄<br>둘째 줄</p><p><b>굵게</b> <i>기울임</i> <u>밑줄</u> "
                                                  "<strong>강조</strong> <em>기울임</em> <s>취소</s></p>";
        QTest::newRow("font") << "<font color=\"#ff0000\" face=\"굴림\" size=\"4\">빨강</font>";
        // The semicolon in 'a;b' is part of a quoted font name; splitting the style there would
        // tear the declaration apart.
        QTest::newRow("inline styles")
            << "<span style=\"color: rgb(255, 0, 0); font-size: 14px; font-weight: bold;\">스타일</span>"
               "<p style=\"text-align: center; margin: 0 auto; padding: 2px 4px; border: 1px solid #ccc;\">가운데</p>"
               "<span style=\"font-family: &quot;맑은 고딕&quot;, 'a;b', sans-serif; background-color: #ff0\">글꼴</span>";
        QTest::newRow("table") << "<table border=\"1\" cellpadding=\"2\" width=\"100%\"><tbody><tr>"
                                  "<td colspan=\"2\" bgcolor=\"#eeeeee\" align=\"center\">칸</td></tr></tbody></table>";
        QTest::newRow("lists") << "<ul><li>하나</li><li>둘</li></ul><ol start=\"3\"><li>셋</li></ol>";
        // The scheme is matched whatever its case, but the address is not rewritten. Relative
        // addresses and #top have no scheme and pass.
        QTest::newRow("links") << "<a href=\"https://example.test/page?a=1&amp;b=2\" target=\"_blank\">링크</a> "
                                  "<a href=\"HTTP://EXAMPLE.TEST/\">큰 글자</a> <a href=\"/board/1\">상대</a> "
                                  "<a href=\"#top\">위로</a>";
        QTest::newRow("pictures") << "<img src=\"http://img.example.test/a.jpg\" width=\"640\" height=\"480\" alt=\"사진\">"
                                     "<img src=\"//img.example.test/b.png\">";
        QTest::newRow("headings and rules") << "<h2>제목</h2><blockquote>인용</blockquote><hr><div>a&nbsp;&nbsp;b</div>";
        QTest::newRow("text with entities") << "<p>Tom &amp; Jerry &lt;3 \"인용\" 100% a+b=c</p>";
        // The fragments the site controls make from their image replies.
        QTest::newRow("tarvex fragment")
            << "<div style=\"padding:5px;\"><img width=\"100%\" title=\"사진 &quot;1&quot;.png\" "
               "src=\"https://img.example/a.png?x=1&amp;y=2\"></div>";
        QTest::newRow("tarvex relative fragment")
            << "<div style=\"padding:5px;\"><img width=\"100%\" title=\"a.jpg\" src=\"/upload/a.png?x=1&amp;y=2\"></div>";
        // The title decodes to x"><script>1</script>.jpg. It is harmless as an attribute value and
        // must come out with its quote and angle brackets still encoded.
        QTest::newRow("tarvex escaped title")
            << "<div style=\"padding:5px;\"><img width=\"100%\" title=\"x&quot;&gt;&lt;script&gt;1&lt;/script&gt;.jpg\" "
               "src=\"http://img.example/a.jpg?x=1&amp;y=&quot;2&quot;\"></div>";
        QTest::newRow("docapi fragment")
            << "<div style=\"padding:5px;\"><img src=\"https://img.test/사진.png?a=1&amp;b=&quot;2\"></div>";
        // width and height stand before src here and after it in the "pictures" row: attributes
        // keep the order in which they came.
        QTest::newRow("morlith fragment") << "<img width=\"640\" height=\"480\" src=\"https://img.test/사진.jpg?x=1&amp;y=2\">";
        QTest::newRow("joined fragments")
            << "<img width=\"1\" height=\"2\" src=\"http://i.test/a.jpg\"><br><img width=\"3\" height=\"4\" "
               "src=\"http://i.test/b.jpg\">";
    }

    void formattingAndOwnFragmentsComeThrough()
    {
        QFETCH(QString, html);
        QCOMPARE(clean(html), html);
    }

    void plainTextStaysByteForByte_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("korean") << "여름 이야기";
        // An HTML parser turns \r\n into \n, so text without markup must not take that way.
        QTest::newRow("windows lines") << "첫 줄\r\n둘째 줄\r\n\r\n";
        // No tag occurs here, so the text is not treated as HTML: a bare & is not escaped, and
        // entities already present are not decoded.
        QTest::newRow("ampersands and entities") << "Tom & Jerry &amp; co &lt;script&gt; &#60;b&#62;";
        // A tag name starts with an ASCII letter, so a < before a space, digit, sign or Korean
        // letter opens nothing.
        QTest::newRow("comparisons") << "a < b, 3 <4, <= > 1 <- 2 <가>";
        QTest::newRow("signs") << "100% a+b=c \"인용\" 'x' \t탭";
        // The literal is split because \xa0b would be read as one longer hex escape. The character
        // stays as it is and does not become &nbsp;.
        QTest::newRow("no-break space") << QString::fromUtf8("a\xc2\xa0" "b");
        QTest::newRow("empty") << "";
    }

    void plainTextStaysByteForByte()
    {
        QFETCH(QString, text);
        QCOMPARE(clean(text), text);
    }

    // Random soups of markup pieces: what comes out is a fixed point of the
    // cleaning (nothing in it would be dropped, moved or escaped again), so
    // no written form is read back as something else.
    void randomMarkupCleansToAFixedPoint()
    {
        // Whole tags are rare here on purpose of variety: brackets, quotes and names are separate
        // pieces, so they also combine into cut, nested and misquoted markup.
        const QStringList pieces{
            "<", ">", "/", "\"", "'", "=", " ", "&", "#", ";", "&#x6A;", "&lt;", "<!--", "-->", "<![CDATA[", "]]>",
            "script", "svg", "math", "img", "a", "p", "b", "table", "tr", "td", "style", "noscript", "textarea",
            "iframe", "template", "select", "option", "src", "href", "onerror", "title", "javascript:", "http://x/",
            "url(", ")", "color:red", "\\", "\t", "\n", "x", "가", QString(QChar(0x00a0)), "mglyph", "mtext",
            "foreignObject", "font", "face", "xmp", "plaintext", "form", "input", "li", "!", "?", "html", "body"};
        // The fixed start value gives the same soups on every run, so a failure can be repeated.
        quint32 state = 20261229;
        // A linear congruential generator; the unsigned arithmetic wraps at 2^32, which is its
        // modulus.
        const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
        for (int round = 0; round < 20000; ++round) {
            QString html;
            // The low bits of such a generator repeat after few steps, so eight of them are
            // dropped. The count runs from 0 to 39, and an empty soup is possible.
            for (int count = (next() >> 8) % 40; count > 0; --count)
                html += pieces.at(int((next() >> 8) % quint32(pieces.size())));
            const QString once = clean(html);
            // The message holds the input and the first result, enough to turn a failing round
            // into a row of its own.
            QVERIFY2(clean(once) == once, qPrintable(html + QStringLiteral(" -> ") + once));
        }
    }

    // The parser's work grows with the square of the nesting: past the bound
    // the text is not parsed but escaped, and deep nesting below it is
    // cleaned at once without running out of stack.
    void nestingIsBounded()
    {
        // One tag more than the bound even before the img is added, so this text must not reach
        // the parser.
        const QString tooMany = QStringLiteral("<div>").repeated(htmlsanitizer::MaxTags + 1)
                                + QStringLiteral("<img src=x onerror=alert(1)>");
        QElapsedTimer clock;
        clock.start();
        const QString escaped = clean(tooMany);
        QVERIFY(!escaped.contains(QLatin1Char('<')));
        // Past the bound nothing is lost: the reader sees the whole markup as text.
        QCOMPARE(escaped, tooMany.toHtmlEscaped());

        const int depth = htmlsanitizer::MaxTags;
        // Exactly MaxTags tags are still parsed, so the bound itself is allowed. The missing end
        // tags appear in the output, one for each span.
        const QString deep = QStringLiteral("<span>").repeated(depth) + QStringLiteral("글");
        QCOMPARE(clean(deep), deep + QStringLiteral("</span>").repeated(depth));
        // The clock has been running since before the first call, so the limit of five seconds
        // covers both inputs together.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }
};

// Runs without an application object, so clean() has to work with none present.
QTEST_APPLESS_MAIN(HtmlSanitizerTest)
#include "tst_htmlsanitizer.moc"
