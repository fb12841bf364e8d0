// Child processes on Linux: fork and execvp, the output read through one pipe.
#include "platform/platform.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

const char* const platformTargetName = "linux";

namespace {
void closePipe(int ends[2]) {
    for (int i = 0; i < 2; i++)
        if (ends[i] >= 0)
            close(ends[i]);
}

// dup2 clears close-on-exec on the copy, and the original closes at exec; a descriptor that
// already has the number (our own streams were closed) keeps its flag, so clear it by hand.
void useAs(int fd, int target) {
    if (fd == target)
        fcntl(fd, F_SETFD, 0);
    else
        dup2(fd, target);
}
} // namespace

int platformRunProcess(const char* const* argv, char** output) {
    return platformRunProcessWithInput(argv, nullptr, output);
}

int platformRunProcessWithInput(const char* const* argv, const char* input, char** output) {
    if (output)
        *output = nullptr;
    if (!argv || !argv[0])
        return -1;
    if (input && strlen(input) > 4096)
        return -1;
    // The child's input comes from a pipe we fill and close, so that a secret never appears
    // on its command line or in a file.
    int inputEnds[2] = {-1, -1};
    if (input && pipe2(inputEnds, O_CLOEXEC) != 0)
        return -1;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        closePipe(inputEnds);
        return -1;
    }
    // Tells the parent that exec failed, so that a missing program is not mistaken for one
    // that ran and failed; closed by exec when it works.
    int execStatus[2];
    if (pipe2(execStatus, O_CLOEXEC) != 0) {
        closePipe(pipeEnds);
        closePipe(inputEnds);
        return -1;
    }
    pid_t pid = fork();
    if (pid < 0) {
        closePipe(pipeEnds);
        closePipe(inputEnds);
        closePipe(execStatus);
        return -1;
    }
    if (pid == 0) {
        if (input)
            useAs(inputEnds[0], 0);
        useAs(pipeEnds[1], 1);
        useAs(pipeEnds[1], 2);
        execvp(argv[0], (char* const*)argv);
        char failed = 1;
        ssize_t ignored = write(execStatus[1], &failed, 1);
        (void)ignored;
        _exit(127);
    }
    close(pipeEnds[1]);
    close(execStatus[1]);
    if (input) {
        close(inputEnds[0]);
        // A child that exits without reading must not kill us with SIGPIPE.
        void (*previous)(int) = signal(SIGPIPE, SIG_IGN);
        ssize_t ignored = write(inputEnds[1], input, strlen(input));
        (void)ignored;
        signal(SIGPIPE, previous);
        close(inputEnds[1]);
    }
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, (size_t)n);
    close(pipeEnds[0]);
    char failed = 0;
    bool notStarted = read(execStatus[0], &failed, 1) == 1;
    close(execStatus[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        ;
    if (output) {
        *output = (char*)malloc(text.size() + 1);
        if (*output)
            memcpy(*output, text.c_str(), text.size() + 1);
    }
    if (notStarted)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}
