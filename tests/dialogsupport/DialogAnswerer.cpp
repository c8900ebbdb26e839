/*
 * Works through a queue of answers from a timer, which keeps firing inside the event loop that a
 * dialog's exec() runs. On each tick poll() looks for a dialog; when there is one, it takes the
 * first answer, records the message and class name, and runs the answer's action. Answers are used
 * strictly in the order queued, one per dialog found. An answer whose dialog does not appear in
 * time is dropped and noted as a failure, so the later ones still get their turn.
 */
#include "DialogAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace dialogsupport {
namespace {

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Accepts null, so the result of a lookup can be passed in directly.
bool usable(QAbstractButton *button)
{
    return button && button->isVisible() && button->isEnabled();
}

// Object names are tried on all buttons before any text, so a caption cannot win over another
// button's name. The mnemonic marker is removed before comparing: "&OK" is found as "OK".
QAbstractButton *buttonByNameOrText(QDialog *dialog, const QString &wanted)
{
    const auto buttons = dialog->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons)
        if (button->objectName() == wanted)
            return button;
    for (QAbstractButton *button : buttons)
        if (button->text().remove(QLatin1Char('&')) == wanted)
            return button;
    return nullptr;
}

QAbstractButton *buttonByRole(QDialog *dialog, QDialogButtonBox::ButtonRole role)
{
    // A message box is decided here alone and never reaches the alert names below. The cast works
    // because both Qt classes number their button roles alike.
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        for (QAbstractButton *button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::ButtonRole(role))
                return button;
        return nullptr;
    }
    for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>())
        for (QAbstractButton *button : box->buttons())
            if (box->buttonRole(button) == role)
                return button;
    // The alert dialog names its two buttons instead of using a button box.
    if (role == QDialogButtonBox::AcceptRole)
        return dialog->findChild<QAbstractButton *>(QStringLiteral("positiveButton"));
    if (role == QDialogButtonBox::RejectRole)
        return dialog->findChild<QAbstractButton *>(QStringLiteral("negativeButton"));
    return nullptr;
}

} // namespace

DialogAnswerer::DialogAnswerer(int timeoutMs, QObject *parent) : QObject(parent), timeout(timeoutMs)
{
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, &DialogAnswerer::poll);
}

DialogAnswerer::~DialogAnswerer() = default;

void DialogAnswerer::pressButton(const QString &objectNameOrText)
{
    // The name is captured by value and the button looked up only when the action runs, since the
    // dialog usually does not exist yet at this point.
    enqueue([this, objectNameOrText](QDialog *dialog) {
        QAbstractButton *button = buttonByNameOrText(dialog, objectNameOrText);
        if (!usable(button)) {
            failures << QStringLiteral("no visible, enabled button \"%1\"").arg(objectNameOrText);
            // Rejecting ends the dialog's exec(), so a missing button costs a recorded failure and
            // not a hanging test.
            dialog->reject();
            return;
        }
        button->click();
    });
}

void DialogAnswerer::pressRole(QDialogButtonBox::ButtonRole role)
{
    enqueue([this, role](QDialog *dialog) {
        QAbstractButton *button = buttonByRole(dialog, role);
        if (!usable(button)) {
            failures << QStringLiteral("no visible, enabled button of role %1").arg(int(role));
            dialog->reject();
            return;
        }
        button->click();
    });
}

void DialogAnswerer::accept()
{
    enqueue([](QDialog *dialog) { dialog->accept(); });
}

void DialogAnswerer::reject()
{
    enqueue([](QDialog *dialog) { dialog->reject(); });
}

void DialogAnswerer::answerWith(std::function<void(QDialog *)> action)
{
    enqueue(std::move(action));
}

void DialogAnswerer::enqueue(std::function<void(QDialog *)> action)
{
    Pending pending;
    pending.action = std::move(action);
    queue.append(pending);
    if (!timer.isActive())
        timer.start();
}

// The count is the total since construction, not since this call: after two answered dialogs,
// waiting for the next one takes a count of 3.
bool DialogAnswerer::waitForAnswered(int count, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (answeredCount() < count && elapsed.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return answeredCount() >= count;
}

QDialog *DialogAnswerer::currentModalDialog(const QString &className)
{
    const auto matches = [&className](QDialog *dialog) {
        // The class name must match exactly, so a subclass of the target is passed over.
        return dialog && dialog->isVisible()
               && (className.isEmpty() || className == QLatin1String(dialog->metaObject()->className()));
    };
    auto *active = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (matches(active))
        return active;
    QDialog *alert = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (!matches(dialog))
            continue;
        if (dialog->isModal() || dialog->windowModality() != Qt::NonModal)
            return dialog;
        // A non-modal alert is only remembered, because a modal dialog later in the list takes
        // precedence.
        if (!alert && dialog->inherits("CustomAlertDialog"))
            alert = dialog;
    }
    return alert;
}

QString DialogAnswerer::messageOf(QDialog *dialog)
{
    if (!dialog)
        return QString();
    // This label is used even when it is hidden or empty, whereas the general search at the end
    // skips such labels.
    if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("alertLabel")))
        return label->text();
    if (auto *box = qobject_cast<QMessageBox *>(dialog))
        return box->text();
    for (QLabel *label : dialog->findChildren<QLabel *>())
        if (label->isVisible() && !label->text().isEmpty())
            return label->text();
    return QString();
}

void DialogAnswerer::poll()
{
    if (queue.isEmpty()) {
        timer.stop();
        return;
    }
    Pending &next = queue.first();
    // The wait starts when an answer reaches the front, not when it is queued. With a timeout of
    // 10000 ms, the second of two answers gets its own ten seconds after the first is done.
    if (next.deadline == 0)
        next.deadline = now() + timeout;

    QDialog *dialog = currentModalDialog(targetClass);
    if (!dialog) {
        if (now() > next.deadline) {
            failures << QStringLiteral("no modal dialog appeared within %1 ms").arg(timeout);
            queue.removeFirst();
        }
        return;
    }
    // Copied out and removed before the action runs, because an action may queue further answers
    // and so change the list that `next` refers to. The message and class are also read first, as
    // the action normally closes the dialog.
    const Pending pending = queue.takeFirst();
    seenMessages << messageOf(dialog);
    seenClasses << QString::fromLatin1(dialog->metaObject()->className());
    pending.action(dialog);
    if (queue.isEmpty())
        timer.stop();
}

} // namespace dialogsupport
