// SPDX-License-Identifier: GPL-2.0-or-later
// A stand-in for the game executable. Each start appends one record to
// "<its own path>.log"; fake_game.h describes the format and reads it back.
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Escaped(const char* AText)
{
    std::string out;
    for (const char* p = AText; *p; ++p) {
        if (*p == '\\')
            out += "\\\\";
        else if (*p == '\n')
            out += "\\n";
        else
            out += *p;
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
        return 2;
    self[length] = '\0';
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof(cwd)))
        return 2;

    std::string record = Escaped(cwd) + '\n' + std::to_string(argc - 1) + '\n';
    for (int i = 1; i < argc; ++i)
        record += Escaped(argv[i]) + '\n';

    // One write with O_APPEND, so a reader sees whole records and several
    // starts do not mix.
    const std::string logPath = std::string(self) + ".log";
    const int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return 2;
    const bool written = write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    close(fd);
    return written ? 0 : 2;
}
