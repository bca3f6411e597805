#pragma once
// What a PDF/A file says of itself: its Info dictionary and the XMP metadata that repeats it
// (title, creator, dates, conformance), as the writer puts them into the file.
#include <ctime>
#include <string>

#include "reportkit/pdf/DocumentProperties.h"

namespace rk::pdf {

struct DocumentInfo {
    std::u16string title;
    std::string creator;
    std::time_t created = 0;
    DocumentProperties properties;  // written into the Info dictionary
};

// When the file was made, in UTC, as the Info dictionary ("D:20261216173742Z") and the XMP
// metadata ("2026-12-16T17:37:42Z") write it.
struct PdfDates {
    std::string pdf;
    std::string xmp;
};
PdfDates datesOf(std::time_t when);

// The Info dictionary: title, creator and producer, both dates, and each property under its
// prefixed name.
std::string infoDictionary(const DocumentInfo& info, const PdfDates& dates);

// The XMP packet PDF/A-1b asks for: the title, creator and dates of the Info dictionary and the
// conformance it claims.
std::string xmpMetadata(const DocumentInfo& info, const PdfDates& dates);

}  // namespace rk::pdf
