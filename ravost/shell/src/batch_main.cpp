// ravost-batch: `ravost batch`, run by the ravost executable with its own arguments
// (ravost/cli/src/batch_helper.cpp), argv[1] being "batch".
#include <iostream>
#include <string_view>

#include "ravost/cli/cli.h"

int main(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]) != "batch") {
    std::cerr << "ravost-batch: the batch of ravost; run it as: ravost batch ...\n";
    return 2;
  }
  return ravost::cli::Run(argc, argv);
}
