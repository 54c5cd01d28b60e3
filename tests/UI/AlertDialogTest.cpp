#include "tests/support/FakeAlertService.h"
#include "UI/Alerts/AlertService.h"
#include "UI/Alerts/OpenDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumivast;

namespace {

QLabel* labelShowing(QDialog& dialog, const QString& text)
{
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// A Space name is the user's words: what looks like markup shows as typed,
// in a message box and in a dialog with a field alike.
TEST(AlertDialogs, NamesShowAsTypedNotAsMarkup)
{
    const QString name = QStringLiteral("<b>Bold</b>");
    for (bool withField : {false, true}) {
        Alert alert{.dismissal = Alert::Dismissal{1}};
        alert.messageText = QStringLiteral("Note for ") + name;
        alert.informativeText = name + QStringLiteral(" was just created.");
        alert.buttons = {QStringLiteral("Save"), QStringLiteral("Cancel")};
        if (withField)
            alert.field = Alert::TextField{{QStringLiteral("Mail")}, QString(), QStringLiteral("Name")};
        const std::unique_ptr<QDialog> dialog = MessageBoxAlertService::dialogFor(alert);
        for (const QString& text : {alert.messageText, alert.informativeText}) {
            QLabel* label = labelShowing(*dialog, text);
            ASSERT_NE(label, nullptr) << text.toStdString();
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << text.toStdString() << " field " << withField;
        }
    }
}

// A short title must not squeeze the explanation into a column of a few words.
TEST(AlertDialogs, AnExplanationWrapsAtAReadableWidth)
{
    Alert alert{.dismissal = Alert::Dismissal{0}};
    alert.style = Alert::Style::warning;
    alert.messageText = QStringLiteral("Some shortcuts are taken");
    alert.informativeText = QStringLiteral("Another program already uses these keys: Ctrl+Alt+Left, Ctrl+Alt+Right. "
                                           "Choose other keys in Settings \u203a Shortcuts.");
    const std::unique_ptr<QDialog> dialog = MessageBoxAlertService::dialogFor(alert);
    dialog->show();
    QLabel* informative = labelShowing(*dialog, alert.informativeText);
    ASSERT_NE(informative, nullptr);
    const QFontMetrics metrics = informative->fontMetrics();
    EXPECT_GE(informative->width(), metrics.averageCharWidth() * 45);
    EXPECT_LE(informative->height(), metrics.lineSpacing() * 3);
    dialog->hide();

    // A short explanation keeps the box small.
    alert.informativeText = QStringLiteral("Try again.");
    const std::unique_ptr<QDialog> small = MessageBoxAlertService::dialogFor(alert);
    small->show();
    EXPECT_LT(small->width(), metrics.averageCharWidth() * 45);
    small->hide();
}

TEST(AlertDialogs, AFieldWithoutChoicesIsAPlainTextFieldAndReturnAnswersWithTheFirstButton)
{
    Alert alert{.dismissal = Alert::Dismissal{1}};
    alert.messageText = QStringLiteral("Note for Mail");
    alert.buttons = {QStringLiteral("Save"), QStringLiteral("Cancel")};
    alert.field = Alert::TextField{{}, QStringLiteral("Inbox"), QStringLiteral("What is this Space for?")};
    std::unique_ptr<QDialog> dialog = MessageBoxAlertService::dialogFor(alert);
    EXPECT_EQ(dialog->findChild<QComboBox*>(), nullptr);
    auto* field = dialog->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "Inbox");
    EXPECT_EQ(field->placeholderText(), "What is this Space for?");
    QTest::keyClicks(field, QStringLiteral(" zero"));
    QTest::keyClick(field, Qt::Key_Return);
    AlertAnswer answer = MessageBoxAlertService::answerOf(*dialog);
    EXPECT_EQ(answer.button, 0);
    EXPECT_EQ(answer.text, "Inbox zero");

    // With choices the field offers them, and a button answers with its index.
    alert.field->items = {QStringLiteral("Mail"), QStringLiteral("Code")};
    dialog = MessageBoxAlertService::dialogFor(alert);
    auto* combo = dialog->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Cancel"))
            button->click();
    }
    answer = MessageBoxAlertService::answerOf(*dialog);
    EXPECT_EQ(answer.button, 1);
    EXPECT_EQ(answer.text, "Inbox");
}

