#pragma once
// Where the updater stands: the one value the tray menu, the main window's footer, the General settings page and
// the update status button render and act on. A plain value; equal when the case and its payload are equal.
//
//   idle          nothing is offered, or nothing is known yet
//   checking      a feed check is running
//   available     a newer version is offered and not yet downloaded (offer)
//   downloading   the offer's archive is being downloaded or verified (offer, progress from 0 to 1)
//   ready         the archive is downloaded, verified and kept; it can be installed (offer, file)
//   installing    an installation is being prepared
//   failed        the last download or installation failed (message: the error's text)
//
// checking, downloading, ready and installing are the busy states, in which a check does nothing.

#include <QString>
#include <filesystem>
#include <optional>

#include "Update/UpdateOffer.h"

namespace drovane {

class UpdateState {
  public:
    enum class Kind { available, downloading, ready, failed, idle, checking, installing };

    UpdateState() = default;  // idle
    static UpdateState idle() { return {}; }
    static UpdateState checking() { return UpdateState(Kind::checking); }
    static UpdateState installing() { return UpdateState(Kind::installing); }
    static UpdateState available(UpdateOffer offer);
    static UpdateState downloading(UpdateOffer offer, double progress);
    static UpdateState ready(UpdateOffer offer, std::filesystem::path file);
    static UpdateState failed(QString message);

    Kind kind() const { return kind_; }
    bool is(Kind kind) const { return kind_ == kind; }
    bool isBusy() const;

    // The offer of available, downloading and ready; null in the other states.
    const UpdateOffer* offer() const { return offer_ ? &*offer_ : nullptr; }
    // downloading: 0 to 1; 0 in the other states.
    double progress() const { return progress_; }
    // ready: the kept archive; empty in the other states.
    const std::filesystem::path& file() const { return file_; }
    // failed: the error's text; empty in the other states.
    const QString& message() const { return message_; }

    bool operator==(const UpdateState&) const = default;

  private:
    explicit UpdateState(Kind kind) : kind_(kind) {}

    Kind kind_ = Kind::idle;
    std::optional<UpdateOffer> offer_;
    double progress_ = 0;
    std::filesystem::path file_;
    QString message_;
};

}  // namespace drovane
