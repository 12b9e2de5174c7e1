// The start of a fuzz target whose one run reaches thousands of coverage
// features. libFuzzer's entropic schedule counts a feature as rare until it was
// seen 255 times and looks every feature of every run up in the list of rare
// ones: with that many features, the look-up cost as much as the run itself over
// the first thousands of runs. A lower threshold keeps the list short. The flag
// goes first, so one given on the command line still wins. A target defines
//   extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return LowerRareFeatureThreshold(argc, argv); }
#pragma once

#include <vector>

inline int LowerRareFeatureThreshold(int* argc, char*** argv) {
  static char flag[] = "-entropic_feature_frequency_threshold=16";
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + (args.empty() ? 0 : 1), flag);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
  return 0;
}
