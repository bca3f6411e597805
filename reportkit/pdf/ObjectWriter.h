#pragma once
// A PDF file written object by object as each is finished: the bytes go out at once, and only
// each object's offset stays for the cross-reference table at the end.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rk::pdf {

// Receives the file's bytes in order. Throws to stop the writing (a full disk).
using ByteSink = std::function<void(std::string_view bytes)>;

class ObjectWriter {
public:
    // firstFree: the lowest object number reserve() hands out; those below it are the caller's
    // fixed ones.
    ObjectWriter(ByteSink out, int firstFree);
    ~ObjectWriter();
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;

    // A number for an object written later (a page's parent, a font every page refers to).
    int reserve();
    // body is the whole object between "N 0 obj" and "endobj".
    void object(int number, std::string_view body);
    // entries: the dictionary's entries besides /Length.
    void stream(int number, std::string_view entries, std::string_view bytes);
    // The cross-reference table and the trailer; every object reserved must have been written.
    void finish(int root, int info);

private:
    void write(std::string_view bytes);
    void flush();
    void begin(int number);

    ByteSink out_;
    std::string buffer_;
    std::uint64_t written_ = 0;
    std::uint32_t crc_ = 0;
    std::uint32_t adler_ = 1;
    // By object number; 0 for an object not yet written.
    std::vector<std::uint64_t> offsets_;
};

}  // namespace rk::pdf