// A dismissal is never a yes: Escape, the close button (or the window manager closing the
// window) and a question that no longer stands all answer with the button the alert names for
// them, wherever it stands among the buttons, and whichever is the default.
TEST(AlertDialogs, EveryWayOfPuttingAnAlertAwayAnswersWithItsDismissalButton)
{
    const auto withField = [](Alert alert) {
        alert.field = Alert::TextField{{QStringLiteral("Mail")}, QStringLiteral("Inbox"), QStringLiteral("Name")};
        alert.checkboxLabel = QStringLiteral("Don't ask when new Spaces are created");
        return alert;
    };
    struct Shape {
        const char* what;
        Alert alert;
    };
    const Shape shapes[] = {
        {"the default", Alert{.buttons = {"Import Without Them", "Import With Them"}, .dismissal = Alert::Dismissal{0}}},
        {"the last", Alert{.buttons = {"Add Desktops", "Not Now"}, .dismissal = Alert::Dismissal{1}}},
        {"one between", Alert{.buttons = {"Run", "Skip", "Run Always"}, .dismissal = Alert::Dismissal{1}}},
        {"the only one", Alert{.dismissal = Alert::Dismissal{0}}},
        {"beside a field", withField(Alert{.buttons = {"Save", "Not Now"}, .dismissal = Alert::Dismissal{1}})},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        for (const test::PutAway how : {test::PutAway::escape, test::PutAway::close}) {
            const AlertAnswer answer = test::answerWhenPutAway(shape.alert, how);
            EXPECT_EQ(answer.button, shape.alert.dismissal.button) << (how == test::PutAway::escape ? "Escape" : "closed");
            EXPECT_EQ(answer.text, shape.alert.field ? QStringLiteral("Inbox") : QString());
        }
        // What `dismiss` does to the alert on show.
        const std::unique_ptr<QDialog> dialog = MessageBoxAlertService::dialogFor(shape.alert);
        dialog->show();
        dialog->done(-1);
        EXPECT_EQ(MessageBoxAlertService::answerOf(*dialog).button, shape.alert.dismissal.button) << "dismissed";
    }
}

} // namespace

// Whoever asked goes on at once; the answer comes from the event loop once
// the dialog has closed, never from inside its own signal, and the dialog
// goes after it.
TEST(AlertDialogs, ADialogAnswersFromTheEventLoopAfterItClosedAndGoesAfterwards)
{
    auto dialog = std::make_unique<QDialog>();
    const QPointer<QDialog> shown = dialog.get();
    std::vector<int> results;
    bool visibleWhenAnswered = true;
    openDialog(std::move(dialog), [&](QDialog& closed, int result) {
        results.push_back(result);
        visibleWhenAnswered = closed.isVisible();
    });
    ASSERT_TRUE(shown && shown->isVisible());
    // No window of the program waits for it: the status menu and the overview work while it is up.
    EXPECT_EQ(shown->windowModality(), Qt::NonModal);
    shown->done(QDialog::Accepted);
    shown->done(QDialog::Rejected); // a second close is no second answer
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !results.empty(); }, 1000));
    EXPECT_EQ(results, std::vector<int>{QDialog::Accepted});
    EXPECT_FALSE(visibleWhenAnswered);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }, 1000));
}

