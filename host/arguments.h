// The command line of kirvo-host: its options and steps, and the --help text.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ge_sys.h"
#include "kirvo_host.h"

namespace kirvo {
namespace hostprogram {

struct Step
{
  std::string kind;
  Int32 id = 0;
  std::string file;
  std::string mode = "active";
  std::string dialogScript;
  std::vector<std::pair<Int32, std::string>> settings;
  std::string instances;
};

struct Options
{
  std::string plugins;
  Int32 api = KIRVO_HOST_API_VERSION;
  std::vector<kirvo::host::Answer> answers;
  std::string home;
  std::string world;
  bool quiet = false;
  std::string updateAddress;
  std::string updateCa;
  Int32 updateTimeout = 0;
  std::vector<Step> steps;
};

// Parses the command line; answers -1 to go on, else an exit code (--help: its text was printed).
int Parse(int argc, char** argv, Options& o);

}  // namespace hostprogram
}  // namespace kirvo
