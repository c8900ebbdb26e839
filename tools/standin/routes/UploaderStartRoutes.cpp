// What the uploader reads before and beside the login: the update server's
// version document (nothing newer than the installed build, so the uploader
// starts normally), the seller banner of the side menu, the help page, and
// the notice page that the banner links to.
#include "StandinRoutes.h"

namespace {

// The origin is pasted into the href attribute without escaping, so it must hold no double quote
// and should not end in a slash.
QByteArray bannerPage(const QString &origin)
{
    // The first literal ends with the quote that opens href, and the last one starts with the rest
    // of the path. An origin of X thus gives href="X/html/contents/seller_notice.html".
    return QByteArray(R"(<!DOCTYPE html>
<html lang="ko"><head><meta charset="utf-8"><title>banner</title>
<style>
  html, body { margin: 0; padding: 0; background: transparent; overflow: hidden; }
  a { display: block; width: 241px; height: 177px; box-sizing: border-box; border-radius: 8px;
      padding: 22px 20px; text-decoration: none; color: #FFFFFF;
      background: linear-gradient(135deg, #00B0EA 0%, #4F7AFA 100%);
      font-family: "WebSubsetFont", "Noto Sans CJK KR", sans-serif; }
  .tag { font-size: 12px; opacity: 0.85; letter-spacing: 1px; }
  .title { font-size: 21px; font-weight: bold; margin-top: 10px; line-height: 1.3; }
  .more { font-size: 12px; margin-top: 16px; display: inline-block; padding: 4px 10px;
          border: 1px solid rgba(255,255,255,0.7); border-radius: 12px; }
</style></head>
<body><a id="notice" href=")") + origin.toUtf8() + QByteArray(R"(/html/contents/seller_notice.html" target="_blank">
  <div class="tag">SELLER NOTICE</div>
  <div class="title">판매자 정산 안내<br>이번 달 일정 확인</div>
  <div class="more">자세히 보기</div>
</a></body></html>
)");
}

// Both texts go in as markup, unescaped, and the title is used twice, as page title and as
// heading. Starting from a QByteArray is what lets + join plain char pointers.
QByteArray simplePage(const char *title, const char *body)
{
    return QByteArray("<!DOCTYPE html><html lang=\"ko\"><head><meta charset=\"utf-8\"><title>") + title
        + "</title></head><body style=\"font-family: sans-serif; margin: 40px;\"><h1>" + title + "</h1><p>"
        + body + "</p></body></html>\n";
}

} // namespace

STANDIN_ROUTES(uploaderStart)
{
    // The routes here are given finished replies instead of handlers, so the pages are built once,
    // at registration, and the banner keeps the origin it had then.
    server.route("GET", "/yomdar/version.json",
                 fakehttp::Reply::json(R"({"install_version":"1.0.0.0","update_version":"0","update_beta_version":"0"})"));
    server.route("GET", "/html/contents/seller_banner.php",
                 fakehttp::Reply::text(bannerPage(context.origin), 200, "text/html; charset=utf-8"));
    // This path is also written into the link in bannerPage; change both together.
    server.route("GET", "/html/contents/seller_notice.html",
                 fakehttp::Reply::text(simplePage("판매자 공지", "정산은 매월 10일에 진행됩니다."), 200,
                                       "text/html; charset=utf-8"));
    server.route("GET", "/html/upload/help_upload.html",
                 fakehttp::Reply::text(simplePage("업로더 도움말",
                                                  "로그인한 뒤 컨텐츠 등록 화면에서 파일이나 폴더를 추가하세요."),
                                       200, "text/html; charset=utf-8"));
}
