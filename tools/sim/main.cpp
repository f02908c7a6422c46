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
  std::ifstream file;
  if (name != "-") {
    file.open(name);
    if (!file) {
      std::cerr << "korvalux-sim: cannot read " << name << "\n";
      return 2;
    }
  }
  if (runner.run(name == "-" ? std::cin : file, name == "-" ? "stdin" : name)) return 0;
  std::cerr << runner.error() << "\n";
  return 1;
}
