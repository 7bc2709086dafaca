#pragma once
// Runs the built quillon-cli with a given locale and collects what it printed.
#include <QProcess>
#include <QStringList>

#include <string>

struct TCliRun {
    int status;
    std::string out, err;
};

// outputFile: where standard output goes instead of being collected (a full disk, a terminal).
// extraEnv: variables set for the child only ("NAME=value"), e.g. a private trash.
// program: another copy of it.
inline TCliRun RunCli(const QStringList& args, const char* locale, const QString& outputFile = {},
                      int timeoutMs = 120000, const QStringList& extraEnv = {}, const QString& program = QUILLON_CLI) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", locale);
    env.insert("LANG", locale);
    for (const QString& v : extraEnv) env.insert(v.section('=', 0, 0), v.section('=', 1));
    p.setProcessEnvironment(env);
    p.setProgram(program);
    p.setArguments(args);
    p.setStandardInputFile(QProcess::nullDevice());
    if (!outputFile.isEmpty()) p.setStandardOutputFile(outputFile);
    p.start();
    p.waitForFinished(timeoutMs);
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}
