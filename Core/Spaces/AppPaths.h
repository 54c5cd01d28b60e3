#pragma once

#include <QString>
#include <QStringList>

// Where the program keeps its data. Each getter makes sure its folder exists,
// on every call, and returns the path whether or not that worked.
namespace lumivast::AppPaths {

QString supportDirectory();
QString thumbnailsDirectory();
QString iconsDirectory();
// Pictures kept only to be shown sooner, in the user's cache folder; made by
// the first write there, not by this getter, so that a launch makes nothing.
QString badgesDirectory();

// Every folder the program writes its files into (made or not; none is made here):
// where what a write cut short may be left.
QStringList writtenFolders();

// A file directly in the data folder (spaces.json, state.json, ...).
QString file(const QString& name);

} // namespace lumivast::AppPaths
