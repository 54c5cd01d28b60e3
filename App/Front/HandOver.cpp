#include "App/Front/HandOver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace lumivast {

namespace {

using Clock = std::chrono::steady_clock;
using HandOverDuration = HandOver::Duration;

constexpr HandOverDuration kConnectTimeout = std::chrono::milliseconds(500);
constexpr HandOverDuration kRetryPause = std::chrono::milliseconds(50);

std::string systemError(int code)
{
    return std::strerror(code);
}

// Milliseconds left until `deadline`, never below 0.
int remaining(Clock::time_point deadline)
{
    // Rounded up: a wait that ends must end at the deadline, not just before it.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 60'000));
}

void pause(HandOverDuration wanted, Clock::time_point deadline)
{
    std::this_thread::sleep_for(std::min(wanted, HandOverDuration(remaining(deadline))));
}

// A launch's end of the socket: a launch that hands over does so before any
// application object or event loop exists.
class LaunchSocket {
public:
    // Connected when someone listens at `path` before `deadline`.
    LaunchSocket(const std::string& path, Clock::time_point deadline)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, path.data(), path.size());
        for (;;) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0)
                return;
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                m_fd = fd;
                return;
            }
            const int error = errno;
            ::close(fd);
            // A full backlog clears as the listener accepts; anything else means nobody listens.
            if ((error != EAGAIN && error != EINTR) || Clock::now() >= deadline)
                return;
            pause(std::chrono::milliseconds(10), deadline);
        }
    }
    ~LaunchSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LaunchSocket(const LaunchSocket&) = delete;
    LaunchSocket& operator=(const LaunchSocket&) = delete;

    bool connected() const { return m_fd >= 0; }
    // The peer closed its end: readLine stopped for that, not for the deadline.
    bool peerEnded() const { return m_peerEnded; }

    bool writeAll(const std::string& bytes, Clock::time_point deadline)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // A peer that went away must not end this process with SIGPIPE.
            const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n > 0)
                done += std::size_t(n);
            else if (n < 0 && errno == EINTR)
                continue;
            else if (n < 0 && errno == EAGAIN && wait(POLLOUT, deadline))
                continue;
            else
                return false;
        }
        return true;
    }

    // What arrives until a newline, the peer's end or the deadline.
    std::string readLine(Clock::time_point deadline)
    {
        std::string received;
        char chunk[256];
        while (received.find('\n') == std::string::npos) {
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                received.append(chunk, std::size_t(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN) {
                if (!wait(POLLIN, deadline))
                    break;
            } else {
                m_peerEnded = true;
                break;
            }
        }
        return received;
    }

private:
    bool wait(short events, Clock::time_point deadline)
    {
        for (;;) {
            pollfd entry {m_fd, events, 0};
            const int ready = ::poll(&entry, 1, remaining(deadline));
            if (ready > 0)
                return true;
            if (ready == 0 || errno != EINTR)
                return false;
        }
    }

    int m_fd = -1;
    bool m_peerEnded = false;
};

// A JSON string as the running instance's reader takes it: quotes, backslashes
// and control characters escaped, the rest as it is (UTF-8).
void appendJSONString(std::string& out, const std::string& text)
{
    out += '"';
    for (const unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

} // namespace

std::string secondsText(std::chrono::milliseconds d)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(d.count()) / 1000.0);
    return text;
}

std::string HandOver::socketPath(const std::string& folder)
{
    return folder + (folder.ends_with('/') ? "" : "/") + "lumivast.socket";
}

HandOver::HandOver(std::string socketPath) : m_socketPath(std::move(socketPath)) {}

HandOver::~HandOver()
{
    if (m_lockFile >= 0)
        ::close(m_lockFile);
}

int HandOver::takeLock()
{
    return std::exchange(m_lockFile, -1);
}

bool HandOver::adopt(int lock)
{
    struct stat held {};
    struct stat path {};
    if (lock < 0 || ::fstat(lock, &held) != 0 || ::lstat((m_socketPath + ".lock").c_str(), &path) != 0
        || held.st_dev != path.st_dev || held.st_ino != path.st_ino) {
        if (lock >= 0)
            ::close(lock);
        return false;
    }
    if (m_lockFile >= 0)
        ::close(m_lockFile);
    m_lockFile = lock;
    return true;
}

HandOver::Claim HandOver::claim(Duration timeLimit)
{
    // The lock, not an answer on the socket, decides who runs: a running
    // instance that is stopped, busy or out of descriptors does not answer,
    // and must not lose its socket to the next launch.
    const std::string lockPath = m_socketPath + ".lock";
    m_lockFile = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFile < 0) {
        m_problem = "cannot open " + lockPath + " (" + systemError(errno) + ")";
        return Claim::blocked;
    }

    const Clock::time_point deadline = Clock::now() + std::clamp(timeLimit, Duration(0), Duration(60'000));
    for (;;) {
        if (::flock(m_lockFile, LOCK_EX | LOCK_NB) == 0)
            return Claim::held;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            m_problem = "cannot lock " + lockPath + " (" + systemError(errno) + ")";
            break;
        }
        // The holder may be starting up and not listening yet: ask again until the limit.
        const LaunchSocket probe(m_socketPath, std::min(Clock::now() + kConnectTimeout, deadline));
        if (probe.connected()) {
            ::close(m_lockFile);
            m_lockFile = -1;
            return Claim::running;
        }
        if (Clock::now() >= deadline) {
            m_problem = "another Lumivast is running but did not answer within " + secondsText(timeLimit) + " s";
            break;
        }
        pause(kRetryPause, deadline);
    }
    ::close(m_lockFile);
    m_lockFile = -1;
    return Claim::blocked;
}

