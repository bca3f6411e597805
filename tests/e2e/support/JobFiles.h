#pragma once
// Data files as the calling system writes them (GBK bytes).
#include <string>
#include <vector>

namespace e2e {

inline const std::string kCertificateTitle = "开放式基金  基金账户凭证";
inline const std::string kStatementTitle = "开放式基金 对账单";
inline const std::string kCustomerName = "张三丰";

// UTF-8 text as GBK bytes.
std::string gbk(const std::string& utf8);

// A record line: every field quoted, fields joined by the delimiter.
std::string recordLine(const std::vector<std::string>& fields, char delimiter, char quote);

// A customer record of 43 fields (enough for both reports); the name is field 7. The name
// carries the quote character inside it, which only a correctly read quote removes.
std::string customerRecord(char delimiter = ',', char quote = '"');

// The four control lines and one record (UTF-8 in, GBK out), lines ending in CR LF.
std::string dataFile(const std::string& kindLine, const std::string& modeLine,
                     const std::string& record = customerRecord());

// A statement with the customer record and lowerRows rows of its lower grid.
std::string statementFile(int lowerRows);

}  // namespace e2e
