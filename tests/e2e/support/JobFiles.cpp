/*
 * Builds the data files that tests give the program: fields become a quoted record, dataFile puts
 * the control lines before it, and only there does the UTF-8 text turn into GBK, so callers pass
 * text not yet encoded.
 */
#include "JobFiles.h"

#include "GbkEncoding.h"
#include "driver/Text.h"

namespace e2e {

std::string gbk(const std::string& utf8) {
    return zedi::encodeGbk(zedi::fromUtf8(utf8));
}

std::string recordLine(const std::vector<std::string>& fields, char delimiter, char quote) {
    std::string line;
    for (const std::string& f : fields) {
        // Each field adds at least its two quotes, so line is empty only before the first field,
        // even when that field is empty.
        if (!line.empty()) {
            line += delimiter;
        }
        line += quote + f + quote;
    }
    return line;
}

std::string customerRecord(char delimiter, char quote) {
    std::vector<std::string> fields(43, "x");
    fields[0] = "1";
    fields[6] = "张" + std::string(1, quote) + "三丰";
    return recordLine(fields, delimiter, quote);
}

std::string dataFile(const std::string& kindLine, const std::string& modeLine,
                     const std::string& record) {
    return gbk(kindLine + "\r\n" + modeLine + "\r\n20240101\r\n20240131\r\n" + record + "\r\n");
}

std::string statementFile(int lowerRows) {
    std::string rows;
    for (int i = 0; i < lowerRows; ++i) {
        std::vector<std::string> fields(32, "");
        fields[0] = "3";
        fields[1] = "20260104";
        fields[8] = "申购";
        fields[10] = "安泰沪深300指数";
        fields[12] = std::to_string(10000 + i) + ".36";
        // dataFile ends the last row, so each row brings its CR LF in front.
        rows += "\r\n" + recordLine(fields, ',', '"');
    }
    return dataFile("1", "0", customerRecord() + rows);
}

}  // namespace e2e
