/*
 * Owns one file descriptor and closes it when it is replaced.
 */
#include "monitor/UniqueFd.h"

#include <unistd.h>

void UniqueFd::reset(int fd)
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
}
