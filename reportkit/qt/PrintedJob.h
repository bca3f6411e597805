#pragma once
// What a printing handed to the spooler: where it went and under which job.
#include <string>

namespace rk::qt {

struct PrintedJob {
    std::string destination;  // the destination's own name (the default's too)
    int jobId = 0;            // the spooler's job id; 0: nothing was sent (no page rendered)
};

}  // namespace rk::qt
