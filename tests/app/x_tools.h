#pragma once
// The X command-line tools (xprop, xwininfo, xdotool) that the window-manager tests ask about windows.
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs an X tool to its end; returns its standard output.
inline QString run_tool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}
