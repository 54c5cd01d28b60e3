#pragma once

#include "App/Front/IntentCall.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace lumivast {

// A launch's side of the one-Lumivast-per-user rule, in the standard library
// and plain system calls only: a launch that finds Lumivast running hands its
// URLs, or a request to reopen, over before it loads Qt, builds any
// application object or opens a display. Whoever holds an exclusive lock on a
// file beside the socket is the running instance, for as long as it lives
// (see SingleInstance).
class HandOver {
public:
    using Duration = std::chrono::milliseconds;

    // held: the lock is this launch's now; running: another instance holds it
    // and answers on the socket; blocked: another holds it but could not be
    // reached within the time limit.
    enum class Claim { held, running, blocked };

    static constexpr std::size_t maxMessageBytes = 64 * 1024;
    // The running instance's answer to each message: taken, or not understood.
    static constexpr char kReceipt[] = "ok\n";
    static constexpr char kRefusal[] = "error\n";
    static constexpr Duration kStartTimeLimit = std::chrono::seconds(5);
    static constexpr Duration kAnswerTimeout = std::chrono::seconds(2);

    // What one launch tells the running instance: a URL, or to show itself.
    // The launch's "--settings" word rides on its reopen or on its last URL;
    // an instance that does not know the member reopens or takes the URL as
    // before. A subcommand sends its intent (a method of the bus's Intents
    // interface) with its argument instead, and is answered with the outcome
    // (see encodeOutcome); an instance that does not take intents refuses it.
    // Texts in UTF-8.
    struct Message {
        bool reopen = false;
        std::string url;
        std::string settings;
        std::string intent;
        std::string argument;
        bool operator==(const Message&) const = default;
    };
    // The line a launch sends, newline included: a JSON object, keys in order.
    static std::string encode(const Message& message);

    // An intent's outcome as the running instance answers it: done, with the
    // intent's value (current-space's name, else empty), or failed, with the
    // message the user was shown. One line, whatever the text holds.
    struct Outcome {
        bool done = false;
        std::string text;
        bool operator==(const Outcome&) const = default;
    };
    static std::string encodeOutcome(const Outcome& outcome);
    // Nothing for a line that is no outcome (a refusal, a cut-off line).
    static std::optional<Outcome> decodeOutcome(const std::string& line);

    // Where the running instance listens, in the user's private folder.
    static std::string socketPath(const std::string& folder);

    explicit HandOver(std::string socketPath);
    ~HandOver();
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

    // Takes the lock, or finds the instance that holds it. While the holder
    // does not answer, tries again until `timeLimit` has passed.
    Claim claim(Duration timeLimit = kStartTimeLimit);
    // The held lock's descriptor, from now on the caller's to keep (or -1).
    int takeLock();
    // Takes over a lock an earlier claim of this process held (takeLock), so
    // that the launch does not open and lock it again. False, with `lock`
    // closed, when it is not this path's lock file.
    bool adopt(int lock);

    // What a launch hands over: each of its URLs, or a reopen when it has
    // none, with the word after its "--settings" (empty: none). Waits
    // (blocking, up to `timeout` each) for every receipt and stops at the
    // first that is not confirmed.
    bool forwardLaunch(const std::vector<std::string>& urls, const std::string& settingsTab = {},
                       Duration timeout = kAnswerTimeout);

    // Why the claim is blocked or the last message was not confirmed.
    const std::string& problem() const { return m_problem; }

private:
    bool forward(const Message& message, Duration timeout);

    std::string m_socketPath;
    std::string m_problem;
    int m_lockFile = -1;
};

// A time limit as the launch's messages give it: seconds, without trailing zeros ("5", "0.3").
std::string secondsText(std::chrono::milliseconds d);

// A launch while Lumivast runs hands its URLs, or a request to reopen, to the
// instance whose socket lies in `folder` and ends: its exit code, with the
// reason for a failure on the error output. Nothing when this launch is to
// become the running instance: the lock is then held, and its descriptor
// goes to `heldLock` for the program to adopt.
std::optional<int> handOverLaunch(const std::string& folder, const std::vector<std::string>& urls,
                                  const std::string& settingsTab, int& heldLock);

// A subcommand's intent handed to the instance listening in `folder`, which
// answers once it is carried out: the exit code, as callIntent gives it and
// with what it prints. Nothing when no instance there took it (none listens,
// it refused, or it went away unanswered): the caller then asks on the bus,
// which can start the program.
std::optional<int> callIntentOverSocket(const std::string& folder, const SubcommandForm& form,
                                        const std::string& argument, const IntentIO& io,
                                        std::chrono::milliseconds timeout = kIntentAnswerTimeout);

} // namespace lumivast
