#include "UI/MenuBar/RenameDialog.h"

#include "Core/Settings/Settings.h"
#include "Core/Spaces/SpaceStore.h"
#include "Core/Spaces/SpaceWatcher.h"
#include "Foundation/Blanks.h"
#include "UI/Alerts/AlertService.h"
#include "Platform/Platform.h"

#include <QCoreApplication>

#include <memory>

namespace lumivast::RenameDialog {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("RenameDialog", text);
}

// Acts on the answer; nothing when the Space went or got a name meanwhile.
void answered(const AlertAnswer& answer, const Space& space, SpaceStore& store, bool isNew, bool gone)
{
    if (gone || (isNew && store.hasCustomName(space)))
        return;
    if (isNew && answer.checkbox)
        Settings::defaults().set(Settings::Key::askToNameNewSpaces, false);
    if (answer.button != 0)
        return;
    // Spaces and tabs only, as the field is one line.
    const QString name = trimmedSpacesAndTabs(answer.text);
    if (name.isEmpty())
        return;
    store.setName(name, space.id);
}

} // namespace

QString spaceLabel(const Space& space)
{
    if (space.desktopNumber)
        return QStringLiteral("Desktop ") + QString::number(*space.desktopNumber);
    return QStringLiteral("Full screen space");
}

QStringList nameItems()
{
    QStringList items = Settings::defaults().stringList(Settings::Key::recentSpaceNames).value_or(QStringList());
    const QStringList recent = items;
    for (const QString& preset : SpaceStore::namePresets()) {
        if (!recent.contains(preset))
            items.append(preset);
    }
    return items;
}

void present(const Space& space, SpaceStore& store, const SpaceWatcher& watcher, bool isNew, AlertService& alerts,
             std::function<void()> closed, bool inStatusArea)
{
    Alert alert{.buttons = {tr("Save"), isNew ? tr("Not Now") : tr("Cancel")}, .dismissal = Alert::Dismissal{1}};
    alert.messageText = isNew ? tr("Name this new Space?") : tr("Rename Space");
    const QString where = inStatusArea
        ? tr(" was just created. A name makes it easy to recognise in the overview and the %1.")
              .arg(Platform::current().parts().words().statusArea)
        : tr(" was just created. A name makes it easy to recognise in the overview.");
    alert.informativeText = isNew ? spaceLabel(space) + where : spaceLabel(space);
    alert.field = Alert::TextField{nameItems(), store.hasCustomName(space) ? store.displayName(space) : QString(),
                                   tr("Name")};
    if (isNew)
        alert.checkboxLabel = tr("Don't ask when new Spaces are created");

    // A name given while the question is up (a template, another window)
    // answers it: the prompt closes rather than overwrite that name.
    auto watching = std::make_shared<std::pair<QMetaObject::Connection, QMetaObject::Connection>>();
    if (isNew) {
        watching->first = QObject::connect(&store, &SpaceStore::changed, &store, [&store, &alerts, space, alert] {
            if (store.hasCustomName(space))
                alerts.dismiss(alert);
        });
    }
    // A desktop removed meanwhile (by another tool) takes its question with
    // it: a name saved for it would turn up later on a new desktop. While no
    // window manager runs (one restarting in place) no desktop is listed at
    // all: none was removed, and the question waits for the next one's list.
    auto gone = [&watcher, id = space.id] {
        const SpaceSnapshot& now = watcher.snapshot();
        return now.space(id) == nullptr && !now.allSpaces().empty();
    };
    watching->second = QObject::connect(&watcher, &SpaceWatcher::changed, &store, [&alerts, gone, alert] {
        if (gone())
            alerts.dismiss(alert);
    });
    alerts.open(alert, &store, [&store, space, isNew, gone, watching, closed = std::move(closed)](const AlertAnswer& answer) {
        QObject::disconnect(watching->first);
        QObject::disconnect(watching->second);
        answered(answer, space, store, isNew, gone());
        if (closed)
            closed();
    });
}

} // namespace lumivast::RenameDialog
