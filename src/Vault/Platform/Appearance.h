#pragma once
// Light or dark appearance. Qt 6.4 has no colour-scheme interface, so the appearance is judged by the lightness of
// the application palette, and a change of that palette is reported as a change of appearance. Main thread only.

#include <QObject>

namespace drovane {

class Appearance : public QObject {
    Q_OBJECT
public:
    // The one instance, watching the application palette from its first use.
    static Appearance& shared();

    bool isDark() const;

signals:
    // The application palette changed (and with it, possibly, the appearance).
    void changed(bool dark);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Appearance();
};

}  // namespace drovane
