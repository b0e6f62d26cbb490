#pragma once
// What the link's tests on real channels share: a free port on 127.0.0.1 and a socat pseudo-terminal pair.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <string>

#include "gui_support/qt_test_app.h"

// A port on 127.0.0.1 that was free a moment ago.
inline int free_port() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A socat pseudo-terminal pair, ended with the object.
class PtyPair {
public:
    PtyPair() {
        a = dir_.filePath("a").toStdString();
        b = dir_.filePath("b").toStdString();
        socat_.start("socat", {"pty,raw,echo=0,link=" + QString::fromStdString(a),
                               "pty,raw,echo=0,link=" + QString::fromStdString(b)});
        ok = socat_.waitForStarted(5000) &&
             pump_until([&] { return QFileInfo::exists(QString::fromStdString(a)) && QFileInfo::exists(QString::fromStdString(b)); }, 5000);
    }
    ~PtyPair() {
        socat_.terminate();
        if (!socat_.waitForFinished(3000)) socat_.kill();
        socat_.waitForFinished(3000);
    }
    bool ok = false;
    std::string a, b;

private:
    QTemporaryDir dir_;
    QProcess socat_;
};
