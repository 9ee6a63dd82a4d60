/*
 * Locates the cmhost executable from the plug-in's own position on disk and launches it detached,
 * with the titles of a menu path turned into repeated options.
 */
#include "tools/dolphin/CmhostCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <dlfcn.h>

QString CmhostPath()
{
    Dl_info info{};
    // The address of a function in this library makes dladdr name the plug-in's own file, not
    // Dolphin's executable.
    if (dladdr(reinterpret_cast<void const*>(&CmhostPath), &info) == 0 || info.dli_fname == nullptr)
        return QString();
    QFileInfo const plugIn(QFile::decodeName(info.dli_fname));
    QFileInfo const cmhost(plugIn.absolutePath() + QStringLiteral("/" DELVETREE_CMHOST_FROM_PLUGIN));
    if (!cmhost.isFile() || !cmhost.isExecutable())
        return QString();
    return QDir::cleanPath(cmhost.absoluteFilePath());
}

QStringList TitleOptions(QStringList const& titles)
{
    QStringList options;
    for (QString const& title : titles)
        options << QStringLiteral("--title") << title;
    return options;
}

void StartDetached(QString const& cmhost, QStringList const& arguments)
{
    // The detached process does not depend on this object, which is destroyed on return.
    QProcess process;
    process.setProgram(cmhost);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.startDetached();
}
