#pragma once
// Scripted input for headless runs: a CSV with header `t,stick_x,stick_y,keys`.
// Each row holds from its time t (game seconds) until the next row: the stick
// direction and the space-separated names of the keys held.
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/Prelude.h"

class InputScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct InputRow {
  double t = 0;
  Vector2 stick{0, 0};
  std::vector<KeyCode> keys;
};

// Parses the CSV text; `source` names the file in errors ("file:line: reason").
std::vector<InputRow> ParseInputScript(const std::string& text, const std::string& source);
std::vector<InputRow> LoadInputScript(const std::string& path);

class ScriptedInput : public InputDriver {
 public:
  explicit ScriptedInput(std::vector<InputRow> rows) : rows_(std::move(rows)) {}
  void Poll(InputFrame& next, double time, long long frame) override;

 private:
  std::vector<InputRow> rows_;
  size_t current_ = 0;
};
