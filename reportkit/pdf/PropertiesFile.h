#pragma once
// Reading a PDF's document properties back, and giving them to a PDF written by another writer
// (Qt's, which has no place for them), through libqpdf.
#include <cstdio>
#include <map>
#include <string>

#include "reportkit/pdf/DocumentProperties.h"

namespace rk::pdf {

struct PropertiesRead {
    bool readable = false;   // a PDF that could be opened and parsed
    std::string error;       // why not, when not readable
    std::string producer;    // the Info dictionary's /Producer, empty when none
    bool encrypted = false;  // encrypted (and opened without a password)
    // The page count the page tree states (its /Count, unchecked), -1 when it states none.
    long long statedPages = -1;
    // This program's entries, by their names without the prefix.
    std::map<std::string, std::string> properties;
};

// The properties of the PDF at path (bytes as given). Never throws.
PropertiesRead readProperties(const std::string& path);
// The same for the PDF in an open file, read from where it starts; name heads the messages. The
// file stays open.
PropertiesRead readProperties(const std::string& name, std::FILE* file);

// The PDF in pdf, rewritten with properties added to its Info dictionary (replacing entries of
// the same name); its streams are kept as they are. Throws std::runtime_error when pdf cannot be
// parsed.
std::string withProperties(const std::string& pdf, const DocumentProperties& properties);

}  // namespace rk::pdf
