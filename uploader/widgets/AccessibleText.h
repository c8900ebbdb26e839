#pragma once
// The uploader's style sheets replace the texts of many buttons by pictures
// (qproperty-text: ""). Screen readers and desktop automation still need a
// name: the widget's text is kept as its accessible name before the style
// sheet blanks it.

class QWidget;

namespace accessibletext {

// Every button and label below `root` (and `root` itself) that has a text and
// no accessible name gets its text as accessible name.
void keepTextsAsAccessibleNames(QWidget *root);

} // namespace accessibletext
