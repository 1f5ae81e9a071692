#pragma once
// A folder of the unpacked extension on the Browsers settings page: the browsers it is for, its full path below in
// a small monospaced font (shortened in the middle when it does not fit, the whole path in its tooltip, selectable),
// and two round buttons, "Copy path" and "Open in File Manager", which report through `copyRequested` and
// `openRequested`. Main thread only.

#include <QLabel>
#include <QWidget>
#include <filesystem>

namespace drovane {

class IconButton;

// A one-line text that shortens itself in the middle to its width.
class MiddleElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit MiddleElidedLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void elide();

    QString full_;
};

class ExtensionFolderRow : public QWidget {
    Q_OBJECT
  public:
    explicit ExtensionFolderRow(QWidget* parent = nullptr);

    void setFolder(const QString& title, std::filesystem::path path);
    const std::filesystem::path& path() const { return path_; }
    QLabel* titleLabel() const { return title_; }
    MiddleElidedLabel* pathLabel() const { return pathLabel_; }
    IconButton* copyButton() const { return copy_; }
    IconButton* openButton() const { return open_; }

  signals:
    void copyRequested(const std::filesystem::path& path);
    void openRequested(const std::filesystem::path& path);

  private:
    std::filesystem::path path_;
    QLabel* title_;
    MiddleElidedLabel* pathLabel_;
    IconButton* copy_;
    IconButton* open_;
};

}  // namespace drovane
