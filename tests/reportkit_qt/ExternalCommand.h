#pragma once
// Runs a command-line tool (pdftotext, pdffonts, xdotool...) and returns what it printed.
#include <QProcess>
#include <QString>
#include <QStringList>

struct CommandResult {
    int exitCode = -1;
    QString output;  // standard output, UTF-8
};

inline CommandResult runCommand(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    CommandResult result;
    if (!process.waitForStarted() || !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    return result;
}
