/*
 * Prompts on stderr and reads one line from stdin; echo is turned off only when stdin is a
 * terminal, and the saved settings are then restored, followed by a newline.
 */
#include "hiddenline.h"

#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

bool askHidden(const QString &prompt, QByteArray *out)
{
    std::fprintf(stderr, "%s", prompt.toLocal8Bit().constData());
    std::fflush(stderr);
    termios old{};
    const bool tty = tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    int c = 0;
    while ((c = std::getchar()) != EOF && c != '\n')
        line.push_back(char(c));
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
        std::fprintf(stderr, "\n");
    }
    // An empty line still succeeds; only EOF before any byte fails.
    if (c == EOF && line.empty())
        return false;
    *out = QByteArray(line.data(), qsizetype(line.size()));
    return true;
}
