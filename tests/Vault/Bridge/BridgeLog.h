#pragma once
// What the bridge logs ("drovane.bridge") while an object of this lives, as the program's log would get it. The
// bridge logs on its own thread; any thread may read.

#include <QMessageLogContext>
#include <QString>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace drovane::test {

class BridgeLog {
  public:
    BridgeLog() {
        {
            std::lock_guard lock(mutex());
            lines().clear();
        }
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
            if (!context.category || std::string_view(context.category) != "drovane.bridge") return;
            std::lock_guard lock(mutex());
            lines().push_back(message.toStdString());
        });
    }
    ~BridgeLog() { qInstallMessageHandler(previous_); }

    // Every line so far, one per line.
    static std::string text() {
        std::lock_guard lock(mutex());
        std::string all;
        for (const std::string& line : lines()) all += line + "\n";
        return all;
    }

  private:
    static std::mutex& mutex() {
        static std::mutex guard;
        return guard;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> logged;
        return logged;
    }
    QtMessageHandler previous_;
};

}  // namespace drovane::test
