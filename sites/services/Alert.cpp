/*
 * Shows a message in a modal one-button dialog and returns once it is closed.
 */
#include "SharedUtilities.h"

#include "CustomAlertDialog.h"

void showAlert(const QString &message)
{
    CustomAlertDialog dialog(nullptr);
    dialog.setMessage(message);
    dialog.hideNegativeButton();
    dialog.adjustSize();
    dialog.setFixedSize(dialog.size());
    dialog.exec();
}
