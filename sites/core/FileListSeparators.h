#pragma once
// The sites' file lists ("nfile_files", "rqdv_files") join the fields of an
// entry with "||" and the entries with "<>", with no escaping. A path that
// holds a separator would be read by the site as other fields or entries
// than the ones sent, naming files the user never chose.

#include <QString>

struct CONTENT_DATA;

namespace filelist {

extern const QString FieldSeparator; // "||"
extern const QString EntrySeparator; // "<>"

// Whether `value` reads back as one field of such a list: it holds no
// separator, and it neither begins nor ends with part of one, which would
// run into the separator beside it ("a|" + "||" reads as "a" + "|...").
bool fitsInFileList(const QString &value);

// The first path of the item that a file list cannot carry: the item's
// own path, the folder named as the entries' root, or one of its files'
// paths. Empty when every path fits.
QString firstUnlistablePath(const CONTENT_DATA &content, const QString &rootPath);

// Refuses an item whose paths a file list cannot carry: shows an alert that
// names the file and returns false, before anything is sent. True when the
// item may be registered.
bool acceptForFileList(const CONTENT_DATA &content, const QString &rootPath);

} // namespace filelist
