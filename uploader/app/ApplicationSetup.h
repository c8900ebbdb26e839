#pragma once
// The pieces of the uploader's start that prepare the application: the
// WebEngine profile, the Korean Qt translation, the embedded fonts and the
// application style sheet.

#include <QString>
#include <QStringList>

class QTranslator;

// Appends "\n" and the whole resource file, read as UTF-8, to `sheet`. A file
// that cannot be opened adds only the "\n". Returns true.
bool appendStyleSheetFile(QString &sheet, const QString &path);

// The nine style sheets of the application style sheet, in their order.
QStringList applicationStyleSheetFiles();
// Their concatenation by appendStyleSheetFile, starting from empty text.
QString buildApplicationStyleSheet();

// Disk cache under the cache folder, persistent cookies, the web settings
// of every view. Returns the cache path.
QString configureWebEngineProfile();

// Loads "qt_ko" from "translations/qt_ko.qm" (current folder), then beside
// the program, then from the system's Qt translations. False when none loads.
bool loadKoreanTranslation(QTranslator &translator);

// Adds the three embedded fonts (Medium, Regular, Bold) and asks for full
// hinting of the application font.
void installEmbeddedFonts();
