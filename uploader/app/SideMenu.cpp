/*
 * Turns the menu's clicks into either a page request or an address opened in the system browser.
 * The three side buttons go through one QSignalMapper to onSideButtonClicked: 0 and 1 leave as
 * fireViwPageMoveAction, 2 opens the help page. The click itself does not change the buttons;
 * onViwPageMoved does, once it is told which page is shown. The banner is a separate web page
 * whose new-window addresses go to the browser too.
 */
#include "SideMenu.h"

#include "ImplementationConfig.h"
#include "MyWebenginePage.h"
#include "PictureButton.h"
#include "SharedUtilities.h"
#include "ui_SideMenu.h"

#include <QGridLayout>
#include <QSignalMapper>
#include <QWebEngineSettings>

SideMenu::SideMenu(QWidget *parent) : QFrame(parent), ui(new Ui::SideMenu)
{
    ui->setupUi(this);

    banner = new MyWebenginePage(ui->bannerWebview);
    banner->load(bannerUrl());
    ui->bannerWebview->setPage(banner);
    banner->setBackgroundColor(Qt::transparent);
    ui->bannerWebview->setContextMenuPolicy(Qt::NoContextMenu);
    ui->bannerWebview->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    ui->bannerWebview->setAcceptDrops(false);

    logoLayout = new QGridLayout(ui->logoWidget);
    logoButton = new PictureButton(ui->logoWidget);
    logoButton->setObjectName(QStringLiteral("logoButton"));
    logoLayout->addWidget(logoButton, 0, 0, Qt::AlignCenter);
    setButtonImage(logoButton, QStringLiteral(":/images/logo.png"), true);
    logoButton->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; margin: 0px; padding: 0px; padding-right: 15px; }"
        "QPushButton:pressed { background-color: transparent; }"
        "QPushButton:checked { background-color: transparent; }"));

    // Created without a parent, so the destructor has to delete it.
    mapper = new QSignalMapper;
    connect(banner, &MyWebenginePage::newPageUrlChanged, this,
            [](const QUrl &url) { MyWebenginePage::openInBrowser(url); });
    connect(mapper, &QSignalMapper::mappedInt, this, &SideMenu::onSideButtonClicked);
    const QList<QPair<QPushButton *, int>> buttons = {{ui->sideTapButtonUpload, 0},
                                                      {ui->sideTapButtonUploadDefaultSetup, 1},
                                                      {ui->sideTapButtonHelp, 2}};
    // The mapper replaces the sender by its number: a click on sideTapButtonHelp calls map(),
    // which emits mappedInt(2). qOverload picks the map() without arguments.
    for (const auto &entry : buttons) {
        connect(entry.first, &QPushButton::clicked, mapper, qOverload<>(&QSignalMapper::map));
        mapper->setMapping(entry.first, entry.second);
    }
    connect(logoButton, &QPushButton::clicked, this, [] { MyWebenginePage::openInBrowser(homeUrl()); });
}

SideMenu::~SideMenu()
{
    // The page goes before its view and the profile it was made in.
    delete banner;
    delete mapper;
    // The button and the layout belong to ui->logoWidget as well; a deleted child takes itself out
    // of its parent, so they are not deleted a second time with the widgets.
    delete logoButton;
    delete logoLayout;
    // Frees just the structure of pointers; the widgets in it are children and go with the QFrame.
    delete ui;
}

QUrl SideMenu::bannerUrl()
{
    return ImplementationConfig::instance().url(QLatin1String(ImplementationConfig::Tarvex),
                                                QStringLiteral("/html/contents/seller_banner.php"));
}

QUrl SideMenu::helpUrl()
{
    return ImplementationConfig::instance().url(QLatin1String(ImplementationConfig::Tarvex),
                                                QStringLiteral("/html/upload/help_upload.html"));
}

QUrl SideMenu::homeUrl()
{
    return ImplementationConfig::instance().url(QLatin1String(ImplementationConfig::Tarvex),
                                                QStringLiteral("/"));
}

void SideMenu::onSideButtonClicked(int index)
{
    if (index == 0 || index == 1)
        emit fireViwPageMoveAction(index);
    else if (index == 2)
        MyWebenginePage::openInBrowser(helpUrl());
}

void SideMenu::onViwPageMoved(int pageIndex)
{
    // The button of the shown page is disabled, so it cannot ask for that page again. Another
    // index leaves both buttons as they were.
    if (pageIndex == 0) {
        ui->sideTapButtonUpload->setEnabled(false);
        ui->sideTapButtonUploadDefaultSetup->setEnabled(true);
    } else if (pageIndex == 1) {
        ui->sideTapButtonUploadDefaultSetup->setEnabled(false);
        ui->sideTapButtonUpload->setEnabled(true);
    }
}
