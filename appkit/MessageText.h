#pragma once
// A message in the interface's language, for the error box: its id's form from the catalogue
// (context "JobMessage"), its parts put back in, a part that is a message translated in turn.
// Standard error keeps the English text (zedi::englishText): callers' logs and scripts match it.
#include <QString>

#include "office/Message.h"

namespace appkit {

// The English form the catalogue holds for id (the same as zedi::englishForm).
const char* catalogueForm(zedi::MessageId id);

QString translatedMessage(const zedi::Message& message);

}  // namespace appkit
