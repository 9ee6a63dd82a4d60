#pragma once
// Reaching cmhost from inside Dolphin. cmhost is found at one fixed place relative to this
// plug-in's own file (PREFIX/bin/cmhost beside PREFIX/<Qt's plug-in folder>/kf5/kfileitemaction),
// never on PATH, and every command is a list of arguments, never a shell line.
#include <QString>
#include <QStringList>

// The cmhost of this plug-in's prefix; empty when it is not there or cannot run.
QString CmhostPath();

// "--title T" for each title of the path, the top-level item's first.
QStringList TitleOptions(QStringList const& titles);

// Starts cmhost with the arguments in a session of its own, not waiting for it; its input and
// output lead nowhere.
void StartDetached(QString const& cmhost, QStringList const& arguments);
