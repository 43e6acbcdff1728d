#include "watch/TrashInfo.h"

#include "core/SafeFile.h"
#include "watch/JoinedPath.h"

#include <QFile>


namespace {

/// A .trashinfo holds a header and two short keys; anything far larger is not one.
constexpr qint64 MaxTrashInfoSize = 64 * 1024;

std::string_view parentOf(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    return slash == 0 ? std::string_view("/") : path.substr(0, slash);
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/// True when every "%" starts a two-digit hexadecimal escape. Qt's decoder keeps a "%" near the end
/// and turns other digits into some byte, where GLib, which writes these files, refuses the value.
bool escapesAreWellFormed(QByteArrayView text)
{
    for (qsizetype percent = text.indexOf('%'); percent >= 0; percent = text.indexOf('%', percent + 3)) {
        if (percent + 2 >= text.size() || !isHexDigit(text[percent + 1]) || !isHexDigit(text[percent + 2])) {
            return false;
        }
    }
    return true;
}

/// The "Path=" value with its escapes decoded; nullopt when it is empty, malformed or holds a NUL,
/// which no path can.
std::optional<std::string> decodedPath(std::string_view value)
{
    const QByteArray text(value.data(), qsizetype(value.size()));
    if (!escapesAreWellFormed(text)) {
        return std::nullopt;
    }
    const QByteArray path = QByteArray::fromPercentEncoding(text);
    if (path.isEmpty() || path.contains('\0')) {
        return std::nullopt;
    }
    return path.toStdString();
}

} // namespace

std::optional<std::string> trashInfoOriginalPath(std::string_view contents, std::string_view topFolder)
{
    bool inGroup = false;
    bool firstLine = true;
    while (!contents.empty()) {
        const std::size_t end = std::min(contents.find('\n'), contents.size());
        std::string_view line = contents.substr(0, end);
        contents.remove_prefix(std::min(end + 1, contents.size()));
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (firstLine) {
            // The header is the first line: what starts otherwise is not a .trashinfo.
            firstLine = false;
            if (line != "[Trash Info]") {
                return std::nullopt;
            }
            inGroup = true;
            continue;
        }
        if (line.starts_with('[')) {
            inGroup = line == "[Trash Info]";
        } else if (inGroup && line.starts_with("Path=")) {
            const std::optional<std::string> path = decodedPath(line.substr(5));
            if (!path) {
                return std::nullopt;
            }
            return path->front() == '/' ? *path : joinedPath(topFolder, *path);
        }
    }
    return std::nullopt;
}

std::optional<std::string> trashedItemOriginalPath(const std::string& filesFolder, std::string_view topFolder,
                                                   std::string_view name)
{
    std::string infoPath(parentOf(filesFolder));
    infoPath += "/info/";
    infoPath += name;
    infoPath += ".trashinfo";
    // Never block on a FIFO or follow a link planted under that name.
    const std::optional<QByteArray> contents = readRegularFile(QFile::decodeName(QByteArray::fromStdString(infoPath)),
                                                               MaxTrashInfoSize, SymbolicLinks::Refuse);
    if (!contents) {
        return std::nullopt;
    }
    return trashInfoOriginalPath(std::string_view(contents->constData(), std::size_t(contents->size())), topFolder);
}
