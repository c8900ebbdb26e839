/*
 * Creates an empty page with an object name that style sheets can select.
 */
#include "DefaultSetupView.h"

DefaultSetupView::DefaultSetupView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DefaultSetupView"));
}
