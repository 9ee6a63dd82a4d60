/*
 * Runs cmhost once for its texts and keeps them for the life of the process. The finished handler
 * stores them later from the event loop, and each lookup reads what is there at that moment.
 */
#include "tools/dolphin/HostTexts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// Belongs to the GUI thread, like every widget of the menu.
struct State {
    // Set before the outcome of the run is known and not reset, so a failed run is not tried
    // again.
    bool started = false;
    QJsonObject texts;
};

State& Texts()
{
    static State state;
    return state;
}

QString Text(char const* key, QString const& english)
{
    // A missing key, a value that is not a string and an empty string all give the English text.
    QJsonValue const value = Texts().texts.value(QLatin1String(key));
    return value.isString() && !value.toString().isEmpty() ? value.toString() : english;
}

} // namespace

namespace HostTexts {

void Load(QString const& cmhost)
{
    if (Texts().started || cmhost.isEmpty())
        return;
    Texts().started = true;
    // Not owned by any menu: it ends on its own and then goes.
    auto* process = new QProcess;
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished),
                     [process](int code, QProcess::ExitStatus status) {
                         if (status == QProcess::NormalExit && code == 0) {
                             QJsonDocument const document = QJsonDocument::fromJson(process->readAllStandardOutput());
                             if (document.isObject())
                                 Texts().texts = document.object();
                         }
                         process->deleteLater();
                     });
    // A process that fails to start does not emit finished, so it is deleted here; after a crash
    // finished still comes and deletes it.
    QObject::connect(process, &QProcess::errorOccurred, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start(cmhost, {QStringLiteral("texts")});
}

QString More()
{
    return Text("more", QStringLiteral("More\u2026"));
}

QString Reading()
{
    return Text("reading", QStringLiteral("Reading\u2026"));
}

} // namespace HostTexts
