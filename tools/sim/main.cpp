// korvalux-sim: runs the app headless from a script (see script.h for the commands).
//   korvalux-sim SCRIPT      (or - for standard input)
#include <fstream>
#include <iostream>

#include "tools/sim/script.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: korvalux-sim SCRIPT   (SCRIPT may be - for standard input)\n";
    return 2;
  }
  const std::string name = argv[1];
  kx::sim::ScriptRunner runner;
  if (name == "-") return runner.run(std::cin, "stdin") ? 0 : 1;
  std::ifstream in(name);
  if (!in) {
    std::cerr << "korvalux-sim: cannot read " << name << "\n";
    return 2;
  }
  return runner.run(in, name) ? 0 : 1;
}
