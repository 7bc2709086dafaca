#pragma once
// Runs the built quillon-cli with a given locale and collects what it printed.
#include <QProcess>
#include <QStringList>

#include <string>

struct TCliRun {
    int status;
    std::string out, err;
};

inline TCliRun RunCli(const QStringList& args, const char* locale, int timeoutMs = 120000) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", locale);
    env.insert("LANG", locale);
    p.setProcessEnvironment(env);
    p.setProgram(QUILLON_CLI);
    p.setArguments(args);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    p.waitForFinished(timeoutMs);
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}
