#pragma once

#include "UI/Alerts/AlertService.h"

#include <QDialog>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace lumivast::test {

// How the user puts an alert away without answering it.
enum class PutAway { escape, close };

// How the real dialog of `alert` answers when put away so: built and shown, then Escape pressed where
// the keyboard is, or closed as the window's close button and the window manager close it.
inline AlertAnswer answerWhenPutAway(const Alert& alert, PutAway how)
{
    const std::unique_ptr<QDialog> dialog = MessageBoxAlertService::dialogFor(alert);
    dialog->show();
    if (how == PutAway::escape) {
        QWidget* keyboard = dialog->focusWidget();
        QTest::keyClick(keyboard ? keyboard : dialog.get(), Qt::Key_Escape);
    } else {
        dialog->close();
    }
    EXPECT_FALSE(dialog->isVisible()) << "still up: " << alert.messageText.toStdString();
    return MessageBoxAlertService::answerOf(*dialog);
}

// Records every alert and answers it at once, inside `open`, with the queued
// answers (the first button, with the field left as it was, when the queue is
// empty). `whileShown` runs before each answer, to look at the world while the
// alert is up; a dismissal of it meanwhile answers as the alert says a
// dismissal does. With `holding` set, alerts stay up until `answerHeld`,
// `putAwayHeld` or their own dismissal answers them, oldest first.
class FakeAlertService final : public AlertService {
public:
    void dismiss(const Alert& alert) override
    {
        ++dismissals;
        if (showing && shown.back() == alert) {
            dismissedWhileShown = true;
            return;
        }
        const auto it = std::find_if(held.rbegin(), held.rend(), [&](const auto& entry) { return entry.first == alert; });
        if (it == held.rend())
            return;
        AlertAnswered answered = std::move(it->second);
        held.erase(std::next(it).base());
        answered(dismissed(alert));
    }

    // Answers the alerts held so far; returns how many there were.
    std::size_t answerHeld()
    {
        std::deque<std::pair<Alert, AlertAnswered>> waiting = std::exchange(held, {});
        for (auto& [alert, answered] : waiting)
            answered(nextAnswer(alert));
        return waiting.size();
    }

    // Answers the alerts held so far as their real dialogs do when put away `how`; returns how many there were.
    std::size_t putAwayHeld(PutAway how)
    {
        std::deque<std::pair<Alert, AlertAnswered>> waiting = std::exchange(held, {});
        for (auto& [alert, answered] : waiting)
            answered(answerWhenPutAway(alert, how));
        return waiting.size();
    }

    std::vector<Alert> shown;
    bool showing = false;
    bool dismissedWhileShown = false;
    int dismissals = 0;
    bool holding = false;
    std::deque<AlertAnswer> answers;
    std::function<void(const Alert&)> whileShown;
    std::deque<std::pair<Alert, AlertAnswered>> held;

protected:
    void show(const Alert& alert, AlertAnswered answered) override
    {
        shown.push_back(alert);
        if (holding) {
            held.emplace_back(alert, std::move(answered));
            return;
        }
        showing = true;
        if (whileShown)
            whileShown(alert);
        showing = false;
        if (std::exchange(dismissedWhileShown, false))
            return answered(dismissed(alert));
        answered(nextAnswer(alert));
    }

private:
    AlertAnswer nextAnswer(const Alert& alert)
    {
        if (answers.empty())
            return AlertAnswer{0, alert.field ? alert.field->text : QString(), false};
        const AlertAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

} // namespace lumivast::test
