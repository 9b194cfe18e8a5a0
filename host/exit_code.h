// The exit codes of kirvo-host (listed in its --help).
#pragma once

namespace kirvo {
namespace hostprogram {

enum ExitCode : int
{
  EXIT_OK = 0,
  EXIT_USAGE = 1,
  EXIT_NO_PLUGIN = 2,
  EXIT_REFUSED = 3,
  EXIT_START_FAILED = 4,
  EXIT_UNKNOWN_COMMAND = 5,
  EXIT_COMMAND_FAILED = 6,
  EXIT_CHECK_FAILED = 7,
  EXIT_ERROR_BOX = 8,
  EXIT_OUT_OF_MEMORY = 9,
  EXIT_DUMP_FAILED = 10,
  EXIT_OUTPUT_FAILED = 10,  // the same code: any step's output, as dump's tree
};

}  // namespace hostprogram
}  // namespace kirvo
