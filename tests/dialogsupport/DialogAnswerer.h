#pragma once
// Answers modal dialogs in tests, so that no test hangs on exec(). Queue one
// answer per expected dialog before the code under test opens it; while the
// dialog's own event loop runs, the answerer finds it (the active modal
// widget, or a visible modal top-level QDialog), records its message and
// performs the answer. A dialog that cannot be answered as asked (no such
// button, button hidden or disabled) is rejected so the test goes on, and
// the failure is recorded in errors().

#include <QDialogButtonBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QDialog;

namespace dialogsupport {

class DialogAnswerer : public QObject {
    Q_OBJECT
public:
    // `timeoutMs`: how long each queued answer waits for its dialog to appear.
    explicit DialogAnswerer(int timeoutMs = 10000, QObject *parent = nullptr);
    ~DialogAnswerer() override;

    // Press the button with this object name or text ("positiveButton", "확인").
    void pressButton(const QString &objectNameOrText);
    // Press the button of this role: a QDialogButtonBox's or QMessageBox's
    // button, or for an alert dialog AcceptRole = "positiveButton" and
    // RejectRole = "negativeButton".
    void pressRole(QDialogButtonBox::ButtonRole role);
    void accept();
    void reject();
    // Anything else: the action gets the dialog while it runs modally and
    // must close it (or queue nothing more and let the test close it).
    void answerWith(std::function<void(QDialog *dialog)> action);

    // Answer only dialogs of this class (metaObject()->className(), e.g.
    // "CustomAlertDialog"), for tests that drive an outer dialog themselves
    // while an alert opens on top of it. Empty: any dialog.
    void setTargetClass(const QString &className) { targetClass = className; }

    // Messages of the dialogs answered so far, in order: an alert dialog's
    // "alertLabel", a QMessageBox's text, or else the first visible non-empty
    // label.
    QStringList messages() const { return seenMessages; }
    // Class names (metaObject()->className()) of the dialogs answered.
    QStringList dialogClasses() const { return seenClasses; }
    QStringList errors() const { return failures; }
    int answeredCount() const { return seenMessages.size(); }
    int pendingCount() const { return queue.size(); }
    // Spins the event loop until `count` dialogs have been answered or the
    // time runs out; returns whether they were.
    bool waitForAnswered(int count, int timeoutMs = 10000);

    // The message text of a dialog, as recorded by messages().
    static QString messageOf(QDialog *dialog);
    // The modal dialog shown now (of that class, when one is given): the
    // active modal widget, else a visible modal top-level dialog, else a
    // visible top-level alert dialog. Null when there is none.
    static QDialog *currentModalDialog(const QString &className = QString());

private:
    void enqueue(std::function<void(QDialog *)> action);
    void poll();

    struct Pending {
        std::function<void(QDialog *)> action;
        qint64 deadline = 0;
    };
    QList<Pending> queue;
    QTimer timer;
    int timeout;
    QString targetClass;
    QStringList seenMessages;
    QStringList seenClasses;
    QStringList failures;
};

} // namespace dialogsupport
