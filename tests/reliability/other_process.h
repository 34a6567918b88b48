// Another program on the same SQLite file: the sqlite3 shell in a process of its own, talking
// through its standard input (it holds locks, commits and rolls back as a user's other tool would).
#pragma once

#include <QProcess>
#include <string>

namespace reliability {

class OtherProcess {
  public:
    explicit OtherProcess(const std::string& path) {
        shell_.setProgram(QStringLiteral("sqlite3"));
        shell_.setArguments({QStringLiteral("-batch"), QString::fromStdString(path)});
        shell_.setProcessChannelMode(QProcess::MergedChannels);
        shell_.start();
    }
    ~OtherProcess() {
        if (shell_.state() != QProcess::NotRunning) {
            shell_.closeWriteChannel();
            if (!shell_.waitForFinished(10000)) shell_.kill();
        }
    }
    bool started() { return shell_.waitForStarted(10000); }
    // Runs `sql`, then waits until the shell has answered the marker query after it.
    std::string run(const std::string& sql) {
        shell_.write(QByteArray::fromStdString(sql + "\nselect 'done-marker';\n"));
        std::string said;
        while (said.find("done-marker") == std::string::npos) {
            if (!shell_.waitForReadyRead(20000)) return said + "(no answer)";
            said += shell_.readAll().toStdString();
        }
        return said.substr(0, said.find("done-marker"));
    }

  private:
    QProcess shell_;
};

}  // namespace reliability
