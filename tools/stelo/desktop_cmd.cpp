// stelo desktop: plays a scenario, then shows the machine's screen live in a
// window of the computer running it, as the monitor would show it (the
// board's overlay keyed in), 30 frames a second. Only here does the virtual
// clock follow the wall clock. Closing the window ends it; --until MS ends it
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
  const uint64_t startMs = m.clock().nowMs();
  const uint64_t startWall = SDL_GetTicks64();
  int rc = 0;
  for (bool running = true; running;) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) running = false;
    // The virtual clock follows the wall clock, never beyond --until.
    uint64_t target = startMs + (SDL_GetTicks64() - startWall);
    if (o.until >= 0 && target > startMs + uint64_t(o.until)) target = startMs + uint64_t(o.until);
    if (target > m.clock().nowMs()) m.clock().advanceMs(target - m.clock().nowMs());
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
