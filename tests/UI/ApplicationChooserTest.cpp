#include "UI/Alerts/DialogFilePanels.h"
#include "tests/support/SimWorldTest.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>

#include <gtest/gtest.h>

using namespace lumivast;

namespace {

class ApplicationChooserTest : public test::SimWorldTest {
protected:
    // The chooser that asking for applications opened (one closed before may not have gone yet).
    QDialog* openChooser()
    {
        panels.chooseApplications(false, nullptr, [this](const std::optional<QStringList>& chosen) { answer = chosen; });
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (dialog && dialog->isVisible() && dialog->findChild<QListWidget*>())
                return dialog;
        }
        return nullptr;
    }
    static QStringList rows(QDialog& chooser)
    {
        QStringList names;
        auto* list = chooser.findChild<QListWidget*>();
        for (int row = 0; row < list->count(); ++row)
            names.append(list->item(row)->text());
        return names;
    }

    DialogFilePanels panels;
    std::optional<std::optional<QStringList>> answer;
};

TEST_F(ApplicationChooserTest, OpensInTheFirstFolderWithAnApplicationWhenTheMainOneHasNone)
{
    install(worldFrom(R"({
      "displays": [ {"spaces": [ {"managedID": 1} ], "current": 1} ],
      "installed": [
        {"path": "/Applications/readme.txt"},
        {"path": "/System/Applications/Calendar.app", "bundleID": "org.example.calendar"},
        {"path": "/Applications/Utilities/Console.app", "bundleID": "org.example.console"} ]
    })"));
    QDialog* chooser = openChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->findChild<QComboBox*>()->currentText(), "/System/Applications");
    EXPECT_EQ(rows(*chooser), QStringList{"Calendar"});
    chooser->reject();
    QCoreApplication::processEvents();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::nullopt);
}

TEST_F(ApplicationChooserTest, OpensInTheMainFolderWhenItHasApplications)
{
    install(worldFrom(R"({
      "displays": [ {"spaces": [ {"managedID": 1} ], "current": 1} ],
      "installed": [
        {"path": "/Applications/Editor.app", "bundleID": "org.example.editor", "name": "Text Editor"},
        {"path": "/Applications/Notes.txt"},
        {"path": "/System/Applications/Calendar.app", "bundleID": "org.example.calendar"} ]
    })"));
    QDialog* chooser = openChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->findChild<QComboBox*>()->currentText(), "/Applications");
    EXPECT_EQ(rows(*chooser), QStringList{"Text Editor"});
    chooser->findChild<QListWidget*>()->item(0)->setSelected(true);
    chooser->accept();
    QCoreApplication::processEvents();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, QStringList{"/Applications/Editor.app"});
}

} // namespace
