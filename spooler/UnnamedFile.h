#pragma once
// A file that has no name anywhere: rendered pages that wait for the spooler hold customers'
// data, and a run that is killed must not leave them (or a folder for them) behind.
#include <QFile>

namespace rk::qt {

class UnnamedFile {
public:
    // In memory (memfd), else an O_TMPFILE in the temporary folder. Throws OutputError naming
    // the cause when neither can be had.
    UnnamedFile();
    ~UnnamedFile();
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;

    // Open for reading and writing; gone with this object.
    QFile& file() { return file_; }

private:
    int descriptor_ = -1;
    QFile file_;
};

}  // namespace rk::qt