bool HandOver::forwardLaunch(const std::vector<std::string>& urls, const std::string& settingsTab, Duration timeout)
{
    if (urls.empty())
        return forward(Message{true, {}, settingsTab, {}, {}}, timeout);
    for (std::size_t i = 0; i < urls.size(); ++i) {
        // The tab goes with the last URL, so that Settings opens after the commands ran.
        if (!forward(Message{false, urls[i], i + 1 == urls.size() ? settingsTab : std::string(), {}, {}}, timeout))
            return false;
    }
    return true;
}

bool HandOver::forward(const Message& message, Duration timeout)
{
    const std::string line = encode(message);
    // The running instance drops a longer line unanswered; that is no reason to report silence.
    if (line.size() - 1 > maxMessageBytes) {
        m_problem = "the link is " + std::to_string((line.size() - 1 + 1023) / 1024) + " KB long, more than the "
                    + std::to_string(maxMessageBytes / 1024) + " KB a running Lumivast accepts";
        return false;
    }
    m_problem = "another Lumivast is running but did not answer within "
                + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()) + " s";
    const auto deadline = [timeout] { return Clock::now() + std::clamp(timeout, Duration(0), Duration(60'000)); };
    const std::string hungUp = "the running Lumivast closed the connection without taking what this launch handed over";
    LaunchSocket socket(m_socketPath, deadline());
    if (!socket.connected())
        return false;
    if (!socket.writeAll(line, deadline())) {
        if (errno == EPIPE || errno == ECONNRESET)
            m_problem = hungUp;
        return false;
    }
    const std::string reply = socket.readLine(deadline());
    if (reply == kRefusal)
        m_problem = "the running Lumivast did not understand what this launch handed over";
    else if (reply != kReceipt && socket.peerEnded())
        m_problem = hungUp;
    if (reply != kReceipt)
        return false;
    m_problem.clear();
    return true;
}

std::string HandOver::encode(const Message& message)
{
    // Keys in the order a JSON object of Qt's writes them.
    std::string line = "{";
    if (!message.intent.empty()) {
        if (!message.argument.empty()) {
            line += "\"argument\":";
            appendJSONString(line, message.argument);
            line += ',';
        }
        line += "\"intent\":";
        appendJSONString(line, message.intent);
        return line + "}\n";
    }
    if (message.reopen)
        line += "\"reopen\":true";
    if (!message.settings.empty()) {
        if (message.reopen)
            line += ',';
        line += "\"settings\":";
        appendJSONString(line, message.settings);
    }
    if (!message.reopen) {
        if (!message.settings.empty())
            line += ',';
        line += "\"url\":";
        appendJSONString(line, message.url);
    }
    return line + "}\n";
}

namespace {

constexpr std::string_view kDone = "done ";
constexpr std::string_view kFailed = "failed ";

} // namespace

std::string HandOver::encodeOutcome(const Outcome& outcome)
{
    std::string line(outcome.done ? kDone : kFailed);
    for (const char c : outcome.text) {
        if (c == '\\')
            line += "\\\\";
        else if (c == '\n')
            line += "\\n";
        else
            line += c;
    }
    return line + '\n';
}

std::optional<HandOver::Outcome> HandOver::decodeOutcome(const std::string& line)
{
    if (!line.ends_with('\n'))
        return std::nullopt;
    Outcome outcome;
    std::string_view rest(line.data(), line.size() - 1);
    if (rest.starts_with(kDone))
        outcome.done = true;
    else if (!rest.starts_with(kFailed))
        return std::nullopt;
    rest.remove_prefix(outcome.done ? kDone.size() : kFailed.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '\\') {
            outcome.text += rest[i];
            continue;
        }
        if (++i == rest.size() || (rest[i] != '\\' && rest[i] != 'n'))
            return std::nullopt;
        outcome.text += rest[i] == 'n' ? '\n' : '\\';
    }
    return outcome;
}

std::optional<int> callIntentOverSocket(const std::string& folder, const SubcommandForm& form,
                                        const std::string& argument, const IntentIO& io,
                                        std::chrono::milliseconds timeout)
{
    const std::string line = HandOver::encode({false, {}, {}, form.method, form.argument ? argument : std::string()});
    if (line.size() - 1 > HandOver::maxMessageBytes)
        return std::nullopt;
    // One try: an instance that is not listening (yet) is the bus's to reach.
    LaunchSocket socket(HandOver::socketPath(folder), Clock::now());
    if (!socket.connected() || !socket.writeAll(line, Clock::now() + kConnectTimeout))
        return std::nullopt;
    const Clock::time_point deadline = Clock::now() + std::clamp(timeout, HandOverDuration(0), HandOverDuration(60'000));
    const std::string reply = socket.readLine(deadline);
    const std::optional<HandOver::Outcome> outcome = HandOver::decodeOutcome(reply);
    if (!outcome && reply.find('\n') == std::string::npos && !socket.peerEnded())
        return reportOutcome(form, unansweredMessage(timeout), {}, io);
    if (!outcome)
        return std::nullopt;
    return outcome->done ? reportOutcome(form, std::nullopt, outcome->text, io) : reportOutcome(form, outcome->text, {}, io);
}

std::optional<int> handOverLaunch(const std::string& folder, const std::vector<std::string>& urls,
                                  const std::string& settingsTab, int& heldLock)
{
    HandOver launch(HandOver::socketPath(folder));
    switch (launch.claim()) {
    case HandOver::Claim::running:
        if (launch.forwardLaunch(urls, settingsTab))
            return 0;
        break;
    case HandOver::Claim::blocked:
        break;
    case HandOver::Claim::held:
        heldLock = launch.takeLock();
        return std::nullopt;
    }
    std::fprintf(stderr, "lumivast: %s; not starting a second one\n", launch.problem().c_str());
    return 1;
}

} // namespace lumivast
