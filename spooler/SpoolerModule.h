#pragma once
// The spooler's functions that speak to libcups live in a module of their own, loaded by the
// first run that needs the spooler: a run that only writes a PDF never maps libcups and the
// libraries it brings (TLS, Kerberos, service discovery).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "spooler/DestinationState.h"
#include "spooler/Spooler.h"

namespace spooler {

// The functions of Spooler.h and DestinationState.h that need the spooler itself, as the module
// hands them out. Each behaves, and throws, as the function it stands for; the destinations
// they make are used through their virtual functions.
struct SpoolerFunctions {
    std::unique_ptr<Destination> (*findDefault)();
    std::unique_ptr<Destination> (*findNamed)(const std::string& name);
    std::optional<DestinationState> (*destinationState)(const std::string& name);
    void (*setStopCheck)(std::function<bool()> stop);
    void (*interruptRequests)() noexcept;
    void (*setRequestTimeLimit)(int seconds);
};

// The name of the function the module hands its table out by.
inline constexpr const char* kSpoolerEntry = "zedi_spooler_v1";

// Makes the spooler's functions these instead of the module's: for a program that has them
// linked in. The stop check already set is handed to them.
void useSpooler(const SpoolerFunctions& functions);

}  // namespace spooler
