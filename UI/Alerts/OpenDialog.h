#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace lumivast {

// Shows `dialog` and returns at once, without an event loop of its own. The
// dialog blocks no other window of the program: the status item, its menu and
// the overview work while it waits, and a panel that takes keys keeps it above
// itself. Once it has closed, `closed` runs from the event loop with the
// dialog, still readable, and its result; the dialog is deleted right after.
void openDialog(std::unique_ptr<QDialog> dialog, std::function<void(QDialog& dialog, int result)> closed);

} // namespace lumivast
