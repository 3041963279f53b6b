#pragma once
// The device the game runs on: focus, screen, data folder, opening URLs. One for
// the process, shared by every engine in it.
#include <functional>
#include <string>

namespace rb {

// Application services: focus, screen, opening URLs (through a handler, never a shell).
class Application {
 public:
  using UrlHandler = std::function<void(const std::string&)>;
  static void OpenURL(const std::string& url);
  static UrlHandler SetUrlHandler(UrlHandler handler);
  static bool isFocused();
  static const std::string& dataPath();  // where preferences live
  static void SetDataPath(const std::string& path);
};

class Screen {
 public:
  static float dpi();
  static int width();
  static int height();
  static void Set(int width, int height, float dpi);
};

}  // namespace rb
