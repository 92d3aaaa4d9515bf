// The runner's command line, as checks outside the project use it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

struct Result {
  int status;
  std::string out, err;
};

std::string tempFile() {
  char name[] = "/tmp/stelo-test-XXXXXX";
  int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  return name;
}

Result run(const std::string& args) {
  std::string errFile = tempFile();
  std::string cmd = std::string(STELO_BINARY_DIR) + "/tools/stelo/stelo " + args + " 2>" + errFile;
  Result r{};
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream e(errFile);
  r.err.assign(std::istreambuf_iterator<char>(e), {});
  std::remove(errFile.c_str());
  return r;
}

std::string banner() {
  std::string s = "Tolvarine Signal Devices Inc.";
  s += '\0';
  s += "\r\nZephTV - Solstrand VCA       ";
  s += '\0';
  s += "\r\nVersion 3.001C   ";
  s += '\0';
  return s;
}

TEST(SteloBoot, ConsoleBytesAndResultLines) {
  Result r = run("boot '\\STELO\\BOOT\\SOLST.SYS /N=3' 'SOLST.SYS /N=9'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "installed SOLST 3$\nnot installed\n");
  EXPECT_EQ(r.out.substr(0, banner().size()), banner());
  EXPECT_NE(r.out.find("Initialization successful\r\n"), std::string::npos);
  EXPECT_NE(r.out.find("Device id out of range 1 - 8"), std::string::npos);
  r = run("boot --board vanta VANTA.SYS");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "installed VANTA 1$\n");
  r = run("boot --board none --keys '' SOLST.SYS");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "not installed\n");
  EXPECT_EQ(run("boot --board purple SOLST.SYS").status, 2);
  EXPECT_EQ(run("boot").status, 2);
  EXPECT_EQ(run("frobnicate").status, 2);
}

TEST(SteloRun, DemoScenarioPlays) {
  Result r = run(std::string("run ") + STELO_SOURCE_DIR + "/scenarios/demo.scn");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("installed SOLST 1$"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("installed VANTA 1$"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("not installed"), std::string::npos) << r.out;
}

TEST(SteloRun, ErrorsNameTheLine) {
  std::string path = tempFile();
  std::ofstream(path) << "# comment\nmachine board=vanta\nfly away\n";
  Result r = run("run " + path);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("error 3: unknown command fly"), std::string::npos) << r.out;
  std::remove(path.c_str());
}

}  // namespace
