// stelo desktop: plays a scenario, then shows the machine's screen live in a
// window of the computer running it, as the monitor would show it (the
// board's overlay keyed in), 30 frames a second, and feeds the mouse (its y
// turned to the platform's origin at the lower left) and the keys to the
// window system's input. Only here does the virtual clock follow the wall
// clock. Closing the window ends it; --until MS ends it
// by itself MS milliseconds of virtual time after the scenario, exactly
// there, writing --screenshot FILE first (the same PNG the screenshot verb
// writes at that time).
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "host/display/screen.h"
#include "host/machine/scenario.h"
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

}  // namespace

int desktopCommand(int argc, char** argv, ScenarioPlayer& player, std::string& err) {
  Options o;
  if (!parseOptions(argc, argv, o, err)) return 2;
  player.config() = o.config;
  player.config().root = o.root;
  // The scenario's lines, without the end of play: the machine lives on in
  // the viewer.
  if (!o.scenario.empty()) {
    std::ifstream in(o.scenario);
    if (!in) {
      err = "stelo: cannot read " + o.scenario + "\n";
      return 2;
    }
    std::string line;
    ScenarioError error;
    for (int number = 1; std::getline(in, line); ++number) {
      if (!player.playLine(number, line, std::cout, error)) {
        std::cout << "error " << error.line << ": " << error.text << "\n";
        return 1;
      }
    }
  }
  std::cout.flush();
  Machine& m = player.machine();
  Screen& screen = m.service<Screen>();
  const int w = int(screen.mode().width), h = int(screen.mode().height);

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    err = std::string("stelo: no display for the viewer: ") + SDL_GetError() + "\n";
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("stelo desktop", SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, w * o.scale, h * o.scale, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                      SDL_TEXTUREACCESS_STREAMING, w, h)
                                  : nullptr;
  if (!texture) {
    err = std::string("stelo: cannot open the viewer: ") + SDL_GetError() + "\n";
    SDL_Quit();
    return 1;
  }
  WindowSystem* ws = m.findService<WindowSystem>();
  const uint64_t startMs = m.clock().nowMs();
  const uint64_t startWall = SDL_GetTicks64();
  int rc = 0;
  SDL_StartTextInput();
  for (bool running = true; running;) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) running = feed(ws, e, o.scale, h) && running;
    // The virtual clock follows the wall clock, never beyond --until; what
    // falls due meanwhile is dispatched on every thread.
    uint64_t target = startMs + (SDL_GetTicks64() - startWall);
    if (o.until >= 0 && target > startMs + uint64_t(o.until)) target = startMs + uint64_t(o.until);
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
    SDL_UpdateTexture(texture, nullptr, rgb.data(), w * 4);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    if (o.until >= 0 && m.clock().nowMs() >= startMs + uint64_t(o.until)) {
      if (!o.screenshot.empty()) {
        for (uint32_t& c : rgb) c &= 0xFFFFFF;
        std::string png;
        if (!encodePng(rgb, uint32_t(w), uint32_t(h), png) ||
            !writeMachineFile(m, o.screenshot, png)) {
          err = "stelo: cannot write " + o.screenshot + "\n";
          rc = 1;
        }
      }
      running = false;
    }
    if (running) SDL_Delay(1000 / 30);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  // The machine ends as a played scenario's does.
  ScenarioError atEnd;
  if (!player.powerOff(atEnd)) {
    std::cout << "error " << atEnd.line << ": " << atEnd.text << "\n";
    rc = 1;
  }
  return rc;
}

}  // namespace stelo::runner
