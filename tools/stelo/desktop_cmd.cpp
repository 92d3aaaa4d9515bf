// stelo desktop: plays a scenario, starts the desktop shell's window, then
// shows the machine's screen live in a window of the computer running it, as
// the monitor would show it (the board's overlay keyed in), 30 frames a
// second, and feeds the mouse (its y turned to the platform's origin at the
// lower left) and the keys to the window system's input. Only here does the
// virtual clock follow the wall clock. Closing the window ends it; --until
// MS ends it by itself MS milliseconds of virtual time after the scenario,
// exactly there, writing --screenshot FILE first (the same PNG the
// screenshot verb writes at that time).
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "host/display/screen.h"
#include "host/machine/scenario.h"
#include "host/shell/shell.h"
#include "host/win/winsys.h"
#include "tools/stelo/commands.h"
#include "tools/stelo/verbs.h"

namespace stelo::runner {

namespace {

struct Options {
  std::string root, scenario, screenshot;
  MachineConfig config;
  bool haveDisplay = false;
  int scale = 1;
  int64_t until = -1;
};

bool parseOptions(int argc, char** argv, Options& o, std::string& err) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "--board" && more) {
      if (!parseBoardModel(argv[++i], o.config.board)) return false;
    } else if (a == "--root" && more) {
      o.root = argv[++i];
    } else if (a == "--display" && more) {
      unsigned w = 0, h = 0, c = 0;
      if (std::sscanf(argv[++i], "%ux%ux%u", &w, &h, &c) != 3 || !DisplayMode{w, h, c}.valid())
        return false;
      o.config.displayWidth = w;
      o.config.displayHeight = h;
      o.config.displayColours = c;
    } else if (a == "--scale" && more) {
      o.scale = std::atoi(argv[++i]);
      if (o.scale < 1 || o.scale > 8) return false;
    } else if (a == "--until" && more) {
      uint64_t ms = 0;
      if (!ScenarioPlayer::parseNumber(argv[++i], ms) || ms > 86400000) return false;
      o.until = int64_t(ms);
    } else if (a == "--screenshot" && more) {
      o.screenshot = argv[++i];
    } else if (a.rfind("--", 0) == 0 || !o.scenario.empty()) {
      return false;
    } else {
      o.scenario = a;
    }
  }
  if (!o.screenshot.empty() && o.until < 0) {
    err = "stelo: --screenshot needs --until\n";
    return false;
  }
  return true;
}

// The key name the window system's keyboard takes for an SDL key (the
// characters come as text input), or empty.
std::string keyName(const SDL_Keysym& k) {
  static const struct {
    SDL_Keycode code;
    const char* name;
  } kKeys[] = {{SDLK_ESCAPE, "Esc"},
               {SDLK_RETURN, "Enter"},
               {SDLK_KP_ENTER, "Enter"},
               {SDLK_TAB, "Tab"},
               {SDLK_BACKSPACE, "Backspace"},
               {SDLK_DELETE, "Delete"},
               {SDLK_INSERT, "Insert"},
               {SDLK_HOME, "Home"},
               {SDLK_END, "End"},
               {SDLK_PAGEUP, "PageUp"},
               {SDLK_PAGEDOWN, "PageDown"},
               {SDLK_LEFT, "Left"},
               {SDLK_RIGHT, "Right"},
               {SDLK_UP, "Up"},
               {SDLK_DOWN, "Down"},
               {SDLK_PRINTSCREEN, "PrintScreen"}};
  std::string name;
  for (const auto& e : kKeys)
    if (k.sym == e.code) name = e.name;
  if (k.sym >= SDLK_F1 && k.sym <= SDLK_F12) name = "F" + std::to_string(k.sym - SDLK_F1 + 1);
  // A letter with Ctrl or Alt comes as no text: it is a key of its own.
  if (name.empty() && (k.mod & (KMOD_CTRL | KMOD_ALT)) && k.sym >= SDLK_a && k.sym <= SDLK_z)
    name = std::string(1, char(k.sym));
  if (name.empty()) return {};
  if (k.mod & KMOD_ALT) name = "Alt+" + name;
  if (k.mod & KMOD_SHIFT) name = "Shift+" + name;
  if (k.mod & KMOD_CTRL) name = "Ctrl+" + name;
  return name;
}

void key(WindowSystem& ws, const std::string& name) {
  USHORT flags = 0, ch = 0, vk = 0;
  if (parseKeyName(name, flags, ch, vk)) ws.keyStroke(flags, ch, vk);
}

// Feeds an SDL event to the window system's input; false when the window
// was closed.
bool feed(WindowSystem* ws, const SDL_Event& e, int scale, int height) {
  if (e.type == SDL_QUIT) return false;
  if (!ws) return true;
  auto gate = ws->gate();
  auto point = [&](int x, int y) { return POINTL{x / scale, height - 1 - y / scale}; };
  switch (e.type) {
    case SDL_MOUSEMOTION: ws->mouseMove(point(e.motion.x, e.motion.y)); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT)
        ws->mouseButton(e.button.button == SDL_BUTTON_LEFT ? 1 : 2, e.type == SDL_MOUSEBUTTONDOWN,
                        point(e.button.x, e.button.y));
      break;
    case SDL_TEXTINPUT:
      for (const char* c = e.text.text; *c; ++c)
        if (static_cast<unsigned char>(*c) >= 0x20 && static_cast<unsigned char>(*c) < 0x7F)
          key(*ws, std::string(1, *c));
      break;
    case SDL_KEYDOWN:
      if (std::string name = keyName(e.key.keysym); !name.empty()) key(*ws, name);
      break;
    default: return true;
  }
  ws->settle();
  return true;
}

