/*
 * Closes the held descriptor before taking another, or on request.
 */
#include "platform/UniqueFd.h"

#include <unistd.h>

void UniqueFd::reset(int fd)
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
}

bool UniqueFd::close()
{
    return ::close(std::exchange(m_fd, -1)) == 0;
}
