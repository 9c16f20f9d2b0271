// Pings a window of another program as a window manager does
// (_NET_WM_PING), every INTERVAL ms (2 by default), until it is sent SIGINT
// or SIGTERM; then waits (up to a minute) for the answers still owed, and
// prints how many pings went out and came back and how long the longest one
// waited for its answer. A Qt program answers from its event loop, so the
// longest wait is the longest time the window did not respond.
//   window_ping WINDOW [INTERVAL_MS]
// WINDOW is the window's X id, in decimal or 0x hex.

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t stopped = 0;

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_ping WINDOW [INTERVAL_MS]\n");
        return 2;
    }
    const auto window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    const auto interval = std::chrono::milliseconds(argc > 2 ? std::atoi(argv[2]) : 2);
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "window_ping: no X display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    // The answers go to the root window, to those who watch its structure.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t protocols = atomNamed(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = atomNamed(connection, "_NET_WM_PING");
    std::signal(SIGINT, [](int) { stopped = 1; });
    std::signal(SIGTERM, [](int) { stopped = 1; });

    std::map<uint32_t, Clock::time_point> waiting;  // by the number each ping carries
    std::vector<double> waits;
    uint32_t sent = 0;
    double longest = 0, longestAt = 0;
    const Clock::time_point start = Clock::now();
    Clock::time_point nextPing = start;
    const auto answered = [&](uint32_t number, Clock::time_point at) {
        const auto found = waiting.find(number);
        if (found == waiting.end())
            return;
        const double wait = msBetween(found->second, at);
        if (wait > longest) {
            longest = wait;
            longestAt = msBetween(start, found->second) / 1000;
        }
        waits.push_back(wait);
        waiting.erase(found);
    };
    Clock::time_point stoppedAt{};
    while (!xcb_connection_has_error(connection)) {
        Clock::time_point now = Clock::now();
        if (stopped && stoppedAt == Clock::time_point{})
            stoppedAt = now;
        if (stopped && (waiting.empty() || now - stoppedAt > std::chrono::minutes(1)))
            break;
        if (!stopped && now >= nextPing) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = protocols;
            event.data.data32[0] = ping;
            event.data.data32[1] = ++sent;
            event.data.data32[2] = window;
            xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
            xcb_flush(connection);
            waiting.emplace(sent, now);
            nextPing += interval;
        }
        pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&readable, 1, stopped ? 10 : int(std::max<double>(0, msBetween(Clock::now(), nextPing))));
        now = Clock::now();
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE && message->type == protocols
                && message->data.data32[0] == ping)
                answered(message->data.data32[1], now);
            std::free(event);
        }
    }
    // Those still unanswered have waited until now.
    const Clock::time_point end = Clock::now();
    for (const auto& [number, at] : waiting) {
        if (msBetween(at, end) > longest) {
            longest = msBetween(at, end);
            longestAt = msBetween(start, at) / 1000;
        }
    }
    std::sort(waits.begin(), waits.end());
    std::printf("pings %u answered %zu longest_wait_ms %.1f at_s %.2f median_ms %.2f\n", sent, waits.size(), longest,
                longestAt, waits.empty() ? 0.0 : waits[waits.size() / 2]);
    xcb_disconnect(connection);
    return 0;
}
