// Shows the default-settings page or the content detail editor with one
// sample item on its own, styled as in the uploader, against the host that
// config.ini beside the program names (tools/screenshot-editor.sh points it
// at the stand-in site). For looking at the pages under a window manager.
//
//   editor-preview default|detail
#include "ApplicationSetup.h"
#include "ContentData.h"
#include "ContentDetailEditor.h"
#include "DefaultSetupView.h"
#include "kxControlFactory.h"
#include "ImplementationConfig.h"

#include <QApplication>
#include <QStandardItemModel>

int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication::setOrganizationName(QStringLiteral("Tarvex"));
    QApplication::setApplicationName(QStringLiteral("yomdar"));
    QApplication app(argc, argv);
    const QString which = app.arguments().value(1, QStringLiteral("default"));
    configureWebEngineProfile();
    installEmbeddedFonts();
    app.setStyleSheet(buildApplicationStyleSheet());

    QStandardItemModel model;
    auto record = QSharedPointer<CONTENT_DATA>::create();
    record->title = QStringLiteral("[영화] 미리보기 항목 제목 1080p");
    record->body = QStringLiteral("<p>미리보기 설명입니다. <b>굵은 글씨</b>와 <a href=\"https://example.invalid/\">링크</a>.</p>");
    record->mainCateName = QStringLiteral("영화");
    QStandardItem *item = record->takeItem();
    item->setData(QVariant::fromValue(record), ContentDataRole);
    model.appendRow(item);

    QWidget *page = nullptr;
    if (which == QLatin1String("detail")) {
        auto *editor = new ContentDetailEditor;
        editor->setSiteControl(kxControlFactory::instance()->tarvexControl());
        editor->watchModel(&model);
        editor->setItem(item);
        page = editor;
    } else {
        auto *settings = new DefaultSetupView;
        settings->setSiteControl(kxControlFactory::instance()->tarvexControl());
        emit settings->fireVisible();
        page = settings;
    }
    page->setWindowTitle(QStringLiteral("Editor preview"));
    page->show();
    const int status = app.exec();
    delete page;
    return status;
}