// The viewer's window and its frames: each shows the screen, feeds what
// the user did to the window system and moves the virtual clock on with the
// wall clock.
class Viewer {
 public:
  Viewer(ScenarioPlayer& player, const Options& o) : player_(player), o_(o) {}
  ~Viewer() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (started_) SDL_Quit();
  }
  std::string error;
  int rc = 0;

  // One frame; false when the viewer is done (closed, or --until reached).
  bool frame() {
    if (done_) return false;
    Machine& m = player_.machine();
    Screen& screen = m.service<Screen>();
    if (!window_ && !open(screen)) return finish(1);
    WindowSystem* ws = m.findService<WindowSystem>();
    if (!startWall_) {
      // The desktop shell's window is what the user sees and clicks: it
      // starts now if the scenario did not start it.
      if (Shell* shell = m.findService<Shell>()) shell->desktopWindow();
      startWall_ = SDL_GetTicks64();
      startMs_ = m.clock().nowMs();
      if (ws) ws->setUserPresent(true);
    }
    SDL_Event e;
    bool running = true;
    while (SDL_PollEvent(&e)) running = feed(ws, e, o_.scale, h_) && running;
    // The virtual clock follows the wall clock, never beyond --until; what
    // falls due meanwhile is dispatched on every thread.
    uint64_t target = startMs_ + (SDL_GetTicks64() - startWall_);
    if (o_.until >= 0) target = std::min(target, startMs_ + uint64_t(o_.until));
    if (target > m.clock().nowMs()) {
      if (ws) {
        auto gate = ws->gate();
        ws->advance(target - m.clock().nowMs());
      } else {
        m.clock().advanceMs(target - m.clock().nowMs());
      }
    }
    std::vector<uint32_t> rgb = screen.scanOut(screen.bounds());
    for (uint32_t& c : rgb) c |= 0xFF000000u;
    SDL_UpdateTexture(texture_, nullptr, rgb.data(), w_ * 4);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    if (o_.until >= 0 && m.clock().nowMs() >= startMs_ + uint64_t(o_.until)) {
      if (!o_.screenshot.empty()) {
        for (uint32_t& c : rgb) c &= 0xFFFFFF;
        std::string png;
        if (!encodePng(rgb, uint32_t(w_), uint32_t(h_), png) ||
            !writeMachineFile(m, o_.screenshot, png)) {
          error = "stelo: cannot write " + o_.screenshot + "\n";
          return finish(1);
        }
      }
      return finish(0);
    }
    if (!running) return finish(0);
    SDL_Delay(1000 / 30);
    return true;
  }

 private:
  ScenarioPlayer& player_;
  const Options& o_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool started_ = false, done_ = false;
  int w_ = 0, h_ = 0;
  uint64_t startWall_ = 0, startMs_ = 0;

  bool finish(int code) {
    rc = code;
    done_ = true;
    if (WindowSystem* ws = player_.machine().findService<WindowSystem>()) ws->setUserPresent(false);
    return false;
  }

  bool open(Screen& screen) {
    w_ = int(screen.mode().width);
    h_ = int(screen.mode().height);
    // A click that gives the viewer the focus is the machine's too.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      error = std::string("stelo: no display for the viewer: ") + SDL_GetError() + "\n";
      return false;
    }
    started_ = true;
    window_ = SDL_CreateWindow("stelo desktop", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               w_ * o_.scale, h_ * o_.scale, 0);
    renderer_ = window_ ? SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    texture_ = renderer_ ? SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, w_, h_)
                         : nullptr;
    if (!texture_) {
      error = std::string("stelo: cannot open the viewer: ") + SDL_GetError() + "\n";
      return false;
    }
    SDL_StartTextInput();
    return true;
  }
};

}  // namespace

int desktopCommand(int argc, char** argv, ScenarioPlayer& player, std::string& err) {
  Options o;
  if (!parseOptions(argc, argv, o, err)) return 2;
  player.config() = o.config;
  player.config().root = o.root;
  std::ifstream file;
  std::istringstream none;
  if (!o.scenario.empty() && !openScenario(o.scenario, file, err)) return 2;
  // The scenario plays; after its last line the viewer's frames follow,
  // and so does a program's loop that waits for the user.
  Viewer viewer(player, o);
  player.setAfterScript([&viewer] { return viewer.frame(); });
  const bool ok =
      player.play(o.scenario.empty() ? static_cast<std::istream&>(none) : file, std::cout);
  player.setAfterScript(nullptr);
  err += viewer.error;
  if (!ok) return 1;
  return viewer.rc;
}

}  // namespace stelo::runner
