#include "reportkit/pdf/SrgbProfile.h"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace rk::pdf {

namespace {

void put16(std::string& b, std::uint32_t v) {
    b.push_back(static_cast<char>((v >> 8) & 0xff));
    b.push_back(static_cast<char>(v & 0xff));
}

void put32(std::string& b, std::uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xffff);
}

void putFixed(std::string& b, double v) {  // s15Fixed16Number
    put32(b, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 65536.0))));
}

void putXyz(std::string& b, double x, double y, double z) {
    b.append("XYZ ");
    put32(b, 0);
    putFixed(b, x);
    putFixed(b, y);
    putFixed(b, z);
}

std::string xyzTag(double x, double y, double z) {
    std::string b;
    putXyz(b, x, y, z);
    return b;
}

std::string textTag(std::string_view text) {
    std::string b("text");
    put32(b, 0);
    b.append(text);
    b.push_back('\0');
    return b;
}

std::string descriptionTag(std::string_view text) {
    std::string b("desc");
    put32(b, 0);
    put32(b, static_cast<std::uint32_t>(text.size() + 1));
    b.append(text);
    b.push_back('\0');
    put32(b, 0);  // Unicode language
    put32(b, 0);  // Unicode count
    put16(b, 0);  // ScriptCode code
    b.push_back('\0');
    b.append(67, '\0');
    return b;
}

// The sRGB tone curve, sampled: linear near black, a 2.4 power above.
std::string curveTag() {
    constexpr int kSamples = 1024;
    std::string b("curv");
    put32(b, 0);
    put32(b, kSamples);
    for (int i = 0; i < kSamples; ++i) {
        const double v = static_cast<double>(i) / (kSamples - 1);
        const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        put16(b, static_cast<std::uint32_t>(std::lround(linear * 65535.0)));
    }
    return b;
}

std::string build() {
    struct Tag {
        const char* signature;
        std::string data;
    };
    const std::string curve = curveTag();
    const std::vector<Tag> tags{
        {"desc", descriptionTag("sRGB IEC61966-2.1")},
        {"cprt", textTag("No copyright, use freely")},
        {"wtpt", xyzTag(0.9642, 1.0, 0.8249)},
        {"rXYZ", xyzTag(0.4361, 0.2225, 0.0139)},
        {"gXYZ", xyzTag(0.3851, 0.7169, 0.0971)},
        {"bXYZ", xyzTag(0.1431, 0.0606, 0.7141)},
        {"rTRC", curve},
        {"gTRC", curve},
        {"bTRC", curve},
    };

    std::string table;
    std::string data;
    const std::size_t dataStart = 128 + 4 + 12 * tags.size();
    std::size_t curveOffset = 0;
    put32(table, static_cast<std::uint32_t>(tags.size()));
    for (const Tag& tag : tags) {
        std::size_t offset = dataStart + data.size();
        const bool sharedCurve = tag.data == curve && curveOffset != 0;
        if (sharedCurve) {
            offset = curveOffset;
        } else {
            if (tag.data == curve) {
                curveOffset = offset;
            }
            data.append(tag.data);
            while (data.size() % 4 != 0) {
                data.push_back('\0');
            }
        }
        table.append(tag.signature, 4);
        put32(table, static_cast<std::uint32_t>(offset));
        put32(table, static_cast<std::uint32_t>(tag.data.size()));
    }

    std::string header;
    put32(header, static_cast<std::uint32_t>(128 + table.size() + data.size()));
    put32(header, 0);           // preferred CMM
    put32(header, 0x02100000);  // version 2.1
    header.append("mntrRGB XYZ ");
    // 2026-01-01 00:00:00
    for (const std::uint32_t part : {2026U, 1U, 1U, 0U, 0U, 0U}) {
        put16(header, part);
    }
    header.append("acsp");
    put32(header, 0);  // platform
    put32(header, 0);  // flags
    put32(header, 0);  // manufacturer
    put32(header, 0);  // model
    put32(header, 0);  // attributes
    put32(header, 0);
    put32(header, 0);  // perceptual intent
    putFixed(header, 0.9642);
    putFixed(header, 1.0);
    putFixed(header, 0.8249);
    put32(header, 0);  // creator
    header.append(128 - header.size(), '\0');
    return header + table + data;
}

}  // namespace

const std::string& srgbProfile() {
    static const std::string profile = build();
    return profile;
}

}  // namespace rk::pdf
