#pragma once

#include <QString>

// Where the program keeps its data. Each getter makes sure its folder exists,
// on every call, and returns the path whether or not that worked.
namespace lumivast::AppPaths {

QString supportDirectory();
QString thumbnailsDirectory();
QString iconsDirectory();
// Pictures kept only to be shown sooner, in the user's cache folder; made by
// the first write there, not by this getter, so that a launch makes nothing.
QString badgesDirectory();

// A file directly in the data folder (spaces.json, state.json, ...).
QString file(const QString& name);

} // namespace lumivast::AppPaths
