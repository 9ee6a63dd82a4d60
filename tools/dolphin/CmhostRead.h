#pragma once
// One run of cmhost whose output is read from Dolphin's event loop without waiting: ended() gives
// the whole output once it ends, which is when the menu is whole. cmhost may go on after that
// (a folder that did not answer within its budget keeps its reading until the folder answers),
// so the run is not waited for either: when the run is no longer needed the process is stopped
// and reaped whenever it ends.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class QSocketNotifier;

class CmhostRead : public QObject {
    Q_OBJECT
public:
    // Starts cmhost with the arguments; its input and errors lead nowhere.
    CmhostRead(QString const& cmhost, QStringList const& arguments, QObject* parent);
    // Stops the process if it still runs, without waiting for it.
    ~CmhostRead() override;

Q_SIGNALS:
    // The whole output (empty when cmhost could not start); emitted once, from the event loop.
    void ended(QByteArray const& output);

private:
    void Readable();
    void End();

    pid_t mPid = -1;
    int mOutput = -1;
    QSocketNotifier* mNotifier = nullptr;
    QByteArray mRead;
};
