#pragma once

#include "platform/UniqueFd.h"

#include <string>

/// Whether the kernel takes `path` whole: it refuses paths of PATH_MAX bytes or more.
bool fitsKernelPath(const std::string& path);

/// Opens the folder at `path` as an O_PATH descriptor, at any length: a path too long for the
/// kernel is reached from its deepest ancestor that fits, one name at a time, so that only two
/// descriptors are open at once. Symbolic links are followed only in the part that fits, and in the
/// last name with `followLast`. Invalid, with errno set, when it cannot be opened.
UniqueFd openFolderPath(const std::string& path, bool followLast);

/// The name through which the kernel reaches what `fd` is open on (its /proc/self/fd entry). Fed
/// to a call without a "do not follow" flag, it reaches that very folder.
std::string descriptorPath(int fd);
