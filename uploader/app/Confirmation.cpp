/*
 * Asks a modal question and reports whether it was accepted; each other way of ending the dialog
 * counts as no.
 */
#include "Confirmation.h"

#include "CustomAlertDialog.h"

bool askConfirmation(const QString &message, const QString &positiveText, const QString &negativeText)
{
    CustomAlertDialog confirm;
    confirm.setMessage(message);
    confirm.setPositiveText(positiveText);
    confirm.setNegativeText(negativeText);
    // The size is measured after the texts are set, because it depends on them.
    confirm.adjustSize();
    confirm.setFixedSize(confirm.size());
    return confirm.exec() == QDialog::Accepted;
}