// Two alerts closed unanswered: the one whose owner went in the meantime
// answers nobody, the other answers as its dismissal does (here, where no
// screen shows them, at once).
TEST(AlertDialogs, AnAlertWhoseOwnerWentWhileItWasUpAnswersNobody)
{
    MessageBoxAlertService alerts;
    auto kept = std::make_unique<QObject>();
    auto gone = std::make_unique<QObject>();
    QStringList answered;
    const auto record = [&](const QString& who) {
        return [&answered, who](const AlertAnswer& answer) { answered << who + QString::number(answer.button); };
    };
    const Alert keptAlert{.messageText = QStringLiteral("Kept"), .buttons = {"Restore", "Not Now"}, .dismissal = Alert::Dismissal{1}};
    const Alert goneAlert{.messageText = QStringLiteral("Gone"), .dismissal = Alert::Dismissal{0}};
    alerts.open(keptAlert, kept.get(), record(QStringLiteral("kept ")));
    alerts.open(goneAlert, gone.get(), record(QStringLiteral("gone ")));
    EXPECT_TRUE(answered.isEmpty());
    gone.reset();
    alerts.dismiss(goneAlert);
    alerts.dismiss(keptAlert);
    // Both answers are queued by now: once a call queued after them has run, every answer has come.
    bool delivered = false;
    QMetaObject::invokeMethod(qApp, [&] { delivered = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(QTest::qWaitFor([&] { return delivered; }, 1000));
    EXPECT_EQ(answered, QStringList{QStringLiteral("kept 1")});
}

// A question that no longer stands (the name prompt of a desktop removed meanwhile) closes its own alert,
// the last opened of those showing it, and leaves every other alert up and unanswered, whichever is newer.
TEST(AlertDialogs, DismissingAQuestionClosesItsOwnAlertAndNoOther)
{
    MessageBoxAlertService alerts(/*showOffscreen=*/true);
    QObject owner;
    QStringList answered;
    const auto record = [&](const QString& who) {
        return [&answered, who](const AlertAnswer& answer) { answered << who + QString::number(answer.button); };
    };
    const Alert prompt{.messageText = QStringLiteral("Name this new Space?"), .buttons = {"Save", "Not Now"},
                       .field = Alert::TextField{}, .dismissal = Alert::Dismissal{1}};
    const Alert rename{.messageText = QStringLiteral("Rename \u201cMail\u201d"), .buttons = {"Rename", "Cancel"},
                       .field = Alert::TextField{{}, QStringLiteral("Mail"), QString()}, .dismissal = Alert::Dismissal{1}};
    const Alert question{.messageText = QStringLiteral("Delete the profile \u201cWork\u201d?"), .buttons = {"Delete", "Cancel"},
                         .dismissal = Alert::Dismissal{1}};
    alerts.open(prompt, &owner, record(QStringLiteral("prompt ")));
    alerts.open(rename, &owner, record(QStringLiteral("rename ")));
    alerts.open(question, &owner, record(QStringLiteral("question ")));
    const auto shownWithText = [](const QString& text) {
        QList<QDialog*> found;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(window);
            if (dialog && dialog->isVisible() && labelShowing(*dialog, text))
                found << dialog;
        }
        return found;
    };
    const QList<QDialog*> shownRename = shownWithText(rename.messageText);
    const QList<QDialog*> shownQuestion = shownWithText(question.messageText);
    ASSERT_EQ(shownWithText(prompt.messageText).size(), 1);
    ASSERT_EQ(shownRename.size(), 1);
    ASSERT_EQ(shownQuestion.size(), 1);
    const auto settle = [] {
        bool delivered = false;
        QMetaObject::invokeMethod(qApp, [&] { delivered = true; }, Qt::QueuedConnection);
        EXPECT_TRUE(QTest::qWaitFor([&] { return delivered; }, 1000));
    };

    // An alert that is not up: nothing closes.
    alerts.dismiss(Alert{.messageText = QStringLiteral("Not up"), .dismissal = Alert::Dismissal{0}});
    // The oldest of three, under two newer ones.
    alerts.dismiss(prompt);
    settle();
    EXPECT_EQ(answered, QStringList{QStringLiteral("prompt 1")});
    EXPECT_TRUE(shownWithText(prompt.messageText).isEmpty());
    EXPECT_EQ(shownWithText(rename.messageText), shownRename);
    EXPECT_EQ(shownWithText(question.messageText), shownQuestion);
    // Gone already: a second dismissal of it closes nothing else.
    alerts.dismiss(prompt);
    // One between the others' places, now the older of the two.
    alerts.dismiss(rename);
    settle();
    EXPECT_EQ(answered, (QStringList{QStringLiteral("prompt 1"), QStringLiteral("rename 1")}));
    EXPECT_EQ(shownWithText(question.messageText), shownQuestion);
    // The one left still answers as the user does.
    for (QPushButton* button : shownQuestion.front()->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Delete"))
            button->click();
    }
    settle();
    EXPECT_EQ(answered.last(), QStringLiteral("question 0"));
}
