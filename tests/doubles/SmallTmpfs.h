#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

/// A small tmpfs mounted on a private folder while the object lives, to meet a really full disk.
/// Mounting needs root; where it is refused, `isMounted()` is false and `refusal()` says why.
class SmallTmpfs {
public:
    explicit SmallTmpfs(int sizeKiB = 256)
        : m_target(QFile::encodeName(m_folder.path()))
    {
        const QByteArray options = "size=" + QByteArray::number(sizeKiB) + "k,mode=0755";
        if (!m_folder.isValid()) {
            m_refusal = QStringLiteral("no temporary folder");
        } else if (::mount("tmpfs", m_target.constData(), "tmpfs", 0, options.constData()) != 0) {
            m_refusal = QStringLiteral("mounting a tmpfs is not permitted here (it needs root): ") +
                        QString::fromLocal8Bit(std::strerror(errno));
        } else {
            m_mounted = true;
        }
    }
    ~SmallTmpfs()
    {
        if (m_mounted) {
            // Detached, so a file a failed test left open cannot keep it mounted.
            ::umount2(m_target.constData(), MNT_DETACH);
        }
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool isMounted() const { return m_mounted; }
    QString refusal() const { return m_refusal; }
    /// The mount point, without a final "/".
    QString path() const { return m_folder.path(); }
    QString filePath(const QString& name) const { return m_folder.filePath(name); }

    /// Fills the file system with a file named "filler" until a write fails with ENOSPC, then
    /// frees `spareBytes` (whole pages), so that about that much still fits.
    bool fill(qint64 spareBytes = 0) const
    {
        const QByteArray spare = QFile::encodeName(filePath(QStringLiteral("spare")));
        if (spareBytes > 0 && !writeUntilFull(spare, spareBytes)) {
            return false;
        }
        const bool full = writeUntilFull(QFile::encodeName(filePath(QStringLiteral("filler"))), -1);
        return (spareBytes == 0 || ::unlink(spare.constData()) == 0) && full;
    }

    /// Frees the space the filler holds.
    void empty() const { ::unlink(QFile::encodeName(filePath(QStringLiteral("filler"))).constData()); }

private:
    /// Writes `bytes` zero bytes, or, when -1, until the disk is full. True when it wrote the
    /// asked amount, or filled the disk.
    static bool writeUntilFull(const QByteArray& path, qint64 bytes)
    {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            return false;
        }
        const QByteArray block(65536, '\0');
        qint64 written = 0;
        bool result = false;
        for (;;) {
            const qint64 wanted = bytes < 0 ? block.size() : std::min<qint64>(block.size(), bytes - written);
            if (wanted == 0) {
                result = true;
                break;
            }
            const ssize_t step = ::write(fd, block.constData(), std::size_t(wanted));
            if (step < 0) {
                result = bytes < 0 && errno == ENOSPC;
                break;
            }
            written += step;
        }
        ::close(fd);
        return result;
    }

    QTemporaryDir m_folder;
    QByteArray m_target;
    bool m_mounted = false;
    QString m_refusal;
};
