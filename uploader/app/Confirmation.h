#pragma once
// A question in the frameless alert dialog with a positive and a negative
// button, fixed to its adjusted size and run modally.

#include <QString>

// True when the user pressed the positive button.
bool askConfirmation(const QString &message, const QString &positiveText, const QString &negativeText);
