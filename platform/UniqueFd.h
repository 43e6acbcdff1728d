#pragma once

#include <utility>

/// Owns one file descriptor and closes it when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {
    }
    ~UniqueFd() { reset(); }

    UniqueFd(UniqueFd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            reset(std::exchange(other.m_fd, -1));
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    /// The descriptor, or -1 when none is held.
    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }

    /// Closes the held descriptor and takes `fd` instead.
    void reset(int fd = -1);
    /// Closes the held descriptor now; false when close reports an error (some file systems
    /// report write errors only there).
    bool close();

private:
    int m_fd = -1;
};
