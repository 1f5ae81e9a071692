#pragma once
// The program's FileReveal: asks the desktop's file manager over D-Bus (org.freedesktop.FileManager1 ShowItems) to
// show the file selected in its folder; when no file manager answers, opens the folder with the desktop's default
// handler for folders.

#include <QObject>

#include "Session/FileReveal.h"

namespace drovane {

class FileManagerReveal : public QObject, public FileReveal {
    Q_OBJECT
  public:
    using QObject::QObject;
    void reveal(const std::filesystem::path& file) override;
};

}  // namespace drovane
