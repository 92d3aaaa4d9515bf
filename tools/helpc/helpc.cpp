// helpc: compiles a help source into the help library the help manager
// reads (the formats are in host/win/helplib.h).
//
//   helpc SOURCE LIBRARY
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "host/win/helplib.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: helpc SOURCE LIBRARY\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "helpc: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stelo::HelpLibrary library;
  std::string error;
  if (!stelo::compileHelpSource(source, library, error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::string bytes = stelo::writeHelpLibrary(library);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "helpc: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
