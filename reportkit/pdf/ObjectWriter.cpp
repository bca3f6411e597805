#include "reportkit/pdf/ObjectWriter.h"

#include <libdeflate.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace rk::pdf {

namespace {

// Bytes are handed on in pieces of about this size: few writes, little held.
constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

ObjectWriter::ObjectWriter(ByteSink out, int firstFree)
    : out_(std::move(out)), offsets_(static_cast<std::size_t>(firstFree), 0) {
    buffer_.reserve(kBufferSize);
    write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
}

ObjectWriter::~ObjectWriter() = default;

int ObjectWriter::reserve() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size() - 1);
}

void ObjectWriter::write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kBufferSize) {
        flush();
    }
    if (bytes.size() >= kBufferSize) {
        crc_ = libdeflate_crc32(crc_, bytes.data(), bytes.size());
        adler_ = libdeflate_adler32(adler_, bytes.data(), bytes.size());
        out_(bytes);
    } else {
        buffer_.append(bytes);
    }
    written_ += bytes.size();
}

void ObjectWriter::flush() {
    if (buffer_.empty()) {
        return;
    }
    crc_ = libdeflate_crc32(crc_, buffer_.data(), buffer_.size());
    adler_ = libdeflate_adler32(adler_, buffer_.data(), buffer_.size());
    out_(buffer_);
    buffer_.clear();
}

void ObjectWriter::begin(int number) {
    const auto index = static_cast<std::size_t>(number);
    if (number <= 0 || index >= offsets_.size() || offsets_[index] != 0) {
        throw std::logic_error("PDF object written twice or never reserved");
    }
    offsets_[index] = written_;
    write(std::to_string(number));
    write(" 0 obj\n");
}

void ObjectWriter::object(int number, std::string_view body) {
    begin(number);
    write(body);
    write("\nendobj\n");
}

void ObjectWriter::stream(int number, std::string_view entries, std::string_view bytes) {
    begin(number);
    write("<<");
    write(entries);
    write(" /Length ");
    write(std::to_string(bytes.size()));
    write(" >>\nstream\n");
    write(bytes);
    write("\nendstream\nendobj\n");
}

void ObjectWriter::finish(int root, int info) {
    const std::uint64_t xref = written_;
    write("xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n");
    char line[40];
    for (std::size_t i = 1; i < offsets_.size(); ++i) {
        if (offsets_[i] == 0) {
            throw std::logic_error("PDF object reserved but never written");
        }
        std::snprintf(line, sizeof line, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(offsets_[i]));
        write(line);
    }
    flush();
    // The file's identifier: checksums of its bytes, the time and a count, so that two
    // documents written in the same second still differ.
    static std::atomic<unsigned> files{0};
    char id[40];
    std::snprintf(id, sizeof id, "%08x%08x%08llx%08x", crc_, adler_,
                  static_cast<unsigned long long>(std::time(nullptr)) & 0xffffffffULL,
                  files.fetch_add(1) ^ static_cast<unsigned>(getpid()));
    write("trailer\n<< /Size " + std::to_string(offsets_.size()) + " /Root " +
          std::to_string(root) + " 0 R /Info " + std::to_string(info) + " 0 R /ID [<" + id + "> <" +
          id + ">] >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    flush();
}

}  // namespace rk::pdf
