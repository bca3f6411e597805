#include "runs/UnnamedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <cstring>
#include <string>

#include "office/Message.h"
#include "reportkit/OutputError.h"

namespace rk::qt {

namespace {

int openUnnamed() {
    const int memory = ::memfd_create("pages", MFD_CLOEXEC);
    if (memory >= 0) {
        return memory;
    }
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    const int onDisk = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (onDisk < 0) {
        const std::string why = zedi::systemErrorText(errno);
        throw OutputError(OutputFault::NoRoomForPages, {why},
                          "cannot print: no room for the rendered pages: " + why);
    }
    return onDisk;
}

}  // namespace

UnnamedFile::UnnamedFile() : descriptor_(openUnnamed()) {
    if (!file_.open(descriptor_, QIODevice::ReadWrite, QFileDevice::DontCloseHandle)) {
        ::close(descriptor_);
        const std::string why = file_.errorString().toStdString();
        throw OutputError(OutputFault::NoRoomForPages, {why},
                          "cannot print: no room for the rendered pages: " + why);
    }
}

UnnamedFile::~UnnamedFile() {
    file_.close();
    ::close(descriptor_);
}

int UnnamedFile::descriptor() {
    if (!file_.flush()) {
        throw OutputError("cannot print: cannot read the rendered pages: " +
                          file_.errorString().toStdString());
    }
    return descriptor_;
}

}  // namespace rk::qt
