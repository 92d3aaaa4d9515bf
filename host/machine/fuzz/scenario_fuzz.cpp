// Fuzz target: the scenario player's parser, the input played as a
// scenario with the host's verbs: words and blanks, comments, numbers,
// escapes, every verb's arguments and usage errors, machine lines.
//
// The run stays inside folders of its own: the current folder is a fresh
// one, an input that names a path of the computer running the machine
// (anything with a '/') is passed over, and the verbs that load modules
// (boot, shell) only check their arguments. Each input ends its machines.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <streambuf>
#include <string>

#include "host/base/faults.h"
#include "host/machine/scenario.h"

namespace {

namespace fs = std::filesystem;

// Output nobody reads.
class Discard : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

bool noModules(stelo::VerbCall& c) {
  if (c.words.empty()) return c.usage();
  c.out << c.verb.name << " not played here\n";
  return true;
}

constexpr stelo::Verb kNoModules[] = {
    {"boot", "boot LINE", "", noModules},
    {"shell", "shell ...", "", noModules},
};

// The run's own folder, the current one; removed when the run ends.
char gFolder[] = "/tmp/stelo-fuzz-scenario-XXXXXX";

const char* folder() {
  static const bool made = [] {
    if (!mkdtemp(gFolder) || chdir(gFolder) != 0) std::abort();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(gFolder, ec);
    });
    return true;
  }();
  (void)made;
  return gFolder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    stelo::setFaultReporter([](const std::string&) {});
    return true;
  }();
  (void)ready;
  const std::string script(reinterpret_cast<const char*>(data), size);
  if (script.find('/') != std::string::npos) return 0;
  const fs::path here = folder();
  {
    stelo::ScenarioPlayer player;
    player.addVerbs(kNoModules);
    std::istringstream in(script);
    Discard sink;
    std::ostream out(&sink);
    player.play(in, out);
  }
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(here, ec)) fs::remove_all(e.path(), ec);
  return 0;
}
