#pragma once
// The one kind of error a print job raises: it carries the message the user is told, as an id
// and its parts; what() is that message in English (UTF-8).
#include <stdexcept>
#include <utility>

#include "office/Message.h"

namespace zedi {

class JobError : public std::runtime_error {
public:
    explicit JobError(Message message)
        : std::runtime_error(englishText(message)), message_(std::move(message)) {}

    const Message& message() const { return message_; }

private:
    Message message_;
};

}  // namespace zedi
