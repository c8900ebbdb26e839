#pragma once
// Compact JSON on one line, as the capture tool prints its result: members in
// byte order of their names, no white space, a line feed at the end. Strings
// escape the double quote, the backslash and control characters; every other
// byte, non-ASCII ones included, is written unchanged (the stock writer would
// turn those into \u escapes).

#include <json/value.h>

#include <string>

std::string writeJsonLine(const Json::Value &value);
