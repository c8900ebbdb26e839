#pragma once
// The default-settings page: categories, adult flag, title header and
// footer and frame extraction that new content items take (saved by the
// left-hand button), and the HTML header and footer of descriptions in two
// editor views (saved by the right-hand button).

#include <QSharedPointer>
#include <QWidget>

class IKxControl;
class WebObject;
struct TextSetting;

namespace Ui {
class DefaultSetupView;
}

class DefaultSetupView : public QWidget {
    Q_OBJECT
public:
    explicit DefaultSetupView(QWidget *parent = nullptr);
    ~DefaultSetupView() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The site control through which the image dialog uploads; the shared
    // Tarvex control when none was set.
    void setSiteControl(QSharedPointer<IKxControl> control) { siteControl = control; }
    // The delay between onVisible and the editors' refill (1000 ms).
    void setEditorRefillDelay(int milliseconds) { refillDelayMs = milliseconds; }

    WebObject *headerObject() const { return headerWebObject; }
    WebObject *footerObject() const { return footerWebObject; }

signals:
    // Emitted by the main window whenever the page has slid into view.
    void fireVisible();

public slots:
    void onVisible();
    void onButtonContentDefaultSaveClicked();
    void onButtonContentDefaultCateAndTitleSaveClicked();
    void onButtonContentCateAndTitleReset();
    void onButtonContentDefaultReset();
    void onOpenContentHeaderImageUpload();
    void onOpenContentFooterImageUpload();

private:
    void loadSettings();
    void onMainCategoryChanged(const QString &mainName);
    void applyAdultLock(const QString &mainName);
    void insertUploadedImages(WebObject *object);
    void refillEditor(WebObject *object, const TextSetting &stored);
    void onEditorAttached(WebObject *object, const TextSetting &stored);

    Ui::DefaultSetupView *ui;
    WebObject *headerWebObject = nullptr;
    WebObject *footerWebObject = nullptr;
    QSharedPointer<IKxControl> siteControl;
    int refillDelayMs = 1000;
    bool refilled = false; // the editors were refilled since the page was built
};
