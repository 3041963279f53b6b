#include "engine/JsonText.h"

#include <algorithm>

namespace rb {

namespace {

// Finds the first place where arrays and objects nest deeper than the limit,
// outside strings. Returns the byte offset, or npos.
size_t FindTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return i;
    } else if (c == ']' || c == '}') {
      depth = std::max(0, depth - 1);
    }
  }
  return std::string_view::npos;
}

// nlohmann's messages start with "[json.exception.<kind>.<id>] "; the rest is for people.
std::string PlainMessage(const char* what) {
  std::string m = what;
  if (!m.empty() && m[0] == '[') {
    const size_t close = m.find("] ");
    if (close != std::string::npos) m = m.substr(close + 2);
  }
  // The parser quotes what it last read, which for a binary file is not text.
  for (char& c : m) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f) c = '?';
  }
  return m;
}

}  // namespace

std::string JsonTextError::Describe() const {
  const std::string what = (kind == Kind::Syntax ? "invalid JSON: " : "") + detail;
  return line > 0 ? "line " + std::to_string(line) + ": " + what : what;
}

bool IsValidUtf8(std::string_view s) {
  try {
    (void)nlohmann::json(std::string(s)).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

size_t LineOfOffset(std::string_view text, size_t offset) {
  const size_t end = std::min(offset, text.size());
  return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

bool ParseJsonText(std::string_view text, nlohmann::json& out, JsonTextError& error) {
  if (const size_t at = FindTooDeep(text); at != std::string_view::npos) {
    error = {JsonTextError::Kind::Depth, LineOfOffset(text, at),
             "arrays and objects nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"};
    return false;
  }
  try {
    out = nlohmann::json::parse(text);
    return true;
  } catch (const nlohmann::json::parse_error& e) {
    // The line is reported on its own; drop the parser's "parse error at line 1, column 2: ".
    std::string detail = PlainMessage(e.what());
    if (const size_t colon = detail.find(": "); colon != std::string::npos) detail = detail.substr(colon + 2);
    error = {JsonTextError::Kind::Syntax, LineOfOffset(text, e.byte > 0 ? e.byte - 1 : 0), detail};
  } catch (const nlohmann::json::out_of_range& e) {
    // "number overflow parsing '1e400'": point at the number.
    std::string message = PlainMessage(e.what());
    size_t line = 0;
    const size_t open = message.find('\''), close = message.rfind('\'');
    if (open != std::string::npos && close > open) {
      const std::string token = message.substr(open + 1, close - open - 1);
      if (const size_t at = text.find(token); at != std::string_view::npos) line = LineOfOffset(text, at);
      message = "number out of range: " + token + " is beyond what a double can hold";
    }
    error = {JsonTextError::Kind::NumberRange, line, message};
  } catch (const nlohmann::json::exception& e) {
    error = {JsonTextError::Kind::Other, 0, PlainMessage(e.what())};
  }
  return false;
}

}  // namespace rb
