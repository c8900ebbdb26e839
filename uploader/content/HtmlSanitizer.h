#pragma once
// Cleaning HTML that came from outside (a description file, a site's reply)
// before it reaches a page or a body sent to a site.
//
// The text is parsed as an HTML5 fragment in a <div> (gumbo), and the tree
// is written out again keeping only the elements and attributes of an
// allow-list: formatting, tables, lists, links and pictures with http, https
// or relative addresses, and inline styles of harmless properties. Scripts,
// styles, frames, objects, forms, <svg>/<math>, comments and every event
// handler are dropped; an element that is not on the list gives up its tag
// but keeps its (cleaned) content. Text without any markup comes back as it
// was, byte for byte.

#include <QString>

namespace htmlsanitizer {

// More possible start tags than this and the text is not parsed (the
// parser's work grows with the square of the nesting): it is returned as
// escaped text instead.
constexpr int MaxTags = 10000;

QString clean(const QString &html);

} // namespace htmlsanitizer
