// The table of the spooler module: the functions that speak to cupsd through libcups, handed
// out by one entry that the program looks up once it has loaded the module.
#include "spooler/cups/SpoolerTable.h"

#include "spooler/cups/CupsDestinationState.h"
#include "spooler/cups/CupsSubmit.h"

namespace spooler::cups {

namespace {

std::unique_ptr<Destination> findDefaultDestination() {
    return CupsDestination::findDefault();
}

std::unique_ptr<Destination> findNamedDestination(const std::string& name) {
    return CupsDestination::findNamed(name);
}

constexpr SpoolerFunctions kTable{findDefaultDestination,   findNamedDestination,
                                  destinationState,         setSpoolerStopCheck,
                                  interruptSpoolerRequests, setSpoolerRequestTimeLimit};

}  // namespace

const SpoolerFunctions& linkedSpooler() {
    return kTable;
}

}  // namespace spooler::cups
