/*
 * Takes an id and password, logs in through the control from kxControlFactory and reports success
 * with onLoginResult. The constructor fills the form from QSettings; a click, Return in the
 * password field and the timer started by the first showEvent all lead to onLoginButtonClicked.
 * That slot stores the form's choices, checks for empty fields and waits for the login's answer
 * with the controls disabled.
 */
#include "SiteLoginWidget.h"

#include "CredentialCipher.h"
#include "CustomAlertDialog.h"
#include "StoredPasswordKey.h"
#include "kxControlFactory.h"
#include "ui_SiteLoginWidget.h"

#include <QScopeGuard>
#include <QSettings>
#include <QShowEvent>
#include <QTimer>

namespace {
// The automatic login happens only at the first login page of the process.
bool firstLoginPageShown = false;

const char *FrameStyle =
    "#siteLoginFrame { border: none; background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
    "stop:0 #2D435E, stop:1 #051C2E); }";
} // namespace

SiteLoginWidget::SiteLoginWidget(QWidget *parent) : QWidget(parent), ui(new Ui::SiteLoginWidget)
{
    ui->setupUi(this);
    autoLogin = false;
    ui->siteLoginFrame->setStyleSheet(QString::fromLatin1(FrameStyle));
    // Done before the connections below, so the restored ticks do not set each other off.
    restoreLogin();

    connect(ui->buttonLogin, &QPushButton::clicked, this, &SiteLoginWidget::onLoginButtonClicked);
    // Together with the next connection this keeps one rule: staying logged in implies remembering
    // the id. Ticking the first ticks the second, and unticking the second unticks the first; each
    // handler reacts to one state, so they cannot loop.
    connect(ui->checkBoxAutoLogin, &QCheckBox::stateChanged, this, [this](int state) {
        if (state == Qt::Checked)
            ui->checkboxLoginSave->setChecked(true);
    });
    connect(ui->checkboxLoginSave, &QCheckBox::stateChanged, this, [this](int state) {
        if (state == Qt::Unchecked)
            ui->checkBoxAutoLogin->setChecked(false);
    });
    connect(ui->userPasswordEdit, &QLineEdit::returnPressed, this, &SiteLoginWidget::onLoginButtonClicked);
}

SiteLoginWidget::~SiteLoginWidget() { delete ui; }

void SiteLoginWidget::restoreLogin()
{
    ui->siteComboBox->hide();
    QSettings settings;
    autoLogin = settings.value(QStringLiteral("auto_login"), false).toBool();
    ui->checkBoxAutoLogin->setChecked(autoLogin);
    const bool rememberId = settings.value(QStringLiteral("user_id_memorys"), false).toBool();
    ui->checkboxLoginSave->setChecked(rememberId);
    if (!rememberId)
        return;
    ui->userIdEdit->setText(settings.value(QStringLiteral("user_id")).toString());
    if (!autoLogin)
        return;
    // The password is filled in just for the automatic login, though it is also stored when only
    // the id is to be remembered.
    const QString stored = settings.value(QStringLiteral("user_pw")).toString();
    if (!stored.isEmpty()) {
        CredentialCipher cipher(storedPasswordKey());
        ui->userPasswordEdit->setText(cipher.decryptToString(stored));
    }
}

void SiteLoginWidget::setControlsEnabled(bool enabled)
{
    for (QWidget *control : {static_cast<QWidget *>(ui->buttonLogin), static_cast<QWidget *>(ui->userIdEdit),
                             static_cast<QWidget *>(ui->userPasswordEdit),
                             static_cast<QWidget *>(ui->checkBoxAutoLogin),
                             static_cast<QWidget *>(ui->checkboxLoginSave)})
        control->setEnabled(enabled);
}

void SiteLoginWidget::showMessage(const QString &message)
{
    CustomAlertDialog alert;
    alert.setMessage(message);
    alert.hideNegativeButton();
    alert.adjustSize();
    alert.setFixedSize(alert.size());
    alert.exec();
}

void SiteLoginWidget::onLoginButtonClicked()
{
    // The login waits for the site in a local event loop: the disabled
    // controls keep a second attempt from starting meanwhile.
    if (!ui->buttonLogin->isEnabled())
        return;
    setControlsEnabled(false);
    // After an alert the typing goes on in the field to correct; the field
    // is disabled while the alert is open, so its focus is set afterwards.
    QWidget *fieldToCorrect = nullptr;
    // Runs on each way out, the early return for empty fields included. fieldToCorrect is captured
    // by reference because it is set later, and it is declared first so that it outlives the
    // guard.
    const auto enableAgain = qScopeGuard([this, &fieldToCorrect] {
        setControlsEnabled(true);
        if (fieldToCorrect)
            fieldToCorrect->setFocus(Qt::OtherFocusReason);
    });

    const QString id = ui->userIdEdit->text().simplified();
    const QString password = ui->userPasswordEdit->text().simplified();
    const bool rememberId = ui->checkboxLoginSave->isChecked();
    const bool stayLoggedIn = ui->checkBoxAutoLogin->isChecked();

    {
        // Stored before the attempt, so the choices survive a failed login. The block ends the
        // QSettings object, which writes its changes out, before the login waits. An empty
        // password field leaves the stored password as it was.
        QSettings settings;
        if (rememberId) {
            settings.setValue(QStringLiteral("user_id"), id);
            if (!password.isEmpty()) {
                CredentialCipher cipher(storedPasswordKey());
                settings.setValue(QStringLiteral("user_pw"), cipher.encryptToString(password));
            }
        }
        settings.setValue(QStringLiteral("auto_login"), stayLoggedIn);
        settings.setValue(QStringLiteral("user_id_memorys"), rememberId);
    }

    if (id.isEmpty() || password.isEmpty()) {
        fieldToCorrect = id.isEmpty() ? ui->userIdEdit : ui->userPasswordEdit;
        showMessage(QStringLiteral("ID와 비밀번호를 다시 확인해 주세요."));
        return;
    }

    const QSharedPointer<IKxControl> control = kxControlFactory::instance()->tarvexControl();
    const QString siteSuffix = ui->siteComboBox->currentData(Qt::UserRole).toString().simplified();
    QString nickname;
    QString message;
    if (control->login(id + siteSuffix, password, nickname, message)) {
        control->syncCookiesToWebEngine();
        // Directly connected receivers run before the guard enables the controls again, so they
        // must not destroy this widget within the call.
        emit onLoginResult(nickname.isEmpty() ? id : nickname);
    } else {
        fieldToCorrect = ui->userPasswordEdit;
        showMessage(message);
    }
}

void SiteLoginWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (firstLoginPageShown)
        return;
    // Set even without automatic login, so a login page opened later in the process waits for the
    // user. The timer is bound to this widget and does not fire once it is destroyed.
    firstLoginPageShown = true;
    if (autoLogin)
        QTimer::singleShot(AutoLoginDelayMs, this, &SiteLoginWidget::onLoginButtonClicked);
}
