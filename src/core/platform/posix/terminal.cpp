/*
 * Reports whether stdin or stderr is a terminal, by isatty returning 1.
 */
#include "platform/terminal.h"

#include <unistd.h>

bool StdinIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

bool StderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}
