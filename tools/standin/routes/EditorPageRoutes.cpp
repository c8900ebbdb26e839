// The Tarvex description editor page: an editable area that talks to the
// program through the web channel object "webObj". The program replaces its
// content (editorDataChanged), inserts into it at the caret
// (insertEditorDataChanged), reads it back with getEditorData(), and opens
// its image dialog when the page's picture button calls openPhotoUpload().
#include "StandinRoutes.h"

#include <QFile>
#include <QWebChannel>

namespace {

const char EditorPage[] = R"html(<!DOCTYPE html>
<html lang="ko">
<head>
<meta charset="utf-8">
<title>게시물 편집기</title>
<script src="/html/contents/qwebchannel.js"></script>
<style>
  html, body { margin: 0; height: 100%; font-family: "WebSubsetFont", "Noto Sans CJK KR", sans-serif; font-size: 13px; }
  body { display: flex; flex-direction: column; background: #FFFFFF; }
  #toolbar { display: flex; gap: 4px; padding: 4px 6px; border-bottom: 1px solid #DDE2EA; background: #F8FAFD; }
  #toolbar button { font: inherit; padding: 2px 8px; border: 1px solid #C5CBD6; border-radius: 3px; background: #FFFFFF; color: #272C36; }
  #editor { flex: 1; overflow: auto; padding: 8px 10px; outline: none; color: #272C36; }
  #editor img { max-width: 100%; }
</style>
</head>
<body>
<div id="toolbar" role="toolbar" aria-label="편집 도구">
  <button type="button" data-command="bold" aria-label="굵게"><b>B</b></button>
  <button type="button" data-command="italic" aria-label="기울임"><i>I</i></button>
  <button type="button" data-command="underline" aria-label="밑줄"><u>U</u></button>
  <button type="button" id="photoButton">사진 추가</button>
</div>
<div id="editor" contenteditable="true" role="textbox" aria-multiline="true" aria-label="게시물 내용"></div>
<script>
var editor = document.getElementById('editor');
var savedRange = null;
var webObj = null;
document.execCommand('defaultParagraphSeparator', false, 'p');

// Where an insertion goes: the caret inside the editor, else the end.
document.addEventListener('selectionchange', function () {
  var selection = window.getSelection();
  if (selection.rangeCount && editor.contains(selection.getRangeAt(0).commonAncestorContainer))
    savedRange = selection.getRangeAt(0).cloneRange();
});

function setEditorData(html) {
  editor.innerHTML = html;
  savedRange = null;
}

function insertEditorData(html) {
  if (savedRange && editor.contains(savedRange.commonAncestorContainer)) {
    var fragment = savedRange.createContextualFragment(html);
    savedRange.deleteContents();
    savedRange.insertNode(fragment);
    savedRange = null;
  } else {
    editor.insertAdjacentHTML('beforeend', html);
  }
}

function getEditorData() {
  return editor.innerHTML;
}

// Links in a description are text here, not a way out of the editor.
editor.addEventListener('click', function (event) {
  if (event.target.closest && event.target.closest('a'))
    event.preventDefault();
});

Array.prototype.forEach.call(document.querySelectorAll('[data-command]'), function (button) {
  button.addEventListener('mousedown', function (event) { event.preventDefault(); });
  button.addEventListener('click', function () { document.execCommand(button.dataset.command); });
});
document.getElementById('photoButton').addEventListener('click', function () {
  if (webObj)
    webObj.openPhotoUpload();
});

if (typeof qt !== 'undefined' && qt.webChannelTransport) {
  new QWebChannel(qt.webChannelTransport, function (channel) {
    webObj = channel.objects.webObj;
    webObj.editorDataChanged.connect(setEditorData);
    webObj.insertEditorDataChanged.connect(insertEditorData);
  });
}
</script>
</body>
</html>
)html";

} // namespace

STANDIN_ROUTES(tarvexEditorPage)
{
    // The script is a resource of the channel library, which registers its
    // resources when it is loaded: this use keeps the library linked in.
    Q_UNUSED(QWebChannel::staticMetaObject.className());
    server.route("GET", "/html/contents/uploadEditor.html",
                 fakehttp::Reply::text(QByteArray(EditorPage), 200, "text/html; charset=utf-8"));
    // The web channel's client script, as the channel library ships it.
    server.route("GET", "/html/contents/qwebchannel.js", [](const fakehttp::Request &) {
        QFile script(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (!script.open(QIODevice::ReadOnly))
            return fakehttp::Reply::text("qwebchannel.js is not available\n", 500);
        return fakehttp::Reply::text(script.readAll(), 200, "application/javascript; charset=utf-8");
    });
}
