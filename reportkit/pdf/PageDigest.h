#pragma once
// A digest of everything of a PDF's pages that can reach paper, so that a copy read back later
// is known to hold the very pages it was written with. It is computed from the file alone.
#include <string>
#include <string_view>

class QPDF;

namespace rk::pdf {

// The properties under which a copy records its pages: the digest below and the page count.
inline constexpr std::string_view kPageDigestProperty = "page_digest";
inline constexpr std::string_view kPageCountProperty = "pages";

// SHA-256 (64 lower-case hexadecimal digits) over the page count and, page by page in order,
// every object the page reaches: its dictionary (all but /Parent, with the attributes it
// inherits from the page tree), its content streams, resources, fonts and their programs,
// XObjects, patterns, annotations and whatever they reach in turn. Streams count with their
// dictionaries and their bytes as stored (filtered), which are what a printer decodes; objects
// count by value, so renumbering the file or rewriting its cross-references keeps the digest,
// while a changed byte of anything a page draws changes it. Throws what libqpdf throws for a
// file it cannot read.
std::string pageDigest(QPDF& pdf);

// The PDF in pdf rewritten with its page digest and page count among its properties. Throws
// std::runtime_error when pdf cannot be parsed.
std::string withPageDigest(const std::string& pdf);

}  // namespace rk::pdf
