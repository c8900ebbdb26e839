#pragma once
// Shows a title in a label shortened at the right end to the label's width,
// with "..." in place of the ellipsis character. The label's accessible
// name keeps the whole title.

class QLabel;
class QString;

void showElidedTitle(QLabel *label, const QString &title);
