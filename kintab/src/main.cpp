// kintab: two-body reaction kinematics.
#include "kintab/cli.h"

int main(int argc, char** argv) { return kintab::RunCommandLine(argc, argv); }
