#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumivast {

// One alert: a short message, an explanation and buttons, the first of
// which is the default, and the button a dismissal stands for.
struct Alert {
    enum class Style { standard, warning };
    // The button that Escape, the window's close button, the window manager closing it and
    // `dismiss` all answer with. It has no default, so that every alert says it: one that grants
    // anything (runs a command, opens a door) names the button that grants nothing, since a
    // dismissal is never a yes.
    struct Dismissal {
        constexpr explicit Dismissal(int button) : button(button) {}
        int button;
        bool operator==(const Dismissal&) const = default;
    };
    // An editable text field, with a list to pick from when `items` holds any.
    struct TextField {
        QStringList items;
        QString text;
        QString placeholder;
        bool operator==(const TextField&) const = default;
    };

    Style style = Style::standard;
    QString messageText;
    QString informativeText;
    QStringList buttons;
    std::optional<TextField> field = std::nullopt;
    std::optional<QString> checkboxLabel = std::nullopt; // a box the user can tick, off at first
    Dismissal dismissal;

    bool operator==(const Alert&) const = default;
};

// How an alert was answered.
struct AlertAnswer {
    int button = -1; // index of the button pressed, or of the dismissal's button
    QString text = QString(); // the field's text, when the alert had one
    bool checkbox = false;
};

using AlertAnswered = std::function<void(const AlertAnswer&)>;

// Shows alerts without waiting for them, blocking no other window. The application has one; tests answer with a fake.
class AlertService {
public:
    virtual ~AlertService() = default;
    // Brings the application to the front, shows the alert and returns at once.
    // `answered` runs on the main thread once the alert has closed, and not at
    // all when `owner` is gone by then.
    void open(const Alert& alert, const QObject* owner, AlertAnswered answered);
    // What a dismissal answers before the user changed anything: the dismissal's button, the
    // field's text as it was given, the box off.
    static AlertAnswer dismissed(const Alert& alert);
    // Closes, as a dismissal, the alert last opened of those on show that show
    // `alert`, for a question that no longer stands; nothing when none does.
    // Any other alert up stays.
    virtual void dismiss(const Alert& alert) = 0;

protected:
    // Shows the alert; `answered` runs once, after it closed. An alert taken
    // down with the program (at quit) is not answered.
    virtual void show(const Alert& alert, AlertAnswered answered) = 0;
};

// The real thing, on QMessageBox.
class MessageBoxAlertService final : public AlertService {
public:
    // Where the platform has no screen (offscreen) nobody could answer, so each alert is dismissed at once;
    // `showOffscreen` shows them there too, for tests of alerts that are up.
    explicit MessageBoxAlertService(bool showOffscreen = false);
    ~MessageBoxAlertService() override;
    void dismiss(const Alert& alert) override;

    // The dialog that shows `alert`, not yet shown, and how it was answered once
    // closed: apart from `show`, so what it shows is tested without a screen.
    static std::unique_ptr<QDialog> dialogFor(const Alert& alert);
    static AlertAnswer answerOf(const QDialog& dialog);

protected:
    void show(const Alert& alert, AlertAnswered answered) override;

private:
    const bool m_showOffscreen;
    std::vector<std::pair<QPointer<QDialog>, Alert>> m_shown; // oldest first
};

} // namespace lumivast
