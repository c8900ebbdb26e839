/*
 * Turns a jsoncpp value into compact text by walking it depth first. writeJsonLine starts with an
 * empty string that writeValue appends to, calling itself for array elements and object members.
 * String values and member names both go through writeQuoted, so a line feed inside either cannot
 * break the line.
 */
#include "JsonLine.h"

#include <cstdio>

namespace {

void writeQuoted(std::string &out, const std::string &text)
{
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned char>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void writeValue(std::string &out, const Json::Value &value)
{
    switch (value.type()) {
    case Json::nullValue: out += "null"; break;
    case Json::intValue: out += std::to_string(value.asLargestInt()); break;
    case Json::uintValue: out += std::to_string(value.asLargestUInt()); break;
    case Json::realValue: {
        char number[32];
        // Seventeen significant digits let a finite double be read back exactly; 0.1 is written as
        // 0.10000000000000001.
        std::snprintf(number, sizeof number, "%.17g", value.asDouble());
        out += number;
        break;
    }
    case Json::stringValue: {
        // Taking both ends keeps a zero byte inside the string from cutting it short.
        const char *begin = nullptr, *end = nullptr;
        value.getString(&begin, &end);
        writeQuoted(out, std::string(begin, end));
        break;
    }
    case Json::booleanValue: out += value.asBool() ? "true" : "false"; break;
    case Json::arrayValue: {
        out += '[';
        for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
            if (i)
                out += ',';
            writeValue(out, value[i]);
        }
        out += ']';
        break;
    }
    case Json::objectValue: {
        out += '{';
        bool first = true;
        // jsoncpp keeps members sorted by the bytes of their names.
        for (const std::string &name : value.getMemberNames()) {
            if (!first)
                out += ',';
            first = false;
            writeQuoted(out, name);
            out += ':';
            writeValue(out, value[name]);
        }
        out += '}';
        break;
    }
    }
}

} // namespace

std::string writeJsonLine(const Json::Value &value)
{
    std::string out;
    writeValue(out, value);
    out += '\n';
    return out;
}
