#include "platform/Journal.h"

#include <QByteArrayList>

#include <sys/stat.h>
#include <sys/uio.h>
// The code location would name this wrapper, and the build's folders, in every entry.
#define SD_JOURNAL_SUPPRESS_LOCATION
#include <systemd/sd-journal.h>
#include <vector>

namespace {

bool journalSocketExists()
{
    struct stat status {};
    return ::stat("/run/systemd/journal/socket", &status) == 0 && S_ISSOCK(status.st_mode);
}

} // namespace

SystemJournal::SystemJournal()
    : m_available(journalSocketExists())
{
}

void SystemJournal::send(JournalPriority priority, const JournalFields& fields)
{
    if (!m_available) {
        return;
    }
    const QByteArray priorityField = "PRIORITY=" + QByteArray::number(static_cast<int>(priority));
    static const QByteArray identifier = "SYSLOG_IDENTIFIER=pathwarden";
    std::vector<iovec> parts;
    parts.reserve(std::size_t(fields.size()) + 2);
    const auto add = [&parts](const QByteArray& field) {
        parts.push_back({const_cast<char*>(field.constData()), std::size_t(field.size())});
    };
    add(priorityField);
    add(identifier);
    for (const QByteArray& field : fields) {
        add(field);
    }
    // A journal that went away loses the entry; the event's other outputs still have it.
    sd_journal_sendv(parts.data(), static_cast<int>(parts.size()));
}

bool standardErrorIsJournal()
{
    // systemd sets JOURNAL_STREAM to "device:inode" of the stream it connected.
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    const qsizetype colon = stream.indexOf(':');
    struct stat status {};
    if (colon <= 0 || ::fstat(2, &status) != 0) {
        return false;
    }
    bool deviceOk = false;
    bool inodeOk = false;
    const qulonglong device = stream.left(colon).toULongLong(&deviceOk);
    const qulonglong inode = stream.mid(colon + 1).toULongLong(&inodeOk);
    return deviceOk && inodeOk && device == status.st_dev && inode == status.st_ino;
}
