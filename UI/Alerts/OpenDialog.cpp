#include "UI/Alerts/OpenDialog.h"

#include "UI/Panels/Panel.h"
#include "UI/Settings/EdgeStyle.h"

namespace lumivast {

void openDialog(std::unique_ptr<QDialog> dialog, std::function<void(QDialog& dialog, int result)> closed)
{
    EdgeStyle::install(); // before its controls are polished
    QDialog* shown = dialog.release();
    shown->setWindowModality(Qt::NonModal);
    QObject::connect(shown, &QDialog::finished, shown, [shown, closed = std::move(closed)](int result) {
        // Not inside the dialog's own signal: what the answer does may close
        // or open other windows, this one included.
        QMetaObject::invokeMethod(shown, [shown, closed, result] {
            closed(*shown, result);
            shown->deleteLater();
        }, Qt::QueuedConnection);
    }, Qt::SingleShotConnection);
    if (Panel* panel = Panel::keyPanelShown())
        panel->keepAbove(shown);
    shown->show();
}

} // namespace lumivast
