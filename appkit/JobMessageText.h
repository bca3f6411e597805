#pragma once
// The job's messages in the interface's language, for the error box. Standard error keeps the
// messages as they are made: callers' logs and scripts match them.
#include <QString>

namespace appkit {

// message in the language of the installed translations: each known message form is looked up
// in the catalogue (context "JobMessage"), with its variable parts put back in; a message of no
// known form, or one without a translation, is returned as it is.
QString translatedJobMessage(const QString& message);

}  // namespace appkit
