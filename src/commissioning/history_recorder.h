// Keeps every write and read of the module image that the procedures report in the user's
// history (history.h). The host says where the transfer went (link, PLC name); the record's
// differences are kept as the windows name and show them.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "commissioning/history.h"
#include "ioassign/field_texts.h"
#include "procedures/transfer_observer.h"

namespace merix::history {

// Where the transfers of a session go, as the host knows it.
struct TransferPlace {
    std::string link;     // the server's link number, empty when the server chose
    std::string plcName;  // the connection name the main window shows
};

// The entry a transfer outcome makes (without the time).
HistoryEntry entryOf(const TransferOutcome& outcome, const TransferPlace& place,
                     const io::FieldTextSource& texts);

class HistoryRecorder : public TransferObserver {
  public:
    // `texts` must outlive the recorder; a failure to add an entry goes to `onError` (when
    // given) and never stops a transfer.
    HistoryRecorder(std::filesystem::path path, io::FieldTextSource texts,
                    std::function<TransferPlace()> place,
                    std::function<void(const std::string&)> onError = {})
        : writer_(std::move(path)),
          texts_(std::move(texts)),
          place_(std::move(place)),
          onError_(std::move(onError)) {}

    void transferEnded(const TransferOutcome& outcome) override;

  private:
    HistoryWriter writer_;
    io::FieldTextSource texts_;
    std::function<TransferPlace()> place_;
    std::function<void(const std::string&)> onError_;
};

}  // namespace merix::history
