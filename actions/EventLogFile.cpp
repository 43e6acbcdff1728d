#include "actions/EventLogFile.h"

#include "platform/UniqueFd.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool appendToLogFile(const QString& logFile, const QString& eventLine)
{
    // O_APPEND puts every write at the end and never truncates. O_NONBLOCK keeps a pipe at that
    // name from blocking the open; anything but a regular file is left alone. A new log is
    // private: it lists the user's file names.
    const UniqueFd fd(
        ::open(QFile::encodeName(logFile).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        return false;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    const QByteArray bytes = eventLine.toUtf8() + '\n';
    off_t lineStart = status.st_size;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(fd.get(), bytes.constData() + written, std::size_t(bytes.size() - written));
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            // A line cut short (a full disk) would have the next line glued to it: cut the file
            // back to where this line began, so a line is there whole or not at all.
            if (written > 0) {
                [[maybe_unused]] const int cut = ::ftruncate(fd.get(), lineStart); // nothing else to try
            }
            return false;
        }
        if (written == 0) {
            // Where O_APPEND really put the line, even if another writer appended since the open.
            const off_t end = ::lseek(fd.get(), 0, SEEK_CUR);
            lineStart = end >= result ? end - result : lineStart;
        }
        written += result;
    }
    return true;
}
