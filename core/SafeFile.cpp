#include "core/SafeFile.h"

#include "platform/ErrorText.h"
#include "platform/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

Q_LOGGING_CATEGORY(lcFiles, "pathwarden.files")

namespace {

/// The random part of a temporary file's name: base 36, 13 characters (room for 64 bits).
constexpr qsizetype TemporarySuffixLength = 13;

/// Removes the temporary file when it goes out of scope, unless it was renamed into place.
class TemporaryName {
public:
    explicit TemporaryName(QByteArray path)
        : m_path(std::move(path))
    {
    }
    ~TemporaryName()
    {
        if (!m_path.isEmpty()) {
            ::unlink(m_path.constData());
        }
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

    const char* get() const { return m_path.constData(); }
    void release() { m_path.clear(); }

private:
    QByteArray m_path;
};

bool writeAll(int fd, QByteArrayView contents)
{
    qsizetype written = 0;
    while (written < contents.size()) {
        const ssize_t result = ::write(fd, contents.data() + written, std::size_t(contents.size() - written));
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            if (result == 0) {
                errno = EIO;
            }
            return false;
        }
        written += result;
    }
    return true;
}

/// The file a save replaces: a symbolic link to a regular file is followed, as the user keeps the
/// link. Any other link (to a device, a pipe, nothing, or a loop) is replaced itself, so a save
/// never puts a file anywhere but beside `path` or beside the user's own file.
QString saveTarget(const QString& path)
{
    QFileInfo target(path);
    if (!target.isSymLink() || !target.isFile()) {
        return path;
    }
    for (int depth = 0; depth < 40 && target.isSymLink(); ++depth) {
        target.setFile(target.symLinkTarget());
    }
    return target.isSymLink() ? path : target.filePath();
}

/// Creates a new file beside `target` that no one else has opened: O_EXCL with a random name of
/// the form that `isTemporaryFileName` recognises.
int createTemporaryFile(const QByteArray& target, mode_t mode, QByteArray& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray random = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        name = target + '.' + random.rightJustified(TemporarySuffixLength, '0');
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

bool fail(const QString& path, const char* step)
{
    const int error = errno; // before the logging machinery can change it
    qCInfo(lcFiles) << "saving" << path << "failed at" << step << "-" << errorText(error).c_str();
    return false;
}

} // namespace

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxSize, SymbolicLinks links)
{
    // O_NONBLOCK: opening a pipe would otherwise wait for a writer, perhaps forever. It changes
    // nothing for regular files, the only ones read.
    const int noFollow = links == SymbolicLinks::Refuse ? O_NOFOLLOW : 0;
    const UniqueFd fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        (maxSize >= 0 && status.st_size > maxSize)) {
        return std::nullopt;
    }
    QByteArray contents;
    char buffer[65536];
    for (;;) {
        const ssize_t result = ::read(fd.get(), buffer, sizeof buffer);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result < 0) {
            const int error = errno;
            qCInfo(lcFiles) << "reading" << path << "failed:" << errorText(error).c_str();
            return std::nullopt;
        }
        if (result == 0) {
            return contents;
        }
        contents.append(buffer, result);
        if (maxSize >= 0 && contents.size() > maxSize) {
            return std::nullopt; // grew while being read
        }
    }
}

bool isTemporaryFileName(QStringView name, QStringView targetName)
{
    if (name.size() != targetName.size() + 1 + TemporarySuffixLength || !name.startsWith(targetName) ||
        name[targetName.size()] != u'.') {
        return false;
    }
    for (const QChar c : name.sliced(targetName.size() + 1)) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z'))) {
            return false;
        }
    }
    return true;
}

int removeStrayTemporaryFiles(const QString& path)
{
    const QFileInfo target(path);
    const QString targetName = target.fileName();
    const QDir folder = target.dir();
    int removed = 0;
    // Only regular files of exactly the writer's form: a user's "rules.dat.bak" is left alone.
    for (const QFileInfo& entry :
         folder.entryInfoList({targetName + QStringLiteral(".*")}, QDir::Files | QDir::Hidden)) {
        if (!entry.isSymLink() && isTemporaryFileName(entry.fileName(), targetName) &&
            ::unlink(QFile::encodeName(entry.filePath()).constData()) == 0) {
            ++removed;
        }
    }
    return removed;
}

bool isRegularFile(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

bool writeFileAtomically(const QString& path, QByteArrayView contents)
{
    const QByteArray target = QFile::encodeName(saveTarget(path));
    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        errno = EISDIR;
        return fail(path, "open");
    }
    // A file made read-only is left alone, although the rename alone could replace it.
    if (exists && ::access(target.constData(), W_OK) != 0) {
        return fail(path, "open");
    }
    const bool keepMode = exists && S_ISREG(existing.st_mode);
    QByteArray temporaryPath;
    // Private until the old file's permissions are copied; a new file stays private (it lists the
    // user's folders and habits), whatever the umask that launched applications inherit.
    UniqueFd fd(createTemporaryFile(target, 0600, temporaryPath));
    if (fd.get() < 0) {
        return fail(path, "open");
    }
    TemporaryName temporary(temporaryPath);
    if (keepMode && ::fchmod(fd.get(), existing.st_mode & 07777) != 0) {
        return fail(path, "chmod");
    }
    if (!writeAll(fd.get(), contents)) {
        return fail(path, "write");
    }
    // A full disk or an I/O error may show only here, when the data really reaches the disk.
    if (::fsync(fd.get()) != 0) {
        return fail(path, "fsync");
    }
    if (!fd.close()) {
        return fail(path, "close");
    }
    if (::rename(temporary.get(), target.constData()) != 0) {
        return fail(path, "rename");
    }
    temporary.release();
    // The new contents are in place; making the rename itself durable is best effort.
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(target)).path());
    const UniqueFd folderFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0 || ::fsync(folderFd.get()) != 0) {
        const int error = errno;
        qCInfo(lcFiles) << "syncing the folder of" << path << "failed:" << errorText(error).c_str();
    }
    return true;
}
