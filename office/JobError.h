#pragma once
// The one kind of error a print job raises: its message (UTF-8) is what the user is shown.
#include <stdexcept>
#include <string>

namespace zedi {

class JobError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace zedi
