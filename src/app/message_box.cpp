#include "app/message_box.h"

#include <SDL.h>

#if defined(__unix__) || defined(__APPLE__)
#include <cerrno>
#include <csignal>
#include <iterator>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#define VORLA_BOX_IN_CHILD 1
#endif

namespace vorla::app {

static void show_here(std::string const& text)
{
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Vorla", text.c_str(), nullptr);
}

#if VORLA_BOX_IN_CHILD

namespace {

int signal_pipe_end = -1;

extern "C" void on_box_signal(int signal)
{
    auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] auto written = ::write(signal_pipe_end, &byte, 1);
}

constexpr int watched_signals[] = { SIGTERM, SIGINT, SIGHUP };

// The signal handlers for the length of the wait, and back as they were after it. A signal
// the player was started ignoring stays ignored.
class BoxSignals {
public:
    explicit BoxSignals(int pipe_end)
    {
        signal_pipe_end = pipe_end;
        struct sigaction action {};
        action.sa_handler = on_box_signal;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(watched_signals); ++i) {
            ::sigaction(watched_signals[i], nullptr, &m_before[i]);
            if (m_before[i].sa_handler != SIG_IGN)
                ::sigaction(watched_signals[i], &action, nullptr);
        }
    }
    ~BoxSignals()
    {
        for (size_t i = 0; i < std::size(watched_signals); ++i)
            ::sigaction(watched_signals[i], &m_before[i], nullptr);
        signal_pipe_end = -1;
    }
    BoxSignals(BoxSignals const&) = delete;
    BoxSignals& operator=(BoxSignals const&) = delete;

private:
    struct sigaction m_before[std::size(watched_signals)] {};
};

struct Pipe {
    int ends[2] { -1, -1 };
    Pipe()
    {
        if (::pipe(ends) != 0)
            ends[0] = ends[1] = -1;
        for (int end : ends)
            if (end >= 0)
                ::fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    ~Pipe() { close_both(); }
    Pipe(Pipe const&) = delete;
    Pipe& operator=(Pipe const&) = delete;
    bool open() const { return ends[0] >= 0; }
    void close_end(int which)
    {
        if (ends[which] >= 0)
            ::close(ends[which]);
        ends[which] = -1;
    }
    void close_both()
    {
        close_end(0);
        close_end(1);
    }
};

}

void show_error_box(std::string const& text)
{
    // The handler writes what came to `signals`; the box and all it starts hold `box_open` open
    // until they end (a program it runs drops it at exec).
    Pipe signals, box_open;
    if (!signals.open() || !box_open.open())
        return show_here(text);
    ::fcntl(signals.ends[1], F_SETFL, O_NONBLOCK);
    // Before the fork: a signal that came between the two would otherwise go unseen.
    std::optional<BoxSignals> handlers(std::in_place, signals.ends[1]);
    pid_t box = ::fork();
    if (box == 0) {
        ::setpgid(0, 0);
        for (int signal : watched_signals)
            std::signal(signal, SIG_DFL);
        signals.close_both();
        box_open.close_end(0);
        show_here(text);
        ::_exit(0);
    }
    if (box < 0) {
        handlers.reset();
        return show_here(text);
    }
    // Set on both sides, so that the group is there whichever runs first.
    ::setpgid(box, box);
    box_open.close_end(1);

    for (;;) {
        pollfd waited[2] { { signals.ends[0], POLLIN, 0 }, { box_open.ends[0], POLLIN, 0 } };
        if (::poll(waited, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (waited[0].revents & POLLIN) {
            // The box has nothing to keep: it goes at once, and whatever it started with it.
            ::kill(-box, SIGKILL);
            break;
        }
        if (waited[1].revents)
            break;
    }
    while (::waitpid(box, nullptr, 0) < 0 && errno == EINTR) { }
}

#else

void show_error_box(std::string const& text) { show_here(text); }

#endif

}
