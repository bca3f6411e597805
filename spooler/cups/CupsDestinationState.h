#pragma once
// A destination's state as cupsd tells it (spooler::destinationState).
#include <optional>
#include <string>

#include "spooler/DestinationState.h"

namespace spooler::cups {

// The state of the printer or class called name at the spooler libcups is set up for; nullopt
// when the spooler cannot be asked or does not know the destination.
std::optional<DestinationState> destinationState(const std::string& name);

}  // namespace spooler::cups
