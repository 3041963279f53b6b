#include "engine/Application.h"

#include <cstdlib>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace rb {

namespace {
// The device: one for the whole process, shared by every engine in it (set it
// before starting engines on other threads).
struct AppState {
  Application::UrlHandler urlHandler;
  std::string dataPath;
  int width = 1080, height = 1920;
  float dpi = 320.0f;
};
AppState& App() {
  static AppState s;
  return s;
}
}  // namespace

void Application::OpenURL(const std::string& url) {
  if (App().urlHandler) App().urlHandler(url);
  else Log::Info("open URL: " + url);
}

Application::UrlHandler Application::SetUrlHandler(UrlHandler handler) {
  UrlHandler prev = std::move(App().urlHandler);
  App().urlHandler = std::move(handler);
  return prev;
}

bool Application::isFocused() { return Engine::Current() ? Engine::Current()->focused() : true; }

const std::string& Application::dataPath() {
  // Worked out once (thread-safe), used while no path was set.
  static const std::string fallback = [] {
    if (const char* d = std::getenv("RAGBRAWL_DATA"); d && *d) return std::string(d);
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/ragbrawl";
    return std::string(".ragbrawl");
  }();
  const std::string& p = App().dataPath;
  return p.empty() ? fallback : p;
}

void Application::SetDataPath(const std::string& path) { App().dataPath = path; }

float Screen::dpi() { return App().dpi; }
int Screen::width() { return App().width; }
int Screen::height() { return App().height; }
void Screen::Set(int w, int h, float d) {
  App().width = w;
  App().height = h;
  App().dpi = d;
}

}  // namespace rb
