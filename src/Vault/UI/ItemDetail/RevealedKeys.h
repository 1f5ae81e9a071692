#pragma once
// The secret fields an item page shows in clear, by field key. Lives as long as the page, so it survives reloads of
// the same item. Main thread only.

#include <QObject>
#include <QSet>
#include <QString>

namespace drovane {

class RevealedKeys : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    bool contains(const QString& key) const { return keys_.contains(key); }
    void toggle(const QString& key) {
        if (!keys_.remove(key)) keys_.insert(key);
        emit changed();
    }

  signals:
    void changed();

  private:
    QSet<QString> keys_;
};

}  // namespace drovane
