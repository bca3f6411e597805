#pragma once
// The kinds of document the program prints; reports/DocumentKinds holds what each one is.

namespace zedi {

enum class ReportKind { Certificate, Statement };

}  // namespace zedi
